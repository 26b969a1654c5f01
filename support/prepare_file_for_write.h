// Making room for a file the program is about to write, reporting in a box what stands in the
// way.
#pragma once

#include <QString>

// Makes sure File can be written anew: true when there is no such file, or it was deleted.
// Reports a missing folder, a read-only file or a failed delete in an "I/O Error" box (a
// denied delete with Retry and Cancel).
bool PrepareFileForWrite(const QString& Name);
