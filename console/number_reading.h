// Text to number: the number at the start of a text, read forgivingly. Whatever follows the
// number is ignored; a text without a number there, or with one outside the limits, reads
// as 0. Reading never fails.
#pragma once

#include "console/numeric_types.h"

#include <string_view>

namespace antena {

// Leading blanks, tabs and line feeds are skipped. Then either
// - a decimal number: an optional sign directly followed by digits with an optional point,
//   at most 18 digits in all (zeros included), and an optional exponent "E", "e", "D" or
//   "d" with an optional sign and at least one digit, at most 324; the value is the digits
//   as a whole number times or divided by one power of ten (at most 10^306), rounded once;
//   "-0" gives a negative zero; or
// - "&H" (hexadecimal), "&O", "&Q" or "&" (octal), "&B" (binary) and at least one digit,
//   gathered as an unsigned 16-bit number (beyond 65535 reads as 0) and then taken as
//   signed: "&HFFFF" is -1.
// The result is in the working format; the caller rounds it when it stores it.
WorkingReal readNumber(std::string_view text);

} // namespace antena
