// The web build's shortest decimal text and reading, against this machine's C++ library,
// whose std::to_chars and std::from_chars they stand in for: the same bytes, the same value,
// the same end and error, over values of every kind.
#include "web/decimal_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace antena {
namespace {

// With no format given, std::to_chars writes the shortest text that reads back to the same value
// of this very type. It adds no NUL, so the string is cut at r.ptr. The longest double takes 24
// characters, well inside the 64.
template <class Number> std::string library(Number value) {
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, value);
    return std::string(text, r.ptr);
}

// The same call through our own writer. The error is checked here, since a failed write would
// leave a string that means nothing to compare.
template <class Number> std::string ours(Number value) {
    char text[64];
    const auto r = decimal::shortestText(text, text + sizeof text, value);
    EXPECT_EQ(r.ec, std::errc{});
    return std::string(text, r.ptr);
}

// Values where the choice is hard: each power of two (the gap below is half the gap above)
// and its neighbours, the smallest and largest, whole numbers around the last exact one,
// decimals that are exact and that are not, and the points where fixed and scientific forms
// are the same length.
template <class Number> std::vector<Number> hardValues() {
    using Limits = std::numeric_limits<Number>;
    // 16777217 is 2^24 + 1, the first whole number a float can't hold, so it is stored as
    // 16777216. 9007199254740993 is 2^53 + 1 and does the same to a double, giving
    // 9007199254740992.
    std::vector<Number> values{
        Limits::min(),    Limits::max(), Limits::denorm_min(), Limits::epsilon(),
        Limits::lowest(), Number(0),     -Number(0),           Number(0.1),
        Number(0.3),      Number(1) / 3, Number(123456),       Number(1e-4),
        Number(1.5e-7),   Number(1e16),  Number(1e17),         Number(3e20),
        Number(1e21),     Number(1e22),  Number(16777217),     Number(9007199254740993.0),
        Number(14.2),     Number(144.3), Number(0.66)};
    // The exponents run from one step below the smallest subnormal. For double the first e is
    // -1074, so p would be 2^-1075, which rounds to zero and is skipped; the next is 2^-1074, the
    // smallest subnormal. The last is 2^1023.
    for (int e = Limits::min_exponent - Limits::digits; e <= Limits::max_exponent; ++e) {
        const Number p = std::ldexp(Number(1), e - 1);
        if (!std::isfinite(p) || p == 0) continue;
        values.push_back(p);
        values.push_back(std::nextafter(p, Number(0)));
        values.push_back(std::nextafter(p, Limits::infinity()));
    }
    for (int i = 1; i <= 25; ++i) {
        values.push_back(std::pow(Number(10), Number(i)));
        values.push_back(std::pow(Number(10), Number(-i)));
        values.push_back(Number(1.2345678901234567) * std::pow(Number(10), Number(i)));
    }
    return values;
}

TEST(DecimalText, ShortestTextOfHardDoublesIsTheLibrarys) {
    for (double v : hardValues<double>()) EXPECT_EQ(ours(v), library(v)) << v;
}

// Floats need their own pass: 0.1f is "0.1" as a float but 0.10000000149011612 once widened, so a
// writer working through double would show up here.
TEST(DecimalText, ShortestTextOfHardFloatsIsTheLibrarys) {
    for (float v : hardValues<float>()) EXPECT_EQ(ours(v), library(v)) << v;
}

// The seed is fixed, so a failing value comes back on the next run.
TEST(DecimalText, ShortestTextOfRandomValuesIsTheLibrarys) {
    std::mt19937_64 random(20260102);
    int differ = 0;
    for (int i = 0; i < 60000; ++i) {
        // Any bit pattern, so every exponent comes as often; and decimals as people write them.
        const auto d = std::bit_cast<double>(random());
        const auto f = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        // A whole number below two million over a power of ten up to 10^7: 142 over 10 is 14.2.
        const double typed = static_cast<double>(random() % 2000000) /
                             std::pow(10.0, static_cast<double>(random() % 8));
        // The third value is a float widened to double, whose shortest text is long: 14.2f becomes
        // 14.199999809265137. The counter moves only on a mismatch, so the first nine are printed
        // and the rest just counted.
        for (double v : {d, typed, static_cast<double>(static_cast<float>(typed))})
            if (std::isfinite(v) && ours(v) != library(v) && ++differ < 10)
                ADD_FAILURE() << library(v) << " written " << ours(v);
        if (std::isfinite(f) && ours(f) != library(f) && ++differ < 10)
            ADD_FAILURE() << library(f) << " written " << ours(f);
    }
    EXPECT_EQ(differ, 0);
}

