// Rounding of reals to integers and the number formats of the captions, shared by every
// procedure.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>

namespace orbiline {

// KEPT(round-even): real to integer, nearest, ties to the even integer (2.5 -> 2, -1.5 -> -2).
// Every real-to-integer store in the game goes through this.
// Out of the 32-bit range (never in play) or NaN: INT32_MIN, what an x86 conversion gives,
// defined here so that every build gives it.
inline int32_t ToInt32(double integral) {
    if (!(integral >= -2147483648.0 && integral <= 2147483647.0)) return INT32_MIN;
    return static_cast<int32_t>(integral);
}

inline int32_t RoundEven(double v) {
    return ToInt32(std::nearbyint(v));  // default mode: to nearest, ties even
}

// Int(r * n): the integer part of a non-negative real.
inline int32_t IntPart(double v) { return ToInt32(std::floor(v)); }

// Plain decimal with a leading "-" when negative.
inline std::string FormatPlain(int64_t v) { return std::to_string(v); }

// Decimal padded on the left with zeros to at least `digits` digits; a minus sign
// stays in front of the padded digits.
inline std::string FormatPadded(int64_t v, int digits) {
    bool neg = v < 0;
    std::string d = std::to_string(neg ? -v : v);
    if (static_cast<int>(d.size()) < digits) d.insert(0, static_cast<size_t>(digits) - d.size(), '0');
    return neg ? "-" + d : d;
}

}  // namespace orbiline
