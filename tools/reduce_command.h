#pragma once

#include <QStringList>

// pelo-gif reduce [--method NAME] [--dither NAME] [--bits N] [--rle] IN OUT.gif: reads any picture
// Qt reads, reduces it to at most 256 colours as the options say and writes it as a one-frame GIF.
int RunReduceCommand(const QStringList& Arguments);
