#pragma once

#include <QStringList>

// pelo-gif frames [--background RRGGBB] [--speed P] FILE OUTDIR: plays one pass of FILE with a
// synchronous painter against virtual time onto a logical-screen-sized picture filled with the
// background colour, writes OUTDIR/frame-NNNN.png after each painted frame (OUTDIR is made once
// FILE has loaded; the pass stops at the first frame that cannot be written), and prints for each
// frame the wait the painter computed before it, as JSON.
int RunFramesCommand(const QStringList& Arguments);
