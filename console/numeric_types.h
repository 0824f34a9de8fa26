// The program's two number formats: every variable is a Single, every operation is carried
// out in WorkingReal (64-bit significand, round to nearest, ties to even).
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

// The processor's own long double where it is the x87 extended format; the software type
// everywhere else, or when ANTENA_SOFT_REAL asks for it. This is the only place that knows.
#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384 && !defined(ANTENA_SOFT_REAL)
#define ANTENA_NATIVE_WORKING_REAL 1
#else
#include "console/soft_real.h"
#endif

namespace antena {

#ifdef ANTENA_NATIVE_WORKING_REAL
using WorkingReal = long double;

inline bool isNaN(WorkingReal x) {
    return std::isnan(x);
}
inline bool isFinite(WorkingReal x) {
    return std::isfinite(x);
}
inline bool signBit(WorkingReal x) {
    return std::signbit(x);
}
inline WorkingReal absoluteValue(WorkingReal x) {
    return std::fabs(x);
}
inline WorkingReal floorOf(WorkingReal x) {
    return std::floor(x);
}
inline int binaryExponent(WorkingReal x) {
    return std::ilogb(x);
}
inline WorkingReal scaleByPowerOfTwo(WorkingReal x, int n) {
    return std::scalbn(x, n);
}
#else
using WorkingReal = SoftReal;

inline bool isNaN(WorkingReal x) {
    return x.isNaN();
}
inline bool isFinite(WorkingReal x) {
    return x.isFinite();
}
inline bool signBit(WorkingReal x) {
    return x.negative();
}
inline WorkingReal absoluteValue(WorkingReal x) {
    return x.absolute();
}
inline WorkingReal floorOf(WorkingReal x) {
    return x.floor();
}
inline int binaryExponent(WorkingReal x) {
    return x.binaryExponent();
}
inline WorkingReal scaleByPowerOfTwo(WorkingReal x, int n) {
    return x.scaled(n);
}
#endif

// What the functions above mean, for either form:
// - binaryExponent: e with |x| = s * 2^e, 1 <= s < 2 (x finite, not zero);
// - scaleByPowerOfTwo: x * 2^n, rounded only below the normal range.

using Single = float;
static_assert(sizeof(Single) == 4 && FLT_MANT_DIG == 24, "Single must be IEEE-754 binary32");

// A byte string: the type of every text the program holds or a service takes or returns.
using StringValue = std::string;

// Rounds to the nearest Single, ties to even. Empty when the rounded value would exceed the
// largest finite Single (|x| >= (2 - 2^-24) * 2^127) or x is not finite: the caller turns
// that into the overflow error instead of storing an infinity.
inline std::optional<Single> roundToSingle(WorkingReal x) {
#ifdef ANTENA_NATIVE_WORKING_REAL
    // The midpoint between the largest Single and 2^128 rounds up (the largest Single has an
    // odd significand), so it already overflows.
    constexpr WorkingReal limit = 0x1.ffffffp127;
    if (!isFinite(x) || absoluteValue(x) >= limit) return std::nullopt;
    return static_cast<Single>(x);
#else
    // The software conversion gives the infinity for exactly those values (the midpoint
    // rounds up to it, to the even side), with no comparison beside it.
    const auto rounded = static_cast<Single>(x);
    if (!isFinite(x) || std::isinf(rounded)) return std::nullopt;
    return rounded;
#endif
}

// The nearest whole number, ties to even, worked out by hand so that it does not depend on
// the floating-point environment.
WorkingReal roundHalfEven(WorkingReal x);

} // namespace antena

#undef ANTENA_NATIVE_WORKING_REAL
