#include "console/field_format.h"
#include "console/run_errors.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace antena {
namespace {

std::string formatOnce(std::string_view format, Single value) {
    FieldFormat f;
    f.setFieldFormat(format);
    return f.formatNumberField(value);
}

TEST(PowerOfTen, SmallPowersAreExactAndOthersCorrectlyRounded) {
    WorkingReal exact = 1;
    for (int n = 0; n <= 27; ++n, exact *= 10) EXPECT_EQ(powerOfTen(n), exact) << n;
    EXPECT_EQ(powerOfTen(-1), 0.1L);
    EXPECT_EQ(powerOfTen(-23), 1e-23L);
    EXPECT_EQ(powerOfTen(38), 1e38L);
    EXPECT_EQ(powerOfTen(306), 1e306L);
    EXPECT_EQ(powerOfTen(-340), 1e-340L);
    EXPECT_EQ(powerOfTen(400), 1e400L);
}

struct TextCase {
    Single value;
    const char* text;
};

const TextCase numberTextCases[] = {
    {9.295775f, " 9.295775413513184 "},
    {0.5f, " .5 "},
    {0.05f, " 5.000000074505806E-002 "},
    {0.0625f, " 6.25E-002 "},
    {-3.2f, "-3.200000047683716 "},
    {-28.0f, "-28 "},
    {0.0f, " 0 "},
    {-0.0f, " 0 "},
    {12345.678f, " 12345.677734375 "},
    {1.5E+20f, " 1.500000030061316E+020 "},
    {53.0f, " 53 "},
    {0.1f, " .1000000014901161 "},
    {1.0f, " 1 "},
    {1000.0f, " 1000 "},
    // Whole numbers from 2^52 on, and below 10^16, still print without exponent.
    {9007199254740992.0f, " 9007199254740992 "},
    {18014398509481984.0f, " 1.801439850948198E+016 "},
    {-1.5E-36f, "-1.500000009067144E-036 "},
    {0x1p-149f, " 1.401298464324817E-045 "},
    {3.4028234663852886e38f, " 3.402823466385289E+038 "},
    {0.125f, " .125 "},
};

TEST(NumberText, WritesSixteenSignificantDigitsInPlainOrExponentForm) {
    for (const TextCase& c : numberTextCases) EXPECT_EQ(numberText(c.value), c.text) << c.text;
}

constexpr std::array<const char*, 3> programFormats = {"####.###  m.", "##.###  m.", "#.## m"};

struct FieldRow {
    Single value;
    std::array<const char*, 3> texts; // one per format of programFormats
};

const FieldRow fieldRows[] = {
    {9.295775f, {"   9.296  m", " 9.296  m", "9.30 m"}},
    {0.5f, {"   0.500  m", " 0.500  m", "0.50 m"}},
    {0.0004f, {"   0.000  m", " 0.000  m", "0.00 m"}},
    {-3.2f, {"  -3.200  m", "-3.200  m", "%-3.200000047683716  m"}},
    {12345.678f, {"%12345.677734375   m", "%12345.677734375   m", "%12345.677734375  m"}},
    {1.5E+20f,
     {"%1.500000030061316E+020   m", "%1.500000030061316E+020   m", "%1.500000030061316E+020  m"}},
    {0.125f, {"   0.125  m", " 0.125  m", "0.13 m"}},
    {0.0625f, {"   0.063  m", " 0.063  m", "0.06 m"}},
    {0.005f, {"   0.005  m", " 0.005  m", "0.00 m"}},
    {2.0005f, {"   2.000  m", " 2.000  m", "2.00 m"}},
    {9.9996f, {"  10.000  m", "10.000  m", "%9.999600410461426  m"}},
    {-0.5f, {"  -0.500  m", "-0.500  m", "%-.5  m"}},
    {-0.0001f, {"  -0.000  m", "-0.000  m", "%-9.999999747378752E-005  m"}},
    {0.0f, {"   0.000  m", " 0.000  m", "0.00 m"}},
    {1000.0f, {"1000.000  m", "%1000   m", "%1000  m"}},
    {-28.0f, {" -28.000  m", "%-28   m", "%-28  m"}},
    {-1E-37f, {"   0.000  m", " 0.000  m", "0.00 m"}},
    {-1.5E-36f, {"  -0.000  m", "-0.000  m", "%-1.500000009067144E-036  m"}},
    // Carries through nines into a new integer digit, and a minus that still fits.
    {0.9996f, {"   1.000  m", " 1.000  m", "1.00 m"}},
    {99.9996f, {" 100.000  m", "%99.99960327148438   m", "%99.99960327148438  m"}},
    {-9999.9996f, {"%-10000   m", "%-10000   m", "%-10000  m"}},
    {-999.9f, {"-999.900  m", "%-999.9000244140625   m", "%-999.9000244140625  m"}},
    {0.1f, {"   0.100  m", " 0.100  m", "0.10 m"}},
    {18014398509481984.0f,
     {"%1.801439850948198E+016   m", "%1.801439850948198E+016   m", "%1.801439850948198E+016  m"}},
};

TEST(FormatNumberField, FillsEachProgramFormat) {
    for (const FieldRow& row : fieldRows) {
        for (std::size_t f = 0; f < programFormats.size(); ++f) {
            EXPECT_EQ(formatOnce(programFormats[f], row.value), row.texts[f])
                << "value " << numberText(row.value) << " format \"" << programFormats[f] << "\"";
        }
    }
}

struct WorkedCase {
    Single value;
    const char* format;
    const char* text;
};

// Results of the antenna calculation at 14.2 MHz and at 144 MHz, as exact stored Singles.
const WorkedCase workedCases[] = {
    {9.2957744598388671875f, "####.###  m.", "   9.296  m"},
    {4.929577350616455078125f, "####.###  m.", "   4.930  m"},
    {9.43661975860595703125f, "####.###  m.", "   9.437  m"},
    {4.14084529876708984375f, "####.###  m.", "   4.141  m"},
    {9.71831035614013671875f, "####.###  m.", "   9.718  m"},
    {10.070423126220703125f, "####.###  m.", "  10.070  m"},
    {10.56338024139404296875f, "####.###  m.", "  10.563  m"},
    {17.3521137237548828125f, "##.###  m.", "17.352  m"},
    {6.971830844879150390625f, "#.## m", "6.97 m"},
    {0.916666686534881591796875f, "####.###  m.", "   0.917  m"},
    {0.486111104488372802734375f, "####.###  m.", "   0.486  m"},
    {0.9305555820465087890625f, "####.###  m.", "   0.931  m"},
    {0.4083333313465118408203125f, "####.###  m.", "   0.408  m"},
    {0.958333313465118408203125f, "####.###  m.", "   0.958  m"},
    {0.9930555820465087890625f, "####.###  m.", "   0.993  m"},
    {1.04166662693023681640625f, "####.###  m.", "   1.042  m"},
    {1.7111110687255859375f, "##.###  m.", " 1.711  m"},
    {0.6875f, "#.## m", "0.69 m"},
    // At -14.2 MHz.
    {-10.56338024139404296875f, "####.###  m.", " -10.563  m"},
    {-17.3521137237548828125f, "##.###  m.", "%-17.35211372375488   m"},
};

TEST(FormatNumberField, WritesTheWorkedAntennaResults) {
    for (const WorkedCase& c : workedCases)
        EXPECT_EQ(formatOnce(c.format, c.value), c.text) << c.text;
}

TEST(FormatNumberField, ShortElementAt7MHzOverflowsWithSixteenDigits) {
    // 0.66 (the double) times 150: 891712726219358250 * 2^-53, exact in the working format.
    const WorkingReal numerator = scaleByPowerOfTwo(WorkingReal(891712726219358250), -53);
    const Single length066 = *roundToSingle(numerator / static_cast<WorkingReal>(7.05f));
    EXPECT_EQ(formatOnce("#.## m", length066), "%14.04255294799805  m");
}

TEST(FormatNumberField, SuffixStopsAtTheNextFieldWhereTheNextValueStarts) {
    FieldFormat f;
    f.setFieldFormat("##.# a#.## b");
    EXPECT_EQ(f.formatNumberField(12.34f), "12.3 a");
    EXPECT_EQ(f.position(), 6u);
    EXPECT_EQ(f.formatNumberField(1.234f), "1.23 b");
    EXPECT_EQ(f.position(), 0u); // the format's end sends it back to the first field
    EXPECT_EQ(f.formatNumberField(5.0f), " 5.0 a");

    // The closing "." stops the suffix and begins a field of its own.
    f.setFieldFormat("##  m.##");
    EXPECT_EQ(f.formatNumberField(7.0f), " 7  m");
    EXPECT_EQ(f.position(), 5u);
    EXPECT_EQ(f.formatNumberField(0.25f), ".25");
    EXPECT_EQ(f.position(), 0u);

    // Setting a format starts again at its first field.
    f.setFieldFormat("####.###  m.");
    EXPECT_EQ(f.formatNumberField(1.0f), "   1.000  m");
    EXPECT_EQ(f.position(), 11u);
    f.setFieldFormat("####.###  m.");
    EXPECT_EQ(f.position(), 0u);
    EXPECT_EQ(f.formatNumberField(2.0f), "   2.000  m");
}

TEST(FormatNumberField, FormatLongerThan255RaisesError5AndKeepsTheFormatInForce) {
    FieldFormat f;
    const std::string longest = "#.#" + std::string(252, 'x');
    f.setFieldFormat(longest);
    EXPECT_EQ(f.format(), longest);
    try {
        f.setFieldFormat(longest + "x");
        ADD_FAILURE() << "no error raised";
    } catch (const RunError& e) {
        EXPECT_EQ(e.number, 5);
    }
    EXPECT_EQ(f.format(), longest);
}

TEST(FormatNumberField, WithoutAFormatInForceEveryValueOverflows) {
    FieldFormat f;
    EXPECT_EQ(f.formatNumberField(9.5f), "%9.5 ");
    f.setFieldFormat("##.## m");
    f.discard();
    EXPECT_EQ(f.format(), "");
    EXPECT_EQ(f.formatNumberField(-2.0f), "%-2 ");
}

// --- Cross-check against the C library's exact decimal conversion ---------------------

struct Decimal {
    std::string digits;   // significant digits, no trailing zeros ("0" for zero)
    int leadingPower = 0; // power of ten of the first digit
};

Decimal normalized(std::string digits, int leadingPower) {
    const auto last = digits.find_last_not_of('0');
    digits.resize(last == std::string::npos ? 1 : last + 1);
    return {digits, leadingPower};
}

// Reads a number text back: sign place, plain or exponent form, one trailing blank.
Decimal parseNumberText(const std::string& t) {
    std::string mantissa = t.substr(1, t.size() - 2);
    int exponent = 0;
    if (const auto e = mantissa.find('E'); e != std::string::npos) {
        exponent = std::stoi(mantissa.substr(e + 1));
        mantissa.resize(e);
    }
    const auto point = mantissa.find('.');
    int intCount = static_cast<int>(point == std::string::npos ? mantissa.size() : point);
    std::string digits = mantissa;
    if (point != std::string::npos) digits.erase(point, 1);
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos) return {"0", 0};
    return normalized(digits.substr(first), intCount - 1 - static_cast<int>(first) + exponent);
}

