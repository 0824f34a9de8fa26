// The program's two number formats: every variable is a Single, every operation is carried
// out in WorkingReal (64-bit significand, round to nearest, ties to even).
#pragma once

#include <cfloat>
#include <cstdint>
#include <optional>
#include <string>

namespace antena {

#if defined(__x86_64__) || defined(__i386__)
static_assert(LDBL_MANT_DIG == 64, "long double must be the x87 extended format");
using WorkingReal = long double;
#else
#error "antena needs a 64-bit-significand long double (x86-64); no software form is built yet"
#endif

using Single = float;
static_assert(sizeof(Single) == 4 && FLT_MANT_DIG == 24, "Single must be IEEE-754 binary32");

// A byte string: the type of every text the program holds or a service takes or returns.
using StringValue = std::string;

// Rounds to the nearest Single, ties to even. Empty when the rounded value would exceed the
// largest finite Single (|x| >= (2 - 2^-24) * 2^127) or x is not finite: the caller turns
// that into the overflow error instead of storing an infinity.
std::optional<Single> roundToSingle(WorkingReal x);

// The nearest whole number, ties to even, worked out by hand so that it does not depend on
// the floating-point environment.
WorkingReal roundHalfEven(WorkingReal x);

} // namespace antena
