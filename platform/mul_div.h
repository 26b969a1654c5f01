// Rounding integer division, halves away from zero, as the platform's arithmetic does it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <limits>

// Numerator / Denominator rounded to the nearest integer, halves away from zero; false (Result
// untouched) when Denominator is 0.
inline bool DivideRounded(int64_t Numerator, int64_t Denominator, int64_t& Result) {
    if (Denominator == 0)
        return false;
    int64_t quotient = Numerator / Denominator;
    const int64_t remainder = Numerator % Denominator;
    if (2 * std::llabs(remainder) >= std::llabs(Denominator))
        quotient += ((Numerator < 0) != (Denominator < 0)) ? -1 : 1;
    Result = quotient;
    return true;
}

// Number * Numerator / Denominator with a 64-bit intermediate, rounded as DivideRounded; -1 when
// Denominator is 0 or the result does not fit in 32 bits.
inline int MulDiv(int Number, int Numerator, int Denominator) {
    int64_t result = 0;
    if (!DivideRounded(static_cast<int64_t>(Number) * Numerator, Denominator, result) ||
        result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min())
        return -1;
    return static_cast<int>(result);
}
