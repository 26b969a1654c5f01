// Counts the bytes the test program holds through operator new, so that a test can see the most
// that a piece of code held at once. allocation_counter.cpp replaces the program's global
// operator new and delete; memory taken with malloc (Qt's images) is not counted.
#pragma once

#include <cstdint>

namespace allocation_counter {

// Bytes held now.
int64_t LiveBytes();
// The most bytes held at once since the last ResetPeak.
int64_t PeakBytes();
// Starts a new peak from the bytes held now.
void ResetPeak();

} // namespace allocation_counter

// The most bytes held at once during its lifetime, beyond what was held when it was made.
class TPeakAllocation {
public:
    TPeakAllocation() : start_(allocation_counter::LiveBytes()) { allocation_counter::ResetPeak(); }
    int64_t Bytes() const { return allocation_counter::PeakBytes() - start_; }

private:
    int64_t start_;
};
