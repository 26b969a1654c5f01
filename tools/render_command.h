#pragma once

#include <QStringList>

// pelo-gif render [--frame N] [--dither] [--composite [--background RRGGBB]] FILE OUT.png: frame
// N (default 0) drawn at its place on a logical-screen-sized picture, alone (its undrawn and
// transparent pixels stay transparent) or, with --composite, as the animation shows it.
int RunRenderCommand(const QStringList& Arguments);
