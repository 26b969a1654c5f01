#pragma once

#include <QStringList>

// pelo-gif recode [--rle] [--optimize] IN OUT: loads IN and writes it to OUT with the LZW encoder,
// or with the run-length encoder; with --optimize the image is optimised (all options) first.
int RunRecodeCommand(const QStringList& Arguments);