struct Oracle {
    Decimal rounded;         // correctly rounded to sixteen significant digits
    std::uint64_t truncated; // the first sixteen exact digits
    int truncatedPower = 0;  // power of ten of the first of them
    double tailInLastDigit;  // the exact digits after the sixteenth, as a fraction of one unit
};

std::uint64_t asSixteenDigits(const Decimal& d) {
    std::string padded = d.digits;
    padded.resize(16, '0');
    return std::stoull(padded);
}

Oracle oracle(Single value) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%.15Le", std::fabs(static_cast<long double>(value)));
    const std::string s = buffer; // d.ddddddddddddddde+XX
    const int power = std::stoi(s.substr(s.find('e') + 1));
    std::snprintf(buffer, sizeof buffer, "%.40Le", std::fabs(static_cast<long double>(value)));
    const std::string exact = buffer;
    return {normalized(s.substr(0, 1) + s.substr(2, 15), power),
            std::stoull(exact.substr(0, 1) + exact.substr(2, 15)),
            std::stoi(exact.substr(exact.find('e') + 1)), std::stod("0." + exact.substr(17, 20))};
}

TEST(NumberText, AgreesWithCorrectlyRoundedSixteenDigitsExceptNearTies) {
    std::mt19937 random(20240611);
    int nearTieDifferences = 0;
    for (int i = 0; i < 200000; ++i) {
        const auto bits = static_cast<std::uint32_t>(random());
        const Single value = std::bit_cast<Single>(bits);
        if (!std::isfinite(value) || value == 0) continue;
        const std::string text = numberText(value);
        const Decimal got = parseNumberText(text);
        const Oracle want = oracle(value);

        // Plain notation exactly from 0.1 up to 10^16.
        const bool plain = want.rounded.leadingPower >= -1 && want.rounded.leadingPower <= 15;
        ASSERT_EQ(text.find('E') == std::string::npos, plain) << text;
        ASSERT_EQ(text[0], value < 0 ? '-' : ' ') << text;

        if (got.digits == want.rounded.digits && got.leadingPower == want.rounded.leadingPower)
            continue;
        // The scaled value (below 2^54) is rounded to the working format before it is
        // rounded to a whole number: the scale factor, the product and the decade step
        // each err by at most half a unit of 2^-10, so only an exact value within 0.0015
        // of a tie can have its sixteenth digit rounded the other way.
        ASSERT_NEAR(want.tailInLastDigit, 0.5, 0.002) << text;
        // ... and then it is the other neighbour of the exact value.
        ASSERT_EQ(got.leadingPower, want.truncatedPower) << text;
        const std::uint64_t other =
            asSixteenDigits(want.rounded) == want.truncated ? want.truncated + 1 : want.truncated;
        ASSERT_EQ(asSixteenDigits(got), other) << text;
        ++nearTieDifferences;
    }
    RecordProperty("nearTieDifferences", nearTieDifferences);
}

} // namespace
} // namespace antena
