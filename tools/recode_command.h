#pragma once

#include <QStringList>

// pelo-gif recode [--rle] [--optimize] [--speed PERCENT] [--loop N|none] IN OUT: loads IN and
// writes it to OUT with the LZW encoder, or with the run-length encoder. --speed writes the delays
// as playing at PERCENT shows them, --loop sets how often it repeats (0: forever; none: once).
// --optimize optimises the image (every lossless option) first, and never writes a file larger
// than the one written without it: when optimising saves nothing, OUT gets those bytes instead
// (IN's own bytes when nothing else was asked).
int RunRecodeCommand(const QStringList& Arguments);
