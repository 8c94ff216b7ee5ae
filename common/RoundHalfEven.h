// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

// Whole-number conversion of the system: halves go to the even neighbour
// (10.5 -> 10, 11.5 -> 12). Out-of-range and NaN inputs saturate instead of overflowing.
inline double RoundHalfEven(double x)
{
    if (!std::isfinite(x)) return x;
    return std::nearbyint(x);   // the default FE_TONEAREST mode is ties-to-even
}

inline std::int32_t RoundToInt32(double x)
{
    if (std::isnan(x)) return 0;
    const double r = RoundHalfEven(x);
    if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

inline std::int16_t RoundToInt16(double x)
{
    if (std::isnan(x)) return 0;
    const double r = RoundHalfEven(x);
    if (r >= 32767.0) return 32767;
    if (r <= -32768.0) return -32768;
    return static_cast<std::int16_t>(r);
}
