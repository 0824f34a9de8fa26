#include "console/field_format.h"

#include "console/run_errors.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace antena {

namespace {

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

// A whole number of any size, in 32-bit limbs from the lowest.
using Limbs = std::vector<std::uint32_t>;

constexpr std::uint32_t fivePower13 = 1220703125; // 5^13, the largest power of five in a limb

void multiplyBy(Limbs& a, std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (auto& limb : a) {
        const std::uint64_t v = std::uint64_t{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(v);
        carry = v >> 32;
    }
    if (carry != 0) a.push_back(static_cast<std::uint32_t>(carry));
}

void divideBy(Limbs& a, std::uint32_t divisor) {
    std::uint64_t rest = 0;
    for (std::size_t i = a.size(); i-- > 0;) {
        const std::uint64_t v = (rest << 32) | a[i];
        a[i] = static_cast<std::uint32_t>(v / divisor);
        rest = v % divisor;
    }
    while (!a.empty() && a.back() == 0) a.pop_back();
}

int bitLength(const Limbs& a) {
    if (a.empty()) return 0;
    return static_cast<int>(32 * a.size()) - std::countl_zero(a.back());
}

bool bitAt(const Limbs& a, int i) {
    if (i < 0) return false;
    const auto limb = static_cast<std::size_t>(i / 32);
    return limb < a.size() && ((a[limb] >> (i % 32)) & 1) != 0;
}

bool anyBitBelow(const Limbs& a, int i) {
    for (int j = 0; j < i; ++j)
        if (bitAt(a, j)) return true;
    return false;
}

// The top 64 bits of a, the exponent of the last of them, and whether the bits below them
// reach or pass the half.
struct Top {
    std::uint64_t bits = 0;
    int lastExponent = 0;
};

Top topBits(const Limbs& a) {
    const int length = bitLength(a);
    Top t;
    t.lastExponent = length - 64;
    for (int i = length - 1; i >= length - 64; --i) t.bits = (t.bits << 1) | (bitAt(a, i) ? 1 : 0);
    return t;
}

Limbs fivePower(int n) {
    Limbs a{1};
    for (; n >= 13; n -= 13) multiplyBy(a, fivePower13);
    std::uint32_t rest = 1;
    for (; n > 0; --n) rest *= 5;
    multiplyBy(a, rest);
    return a;
}

// 10^n rounded once to 64 bits, to nearest, ties to even, from exact integer arithmetic, so
// both forms of the working real get the same bits.
WorkingReal roundedPowerOfTen(int n) {
    if (n >= 0) {
        // 10^n = 5^n * 2^n.
        const Limbs five = fivePower(n);
        Top t = topBits(five);
        if (t.lastExponent > 0) {
            const bool half = bitAt(five, t.lastExponent - 1);
            const bool below = anyBitBelow(five, t.lastExponent - 1);
            if (half && (below || (t.bits & 1) != 0)) {
                if (++t.bits == 0) {
                    t.bits = std::uint64_t{1} << 63;
                    ++t.lastExponent;
                }
            }
        } else {
            t.bits >>= -t.lastExponent; // fewer than 64 bits: exact
            t.lastExponent = 0;
        }
        return scaleByPowerOfTwo(static_cast<WorkingReal>(t.bits), t.lastExponent + n);
    }
    // 10^n = 2^n / 5^-n, from the quotient 2^k / 5^-n with 66 bits. 5^-n never divides a
    // power of two, so the quotient always has a remainder and no tie can occur.
    const int m = -n;
    const int k = bitLength(fivePower(m)) + 65;
    Limbs q(static_cast<std::size_t>(k / 32 + 1), 0);
    q.back() = std::uint32_t{1} << (k % 32);
    for (int left = m; left > 0; left -= 13) {
        std::uint32_t divisor = 1;
        for (int j = 0; j < 13 && j < left; ++j) divisor *= 5;
        divideBy(q, divisor);
    }
    const Top t = topBits(q); // q has exactly 66 bits
    std::uint64_t bits = t.bits;
    int lastExponent = t.lastExponent;
    if (bitAt(q, 1) && ++bits == 0) {
        bits = std::uint64_t{1} << 63;
        ++lastExponent;
    }
    return scaleByPowerOfTwo(static_cast<WorkingReal>(bits), lastExponent - k + n);
}

const std::array<WorkingReal, 2 * tableLimit + 1>& roundedPowers() {
    static const auto table = [] {
        std::array<WorkingReal, 2 * tableLimit + 1> t{};
        for (int n = -tableLimit; n <= tableLimit; ++n)
            t[static_cast<std::size_t>(n + tableLimit)] = roundedPowerOfTen(n);
        return t;
    }();
    return table;
}

// log10(2) * 2^48, to the nearest whole number.
constexpr std::int64_t log10Of2Scaled = 84732411018728;
constexpr std::uint64_t sixteenDigitLimit = 10'000'000'000'000'000ULL; // 10^16

struct Digits {
    std::string digits;   // no leading zeros; "0" for zero
    int lastExponent = 0; // power of ten of the last digit
};

// Sixteen significant digits of a finite non-zero value, or all digits of a whole number
// below 2^52.
Digits significantDigits(WorkingReal magnitude) {
    const int e = binaryExponent(magnitude);
    // e * log10(2), to the nearest whole number; it is never halfway between two, and the
    // error of the scaled constant stays far below the distance to a half for any exponent.
    const auto k = static_cast<int>((e * log10Of2Scaled + (std::int64_t{1} << 47)) >> 48);

    if (k >= 0 && k <= 15 && floorOf(magnitude) == magnitude)
        return {std::to_string(static_cast<std::uint64_t>(magnitude)), 0};

    int p = k - 15;
    WorkingReal y = magnitude * powerOfTen(-p);
    if (y > static_cast<WorkingReal>(sixteenDigitLimit)) {
        y = y / 10;
        ++p;
    } else if (y < static_cast<WorkingReal>(sixteenDigitLimit / 10)) {
        y = y * 10;
        --p;
    }
    // 10^15 <= y <= 10^16 here, well inside the range of a 64-bit integer.
    std::uint64_t whole = static_cast<std::uint64_t>(nearestWhole(y));
    if (whole >= sixteenDigitLimit) { // rounded up to 10^16: keep sixteen digits
        whole /= 10;
        ++p;
    }
    return {std::to_string(whole), p};
}

void appendWithoutTrailingZeros(std::string& out, const std::string& intPart,
                                const std::string& fraction) {
    out += intPart;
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

    if (exponent < -36) return {false, "0", ""};
    if (exponent == 0) return d;

    std::string all = d.intDigits + d.fracDigits;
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
    const bool up = d.fracDigits[places] >= '5';
    d.fracDigits.resize(places);
    if (!up) return;
    std::string kept = d.intDigits + d.fracDigits;
    std::size_t j = kept.size();
    while (j > 0 && kept[j - 1] == '9') kept[--j] = '0';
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
    if (n >= 0 && n < static_cast<int>(exactPowers.size()))
        return static_cast<WorkingReal>(exactPowers[static_cast<std::size_t>(n)]);
    if (n >= -tableLimit && n <= tableLimit)
        return roundedPowers()[static_cast<std::size_t>(n + tableLimit)];
    return roundedPowerOfTen(n);
}

StringValue numberText(Single value) {
    if (!std::isfinite(value)) // never produced by the program's arithmetic
        return std::string(std::signbit(value) ? "-" : " ") + (std::isnan(value) ? "NAN " : "INF ");
    if (value == 0) return " 0 ";

    const auto magnitude = static_cast<WorkingReal>(std::fabs(value));
    const Digits d = significantDigits(magnitude);
    const int n = static_cast<int>(d.digits.size());
    const int p = d.lastExponent;

    std::string out(1, value < 0 ? '-' : ' ');
    if (p == 0) {
        out += d.digits;
    } else if (p < 0 && -p <= 16) {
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
            std::string field = d.intDigits.empty() && intPlaces >= 1 ? "0" : d.intDigits;
            if (decimals > 0) field += '.' + d.fracDigits;
            if (d.negative) field.insert(field.begin(), '-');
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
        out.append(text, text.front() == ' ' ? 1 : 0);
    }

    for (; i < format_.size() && format_[i] != '.' && format_[i] != '#'; ++i) out += format_[i];
    position_ = i < format_.size() ? i : 0;
    return out;
}

} // namespace antena
