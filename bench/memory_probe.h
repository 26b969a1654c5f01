// Memory a benchmark's subject holds, measured in a fresh child process of the benchmark so that
// what earlier measurements left in the heap does not count.
#pragma once

#include <QString>

struct TMemory {
    double HeapBytes = 0;     // heap in use (mallinfo2: arena and mapped blocks)
    double ResidentBytes = 0; // the resident set (/proc/self/statm)
};

// This process's heap in use and resident set, in bytes.
double HeapInUse();
double Resident();

// Runs this program again with --memory=Mode and reads the two numbers it prints ("heap
// resident"); throws std::runtime_error when the child fails or prints nothing.
TMemory MemoryOfChild(const QString& Mode);