// 10.5625 needs seven characters and has room for four. As with std::to_chars, the error then
// comes with a pointer to the end of the room.
TEST(DecimalText, ShortestTextRefusesTooLittleRoom) {
    char text[4];
    const auto r = decimal::shortestText(text, text + sizeof text, 10.5625);
    EXPECT_EQ(r.ec, std::errc::value_too_large);
    EXPECT_EQ(r.ptr, text + sizeof text);
}

struct Reading {
    double value;
    std::errc ec;
    long used;
};

Reading libraryReading(const std::string& text) {
    // std::from_chars leaves the value alone when it fails. Starting both readings from 42 makes a
    // reader that writes zero or infinity on an error differ from the library.
    double v = 42;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    return {v, r.ec, r.ptr - text.data()};
}

Reading ourReading(const std::string& text) {
    double v = 42;
    const auto r = decimal::readDecimal(text.data(), text.data() + text.size(), v);
    return {v, r.ec, r.ptr - text.data()};
}

// Values are compared as bits, because == would take -0 for 0. NaNs are the exception: being NaN
// is enough, whatever their sign or payload.
void expectSameReading(const std::string& text) {
    const Reading a = ourReading(text), b = libraryReading(text);
    EXPECT_EQ(a.ec, b.ec) << '"' << text << '"';
    EXPECT_EQ(a.used, b.used) << '"' << text << '"';
    if (std::isnan(b.value))
        EXPECT_TRUE(std::isnan(a.value)) << '"' << text << '"';
    else
        EXPECT_EQ(std::bit_cast<std::uint64_t>(a.value), std::bit_cast<std::uint64_t>(b.value))
            << '"' << text << '"';
}

TEST(DecimalText, ReadingIsTheLibrarysOnEveryForm) {
    // Neither a leading plus nor a blank is accepted by std::from_chars, so "+1" and "  1" fail
    // with nothing used. An exponent without digits is left unread: "1e" is 1 with one character
    // used. The last two texts lie on either side of half the smallest subnormal, so one rounds up
    // to it and the other down towards zero.
    for (const char* text : {"1e400",
                             "-1e400",
                             "1e-400",
                             "4e-324",
                             "2e-324",
                             "1e",
                             "1e+",
                             "1e-x",
                             "+1",
                             ".5",
                             "5.",
                             "-.e1",
                             ".",
                             "-",
                             "",
                             "inf",
                             "-Infinity",
                             "INFINIT",
                             "nan",
                             "nan(abc",
                             "nan(a_1)x",
                             "-nan()",
                             "  1",
                             " ",
                             "1.5E-3x",
                             "0x10",
                             "1e-310",
                             "-0",
                             "0.000",
                             "000123.4500e+002",
                             "   27.610  -11.123",
                             "-999.99",
                             "1.23456E+01",
                             "9.9999999999999999e307",
                             "1e308",
                             "1.7976931348623159e308",
                             "2.4703282292062328e-324",
                             "2.4703282292062327e-324"})
        expectSameReading(text);
    // Longer than any short copy: 0.1 with 100 digits more, and 1 with 400 zeros after it.
    expectSameReading("0.1" + std::string(100, '0') + "1e-2x");
    // The digits alone are far beyond a double; the exponent brings the value back to 1. A reader
    // that gave up on the digits before seeing the exponent would fail here.
    expectSameReading("1" + std::string(400, '0') + ".5e-400");
}

TEST(DecimalText, ReadingRandomNumbersIsTheLibrarys) {
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        const auto v = std::bit_cast<double>(random());
        // printf would write these as inf or nan, forms the table above already covers.
        if (!std::isfinite(v)) continue;
        char text[64];
        // Up to 19 decimals make 20 significant digits, more than the 17 that identify a double,
        // so the rounding of surplus digits is tried too.
        std::snprintf(text, sizeof text, "%.*e", static_cast<int>(random() % 20), v);
        expectSameReading(text);
        // The remainder keeps the fixed form short enough for the buffer: a double near 1e308
        // would otherwise need over 300 digits. Tiny negative values print as "-0.00", which tries
        // the sign of zero.
        std::snprintf(text, sizeof text, "%.*f", static_cast<int>(random() % 8), std::fmod(v, 1e6));
        expectSameReading(text);
    }
}

} // namespace
} // namespace antena
