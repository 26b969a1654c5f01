/*
 * Measures this process's heap in use and resident set, and gets both numbers from a fresh child
 * run of this same program with --memory=Mode, which must print them and exit with status 0.
 */
#include "bench/memory_probe.h"

#include <malloc.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <cstdio>
#include <fstream>
#include <stdexcept>

double HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    // Bytes in allocated arena chunks plus bytes in separately mapped blocks.
    return static_cast<double>(info.uordblks + info.hblkhd);
}

double Resident() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    // The first two statm fields are total size and resident size, in pages.
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

TMemory MemoryOfChild(const QString& Mode) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {"--memory=" + Mode});
    // Waits with no time limit.
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        throw std::runtime_error("the memory measurement failed: " + Mode.toStdString());
    TMemory memory;
    if (std::sscanf(child.readAllStandardOutput().constData(), "%lf %lf", &memory.HeapBytes,
                    &memory.ResidentBytes) != 2)
        throw std::runtime_error("the memory measurement printed nothing");
    return memory;
}
