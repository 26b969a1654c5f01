// Several input files of one command, read by a worker per core with the output kept in the
// order the files were named.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The exit status a command gives for one file alone.
using TFileJob = std::function<int(const QString& Path)>;

// Runs Job for each of Paths, as many at once as the process may use cores. What each run writes
// through tools/console.h is written whole and in the order of Paths, each run's after the runs
// before it. Returns the highest status of the runs (2, wrong input, over 1, a failed file, over
// 0); when standard output cannot be written, stops there and returns at least 1.
int RunForEachFile(const QStringList& Paths, const TFileJob& Job);

// How many files RunForEachFile reads at once.
int FileWorkerCount();
