#pragma once

#include <QStringList>

// pelo-gif recode [--rle] IN OUT: loads IN and writes it to OUT with the LZW encoder, or with the
// run-length encoder.
int RunRecodeCommand(const QStringList& Arguments);
