#include "console/number_reading.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

namespace antena {
namespace {

struct ReadCase {
    std::string text;
    WorkingReal result;           // the exact working-format result
    std::optional<Single> stored; // the Single it rounds to; empty: the store overflows
};

std::string sixteenZeros(const std::string& head) {
    return head + std::string(16, '0');
}

// Stored values are written as the exact decimal of the expected Single, so the check is
// bit-exact.
const ReadCase readCases[] = {
    {"14.2", 14.2L, 14.19999980926513671875f},
    {" 144", 144.0L, 144.0f},
    {"7", 7.0L, 7.0f},
    {"7,05", 7.0L, 7.0f},
    {"1e3", 1000.0L, 1000.0f},
    {"abc", 0.0L, 0.0f},
    {"", 0.0L, 0.0f},
    {"-28", -28.0L, -28.0f},
    {".5", 0.5L, 0.5f},
    {"3.5MHz", 3.5L, 3.5f},
    {"3.5 MHz", 3.5L, 3.5f},
    {"+7.05", 7.05L, 7.05000019073486328125f},
    {"1 4", 1.0L, 1.0f},
    {"1.2.3", 1.2L, 1.2000000476837158203125f},
    {"5.", 5.0L, 5.0f},
    {".", 0.0L, 0.0f},
    {"-", 0.0L, 0.0f},
    {"- 5", 0.0L, 0.0f},
    {"1e", 0.0L, 0.0f},
    {"1e+", 0.0L, 0.0f},
    {"1e 3", 0.0L, 0.0f},
    {"1.e3", 1000.0L, 1000.0f},
    {"2D1", 20.0L, 20.0f},
    {"1E-2", 0.01L, 0.00999999977648258209228515625f},
    {"0000000000000000007", 0.0L, 0.0f},
    {"14.20000000000000000", 0.0L, 0.0f},
    {"1E325", 0.0L, 0.0f},
    {"1E40", 1e40L, std::nullopt},
    // 10^50 is a rounded power: the result is one division by it.
    {"1E-50", 1.0L / 1e50L, 0.0f},
    {"&H1C", 28.0L, 28.0f},
    {"&h1c", 28.0L, 28.0f},
    {"&O17", 15.0L, 15.0f},
    {"&17", 15.0L, 15.0f},
    {"&B101", 5.0L, 5.0f},
    {"&HFFFF", -1.0L, -1.0f},
    {"&H10000", 0.0L, 0.0f},
    {"&H", 0.0L, 0.0f},
    {"&", 0.0L, 0.0f},
    {"&9", 0.0L, 0.0f},
    {"-0", -0.0L, -0.0f},
    // Blanks, tabs and line feeds before the number; nothing between sign and digits.
    {"\t\n 2.5", 2.5L, 2.5f},
    {"-\t5", 0.0L, 0.0f},
    // Every digit counts toward the 18: fifteen zeros still read, sixteen do not.
    {"14.2000000000000000", 14.2L, 14.19999980926513671875f},
    {sixteenZeros("14.2"), 0.0L, 0.0f},
    // Exponent letters in either case, signed exponents, the cut-off after 324.
    {"5d-1", 0.5L, 0.5f},
    {"25E+1xyz", 250.0L, 250.0f},
    {"1E-325", 0.0L, 0.0f},
    {"1E0000324", 0.0L, 0.0f},
    {"123456789012345678", 123456789012345678.0L, 123456790519087104.0f},
    {".000000000000000001E324", 1e306L, std::nullopt},
    {"1E306", 1e306L, std::nullopt},
    {"1E307", 0.0L, 0.0f},
    {"1.5E-305", 15.0L / 1e306L, 0.0f},
    {"1.5E-306", 0.0L, 0.0f},
    // Radix forms: other letters as digits, sign of the upper half, stop at non-digits.
    {"&HFf", 255.0L, 255.0f},
    {"&H8000", -32768.0L, -32768.0f},
    {"&Q777", 511.0L, 511.0f},
    {"&B1012", 5.0L, 5.0f},
    {"&o8", 0.0L, 0.0f},
    {" &H7FFFz", 32767.0L, 32767.0f},
    {"-&H1", 0.0L, 0.0f},
};

TEST(ReadNumber, ReadsEachTextToItsWorkingValueAndStoredSingle) {
    for (const ReadCase& c : readCases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        const WorkingReal r = readNumber(c.text);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(std::signbit(r), std::signbit(c.result));
        const std::optional<Single> stored = roundToSingle(r);
        ASSERT_EQ(stored.has_value(), c.stored.has_value());
        if (stored) {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(*stored),
                      std::bit_cast<std::uint32_t>(*c.stored));
        }
    }
}

TEST(ReadNumber, NegativeZeroComparesEqualToZero) {
    const WorkingReal r = readNumber("-0");
    EXPECT_TRUE(std::signbit(r));
    EXPECT_TRUE(r == 0);
}

TEST(ReadNumber, TextsWithoutExponentAreCorrectlyRounded) {
    // A long mantissa divided by 10^18: one rounding of the exact quotient.
    EXPECT_EQ(readNumber(".123456789012345678"), 123456789012345678.0L / 1e18L);
    EXPECT_EQ(readNumber("0.1"), 0.1L);
    EXPECT_EQ(readNumber("999999999999999999"), 999999999999999999.0L);
}

} // namespace
} // namespace antena
