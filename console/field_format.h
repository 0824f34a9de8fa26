// Numbers as text: the sixteen-significant-digit number text of a Single, and the numeric
// field formats ("####.###  m.") that right-align a value in a run of digit places,
// rounded half-up on its decimal text, followed by the literal suffix of the format.
#pragma once

#include "console/numeric_types.h"

#include <cstddef>
#include <string_view>

namespace antena {

// 10^n in the working format. Exact for 0 <= n <= 27 (10^0 to 10^18 come from an exact
// table); every other power is 10^n rounded to nearest, ties to even.
WorkingReal powerOfTen(int n);

// The value's decimal digits to sixteen significant places (whole numbers below 2^52 in
// full), as: a sign character ("-" or a blank; zero has a blank), the number in plain
// notation from 0.1 up to 10^16 (no "0" before the point) or in exponent notation
// ("1.5E+020") outside that range, trailing zeros of the fraction removed, and one blank.
// Examples: " .5 ", "-28 ", " 6.25E-002 ", " 9.295775413513184 ".
StringValue numberText(Single value);

// The format in force and the position of the next field in it.
//
// A field is a run of "#" digit places with at most one "." point, taken at the current
// position; its suffix, the characters after it up to the format's end or the next "." or
// "#", is copied unchanged. After a value is formatted, the position rests on the
// character that stopped the suffix, or returns to 0 at the format's end.
//
// With no format in force (none set yet, or discarded) the field is empty, so every value
// takes the overflow form "%" followed by its number text.
class FieldFormat {
  public:
    static constexpr std::size_t maxFormatLength = 255;

    // Makes a copy of the text the format in force, position 0. Longer than 255 characters:
    // raises error 5 and leaves the previous format in force.
    void setFieldFormat(std::string_view format);

    // The field text for the value, then the suffix: the integer digits right-aligned in
    // the field with a floating "-", exactly the field's decimals (rounded half up on the
    // number text), a lone "0" before the point when there is no integer digit. A value
    // that does not fit is written as "%" and its number text (without the leading blank).
    // Never raises an error.
    StringValue formatNumberField(Single value);

    // Drops the format in force (as a failing step does).
    void discard();

    std::string_view format() const { return format_; }
    std::size_t position() const { return position_; }

  private:
    StringValue format_;
    std::size_t position_ = 0;
};

} // namespace antena
