// Number * Numerator / Denominator with a 64-bit intermediate, rounded to the nearest integer
// (halves away from zero); -1 when Denominator is 0 or the result does not fit in 32 bits.
#pragma once

#include <cstdint>
#include <limits>

inline int MulDiv(int Number, int Numerator, int Denominator) {
    if (Denominator == 0)
        return -1;
    int64_t product = static_cast<int64_t>(Number) * Numerator;
    int64_t divisor = Denominator;
    if (divisor < 0) {
        divisor = -divisor;
        product = -product;
    }
    const int64_t half = divisor / 2;
    const int64_t result =
        product >= 0 ? (product + half) / divisor : -((-product + half) / divisor);
    if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min())
        return -1;
    return static_cast<int>(result);
}
