/*
 * Turns a Single into decimal text, either free (numberText) or fitted to a field of "#" places
 * (FieldFormat). The field form starts from the free text: placeDigits reads it back into digits
 * and roundFraction rounds those digits, so what counts is the decimal text of up to sixteen
 * digits and not the binary value. FieldFormat keeps the format and a position in it between
 * calls; setFieldFormat has to come before formatNumberField, which moves the position on.
 */
#include "console/field_format.h"

#include "console/run_errors.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace antena {

namespace {

// Holds 10^0 to 10^18. The last pass still multiplies v to 10^19, which fits in 64 unsigned bits.
constexpr std::array<std::uint64_t, 19> exactPowers = [] {
    std::array<std::uint64_t, 19> p{};
    std::uint64_t v = 1;
    for (auto& e : p) {
        e = v;
        v *= 10;
    }
    return p;
}();

constexpr int tableLimit = 340;

// Correctly rounded 10^n for |n| <= tableLimit; strtold rounds to nearest.
WorkingReal roundedPowerOfTen(int n) {
    const std::string text = "1e" + std::to_string(n);
    return std::strtold(text.c_str(), nullptr);
}

const std::array<WorkingReal, 2 * tableLimit + 1>& roundedPowers() {
    // Built on the first call only; the entry for n stands at index n + tableLimit.
    static const auto table = [] {
        std::array<WorkingReal, 2 * tableLimit + 1> t{};
        for (int n = -tableLimit; n <= tableLimit; ++n)
            t[static_cast<std::size_t>(n + tableLimit)] = roundedPowerOfTen(n);
        return t;
    }();
    return table;
}

constexpr WorkingReal log10Of2 = 0.301029995663981195213738894724493027L;
constexpr std::uint64_t sixteenDigitLimit = 10'000'000'000'000'000ULL; // 10^16

// The value is digits times ten to lastExponent: 150 is "150" with 0, and 0.5 is
// "5000000000000000" with -16.
struct Digits {
    std::string digits;   // no leading zeros; "0" for zero
    int lastExponent = 0; // power of ten of the last digit
};

// Sixteen significant digits of a finite non-zero value, or all digits of a whole number
// below 2^52.
Digits significantDigits(WorkingReal magnitude) {
    // The binary exponent gives a decimal exponent k that is right or one too high. For 5.5, e is
    // 2 and k is 1, so y starts at 5.5 x 10^14 and the correction below brings it to 5.5 x 10^15.
    const int e = std::ilogb(magnitude);
    // e * log10(2) is never halfway between two whole numbers.
    const int k = static_cast<int>(std::lround(static_cast<WorkingReal>(e) * log10Of2));

    // Whole numbers are written out exactly, with exponent 0, which numberText prints without a
    // point.
    if (k >= 0 && k <= 15 && std::trunc(magnitude) == magnitude)
        return {std::to_string(static_cast<std::uint64_t>(magnitude)), 0};

    int p = k - 15;
    WorkingReal y = magnitude * powerOfTen(-p);
    if (y > static_cast<WorkingReal>(sixteenDigitLimit)) {
        y = y / 10;
        ++p;
    } else if (y < static_cast<WorkingReal>(sixteenDigitLimit / 10)) { // NOLINT: exact, 10^15
        y = y * 10;
        --p;
    }
    // 10^15 <= y <= 10^16 here, well inside the range of a 64-bit integer.
    std::uint64_t whole = static_cast<std::uint64_t>(std::rint(y));
    if (whole >= sixteenDigitLimit) { // rounded up to 10^16: keep sixteen digits
        whole /= 10;
        ++p;
    }
    return {std::to_string(whole), p};
}

void appendWithoutTrailingZeros(std::string& out, const std::string& intPart,
                                const std::string& fraction) {
    out += intPart;
    // A fraction of zeros only loses its point as well.
    const auto last = fraction.find_last_not_of('0');
    if (last != std::string::npos) {
        out += '.';
        out.append(fraction, 0, last + 1);
    }
}

struct DecimalText {
    bool negative = false;
    std::string intDigits;
    std::string fracDigits;
};

// Reads a number text back into its digits with the point placed by the exponent.
DecimalText placeDigits(std::string_view text) {
    DecimalText d;
    std::size_t i = 0;
    if (i < text.size() && text[i] == ' ') ++i;
    if (i < text.size() && text[i] == '-') {
        d.negative = true;
        ++i;
    }
    auto isDigit = [&](std::size_t j) {
        return j < text.size() && text[j] >= '0' && text[j] <= '9';
    };
    while (isDigit(i)) d.intDigits += text[i++];
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (isDigit(i)) d.fracDigits += text[i++];
    }
    int exponent = 0;
    if (i < text.size() && text[i] == 'E') {
        ++i;
        bool exponentNegative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            exponentNegative = text[i++] == '-';
        while (isDigit(i)) exponent = exponent * 10 + (text[i++] - '0');
        if (exponentNegative) exponent = -exponent;
    }

