#pragma once

#include <QStringList>

// pelo-gif render [--frame N] [--dither] FILE OUT.png: frame N (default 0) drawn at its place on
// a logical-screen-sized picture whose undrawn and transparent pixels stay transparent.
int RunRenderCommand(const QStringList& Arguments);
