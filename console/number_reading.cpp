/*
 * Turns the start of a text into a number, answering 0 instead of raising an error when no
 * acceptable number is there. readNumber skips the blanks and chooses the reader by one character:
 * "&" leads to readRadix, anything else to readDecimal. Both walk an index forward and simply stop
 * at the first character that does not fit, so trailing text is ignored. The decimal path gathers
 * a whole number first and applies a single power of ten last.
 */
#include "console/number_reading.h"

#include "console/field_format.h"

#include <cstddef>
#include <cstdint>

namespace antena {

namespace {

// Eighteen digits stay below 10^18, so they fit the 64-bit integer and the 64-bit significand
// exactly.
constexpr int maxDigits = 18;
constexpr int maxExponentDigitsValue = 324;
constexpr int maxPower = 306;
constexpr std::uint32_t maxRadixValue = 65535;

bool isDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

// Worth of a digit character of any base up to 36, or 36 for a non-digit.
int digitWorth(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    // 36 is above every base in use, so the caller's test against the base also stops at
    // non-digits.
    return 36;
}

WorkingReal readRadix(std::string_view text, std::size_t i) {
    int base = 8;
    if (i < text.size()) {
        switch (text[i]) {
        case 'H':
        case 'h':
            base = 16;
            ++i;
            break;
        case 'O':
        case 'o':
        case 'Q':
        case 'q':
            base = 8;
            ++i;
            break;
        case 'B':
        case 'b':
            base = 2;
            ++i;
            break;
        default: break; // the character is the first octal digit, if it is one
        }
    }
    std::uint32_t value = 0;
    bool anyDigit = false;
    for (; i < text.size(); ++i) {
        const int worth = digitWorth(text[i]);
        if (worth >= base) break;
        value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(worth);
        // Testing after each digit refuses "&H10000" and keeps the next step within 32 bits: at
        // most 65535 * 16 + 15.
        if (value > maxRadixValue) return 0;
        anyDigit = true;
    }
    if (!anyDigit) return 0;
    // The upper half of the 16-bit range wraps to negative: "&H8000" is 32768 - 65536 = -32768.
    const int signedValue =
        value >= 32768 ? static_cast<int>(value) - 65536 : static_cast<int>(value);
    return static_cast<WorkingReal>(signedValue);
}

WorkingReal readDecimal(std::string_view text, std::size_t i) {
    // Past the end this yields a zero byte, which is no digit, sign, point or marker, so the scans
    // below need no bounds checks.
    auto at = [&](std::size_t j) { return j < text.size() ? text[j] : '\0'; };

    bool negative = false;
    if (at(i) == '+' || at(i) == '-') {
        negative = at(i) == '-';
        ++i;
        if (!isDecimalDigit(at(i)) && at(i) != '.') return 0;
    }

    std::uint64_t digits = 0; // exact: at most 18 digits are ever kept
    int digitCount = 0;
    int fractionDigits = 0;
    auto gather = [&](bool fraction) {
        for (; isDecimalDigit(at(i)); ++i) {
            // Digits beyond the eighteenth are counted but not gathered; the count then makes the
            // whole number read as 0.
            if (++digitCount <= maxDigits)
                digits = digits * 10 + static_cast<std::uint64_t>(at(i) - '0');
            if (fraction) ++fractionDigits;
        }
    };
    gather(false);
    if (at(i) == '.') {
        ++i;
        gather(true);
    }
    if (digitCount == 0 || digitCount > maxDigits) return 0;

    int exponent = 0;
    const char marker = at(i);
    if (marker == 'E' || marker == 'e' || marker == 'D' || marker == 'd') {
        ++i;
        bool exponentNegative = false;
        if (at(i) == '+' || at(i) == '-') {
            exponentNegative = at(i) == '-';
            ++i;
        }
        // A marker without digits voids the number: "5E" reads as 0, not 5.
        if (!isDecimalDigit(at(i))) return 0;
        for (; isDecimalDigit(at(i)); ++i) {
            exponent = exponent * 10 + (at(i) - '0');
            if (exponent > maxExponentDigitsValue) return 0;
        }
        if (exponentNegative) exponent = -exponent;
    }

    // The point is folded into the power: "1.25E1" gives digits 125, n = 1 - 2 = -1, and 125 / 10
    // = 12.5. The limit applies to n, so "1.5E-306" has n = -307 and reads as 0.
    const int n = exponent - fractionDigits;
    if (n < -maxPower || n > maxPower) return 0;
    const auto whole = static_cast<WorkingReal>(digits);
    // Dividing by a positive power avoids negative ones, which binary cannot hold exactly; up to
    // 10^27 the quotient is the only rounding.
    const WorkingReal value = n >= 0 ? whole * powerOfTen(n) : whole / powerOfTen(-n);
    return negative ? -value : value;
}

} // namespace

WorkingReal readNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
    if (i < text.size() && text[i] == '&') return readRadix(text, i + 1);
    return readDecimal(text, i);
}

} // namespace antena