    // Below E-036 the number counts as plain zero and loses its minus too.
    if (exponent < -36) return {false, "0", ""};
    if (exponent == 0) return d;

    std::string all = d.intDigits + d.fracDigits;
    // The point moves by the exponent. For "6.25E-002" the digits are "625" and point is -1, so
    // one zero goes in front and the fraction becomes "0625". For "1.5E+003" point is 4, so "15"
    // grows to "1500".
    long point = static_cast<long>(d.intDigits.size()) + exponent;
    if (point < 0) {
        all.insert(0, static_cast<std::size_t>(-point), '0');
        point = 0;
    } else if (static_cast<std::size_t>(point) > all.size()) {
        all.append(static_cast<std::size_t>(point) - all.size(), '0');
    }
    const auto split = static_cast<std::size_t>(point);
    d.intDigits = all.substr(0, split);
    d.fracDigits = all.substr(split);
    return d;
}

// Brings the fraction to exactly `places` digits, rounding half up on the text.
void roundFraction(DecimalText& d, std::size_t places) {
    if (d.fracDigits.size() <= places) {
        d.fracDigits.append(places - d.fracDigits.size(), '0');
        return;
    }
    // One digit decides, whatever follows it: .125 to two places becomes .13. The sign is kept
    // apart, so negative numbers round away from zero at a half.
    const bool up = d.fracDigits[places] >= '5';
    d.fracDigits.resize(places);
    if (!up) return;
    std::string kept = d.intDigits + d.fracDigits;
    std::size_t j = kept.size();
    while (j > 0 && kept[j - 1] == '9') kept[--j] = '0';
    // A carry through nines only adds a digit in front. For 9.996 to two places, "999" turns into
    // "000" and then "1000", and intCount goes from 1 to 2, giving 10.00.
    std::size_t intCount = d.intDigits.size();
    if (j == 0) {
        kept.insert(kept.begin(), '1');
        ++intCount;
    } else {
        ++kept[j - 1];
    }
    d.intDigits = kept.substr(0, intCount);
    d.fracDigits = kept.substr(intCount);
}

} // namespace

WorkingReal powerOfTen(int n) {
    // Small whole powers come exactly from integers, the rest of the table's range from rounded
    // text, and anything beyond it is converted on each call.
    if (n >= 0 && n < static_cast<int>(exactPowers.size()))
        return static_cast<WorkingReal>(exactPowers[static_cast<std::size_t>(n)]);
    if (n >= -tableLimit && n <= tableLimit)
        return roundedPowers()[static_cast<std::size_t>(n + tableLimit)];
    return roundedPowerOfTen(n);
}

StringValue numberText(Single value) {
    if (!std::isfinite(value)) // never produced by the program's arithmetic
        return std::string(std::signbit(value) ? "-" : " ") + (std::isnan(value) ? "NAN " : "INF ");
    // Catches -0 as well, so zero never shows a minus, and keeps zero away from ilogb, which has
    // no exponent for it.
    if (value == 0) return " 0 ";

    const WorkingReal magnitude = std::fabs(static_cast<WorkingReal>(value));
    const Digits d = significantDigits(magnitude);
    const int n = static_cast<int>(d.digits.size());
    const int p = d.lastExponent;

    std::string out(1, value < 0 ? '-' : ' ');
    if (p == 0) {
        out += d.digits;
    } else if (p < 0 && -p <= 16) {
        // The first n + p digits stand before the point: 150.5 has sixteen digits and p = -13, so
        // three of them do. Without whole digits the text begins with the point, as in " .5 ".
        if (n > -p) {
            const auto intCount = static_cast<std::size_t>(n + p);
            appendWithoutTrailingZeros(out, d.digits.substr(0, intCount),
                                       d.digits.substr(intCount));
        } else {
            appendWithoutTrailingZeros(
                out, "", std::string(static_cast<std::size_t>(-p - n), '0') + d.digits);
        }
    } else {
        appendWithoutTrailingZeros(out, d.digits.substr(0, 1), d.digits.substr(1));
        // The exponent of the first digit. For 0.0625, n is 16 and p is -17, which gives -2 and
        // the text " 6.25E-002 "; the power is padded to three digits.
        const int leading = n - 1 + p;
        const std::string power = std::to_string(std::abs(leading));
        out += 'E';
        out += leading < 0 ? '-' : '+';
        if (power.size() < 3) out.append(3 - power.size(), '0');
        out += power;
    }
    out += ' ';
    return out;
}

void FieldFormat::setFieldFormat(std::string_view format) {
    // Raised before anything is assigned, so a refused format leaves the former one in place.
    if (format.size() > maxFormatLength) raiseRunError(errIllegalCall);
    format_.assign(format);
    position_ = 0;
}

void FieldFormat::discard() {
    format_.clear();
    position_ = 0;
}

StringValue FieldFormat::formatNumberField(Single value) {
    // The field: "#" places and one ".".
    std::size_t i = position_;
    std::size_t width = 0;
    std::size_t intPlaces = 0;
    std::size_t decimals = 0;
    bool point = false;
    // Scanning starts at position_, so a format with several fields serves one number after
    // another. A second point ends the field.
    for (; i < format_.size(); ++i) {
        const char c = format_[i];
        if (c == '#') {
            ++(point ? decimals : intPlaces);
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
        ++width;
    }

    const std::string text = numberText(value);
    std::string out;
    bool fits = std::isfinite(value);
    if (fits) {
        DecimalText d = placeDigits(text);
        roundFraction(d, decimals);
        if (d.intDigits.size() > intPlaces) {
            fits = false;
        } else {
            // numberText writes no zero before the point; it is put back when the field has a
            // whole place.
            std::string field = d.intDigits.empty() && intPlaces >= 1 ? "0" : d.intDigits;
            if (decimals > 0) field += '.' + d.fracDigits;
            if (d.negative) field.insert(field.begin(), '-');
            // The minus needs a place of its own: -0.5 in "#.##" becomes "-0.50", five characters
            // for four places, and does not fit.
            if (field.size() > width) {
                fits = false;
            } else {
                out.assign(width - field.size(), ' ');
                out += field;
            }
        }
    }
    if (!fits) {
        // The unrounded digits, with the sign place kept only for a minus.
        out = '%';
        // Skips the blank that stands for plus, so 12.5 in "#.##" gives "%12.5 ".
        out.append(text, text.front() == ' ' ? 1 : 0);
    }

    for (; i < format_.size() && format_[i] != '.' && format_[i] != '#'; ++i) out += format_[i];
    // Formatting resumes at the next "#" or point, or at the start once the format is used up.
    // "#.## m" goes back to 0, while "####.###  m." stops at 11, its closing point.
    position_ = i < format_.size() ? i : 0;
    return out;
}

} // namespace antena
