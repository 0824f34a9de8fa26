#include "console/soft_real.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>

namespace antena {
namespace {

using R = SoftReal;
using Limits = std::numeric_limits<R>;

// The explicit top bit of the significand. A normal value is significand * 2^(exponent - one -
// 63), so bits(top, one + k) is 2^k and bits(top | 1, one) is 1 + 2^-63.
constexpr std::uint64_t top = std::uint64_t{1} << 63;
constexpr std::uint16_t one = 0x3fff; // biased exponent of 1

// Takes an int so that callers can write one - 64 or 0x8000 | e without a cast. The result must
// fit in 16 bits: one - 16384 is -1 and would become 0xffff, a set sign with the highest exponent.
R bits(std::uint64_t significand, int signAndExponent) {
    return R::fromBits(significand, static_cast<std::uint16_t>(signAndExponent));
}

std::string describe(R x) {
    std::ostringstream out;
    out << std::hex << "{0x" << x.significand() << ", 0x" << x.signAndExponent() << "}";
    return out.str();
}

// Same bits, or both NaN (payloads of NaNs are not part of the contract).
::testing::AssertionResult same(R actual, R expected) {
    if (actual.isNaN() && expected.isNaN()) return ::testing::AssertionSuccess();
    // Compares bits and not with ==, which takes +0 and -0 as equal; several cases below depend on
    // the sign of a zero.
    if (actual.significand() == expected.significand() &&
        actual.signAndExponent() == expected.signAndExponent())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << describe(actual) << " instead of " << describe(expected);
}

// Hand-picked cases, with results worked out by hand in binary.
TEST(SoftReal, RoundsTiesToEvenAndCarriesOutOfTheSignificand) {
    const R oneR = bits(top, one);
    const R halfUnit = bits(top, one - 64);                       // 2^-64, half a unit of 1
    const R oneAndUnit = bits(top | 1, one);                      // 1 + 2^-63
    const R belowTwo = bits(~std::uint64_t{0}, one);              // 2 - 2^-63
    EXPECT_TRUE(same(oneR + halfUnit, oneR));                     // tie, 1 is even
    EXPECT_TRUE(same(oneAndUnit + halfUnit, bits(top | 2, one))); // tie, odd: up
    // All 64 bits are ones, so the tie rounds up to 2^64, which no longer fits: the significand
    // becomes top and the exponent grows by one.
    EXPECT_TRUE(same(belowTwo + halfUnit, bits(top, one + 1)));   // carry out: 2
    // Only the lowest bit survives the subtraction. It has to move up 63 places to become the top
    // bit again, so the exponent falls by 63.
    EXPECT_TRUE(same(oneAndUnit - oneR, bits(top, one - 63)));    // cancellation, exact
    // 1 - 2^-65 lies halfway between 1 - 2^-64 (odd) and 1 (even).
    EXPECT_TRUE(same(oneR - bits(top, one - 65), oneR));
    // Just below 1 the unit is 2^-64, half of what it is above 1, so this difference needs no
    // rounding: (2^64 - 1) * 2^-64.
    EXPECT_TRUE(same(oneR - bits(top, one - 64), bits(~std::uint64_t{0}, one - 1)));
    EXPECT_TRUE(same(oneR - oneR, bits(0, 0))); // an exact zero difference is +0
    EXPECT_TRUE(same(R(-0.0) + R(-0.0), bits(0, 0x8000)));
    EXPECT_TRUE(same(R(-0.0) + R(0.0), bits(0, 0)));
}

TEST(SoftReal, DividesAndMultipliesWithOneRounding) {
    // 1/10 is 1.6 * 2^-4, an endless row of c in hex. The part cut off starts with another c, more
    // than half a unit, so the last digit rounds up to d.
    EXPECT_TRUE(same(R(1) / R(10), bits(0xcccccccccccccccd, one - 4)));
    EXPECT_TRUE(same(R(1) / R(3), bits(0xaaaaaaaaaaaaaaab, one - 2)));
    EXPECT_TRUE(same(R(2) / R(3), bits(0xaaaaaaaaaaaaaaab, one - 1)));
    // 0.66 (the double) times 150 is exact: 891712726219358250 * 2^-53.
    EXPECT_TRUE(same(R(0.66) * R(150), bits(std::uint64_t{891712726219358250} << 4, one + 6)));
    // (2^32 + 1)^2 = 2^64 + 2^33 + 1 needs 65 bits: the last one is a tie, 2^64 + 2^33 is even.
    const R p = R(std::uint64_t{0x100000001});
    EXPECT_TRUE(same(p * p, bits(top | (std::uint64_t{1} << 32), one + 64)));
    EXPECT_TRUE(same(R(-6) / R(3), R(-2)));
    EXPECT_TRUE(same(R(1) / R(0), Limits::infinity()));
    EXPECT_TRUE(same(R(-1) / R(0.0), -Limits::infinity()));
    EXPECT_TRUE((R(0) / R(0)).isNaN());
    EXPECT_TRUE((Limits::infinity() * R(0)).isNaN());
    EXPECT_TRUE((Limits::infinity() - Limits::infinity()).isNaN());
}

TEST(SoftReal, OverflowsToInfinityAndUnderflowsGradually) {
    EXPECT_TRUE(same(Limits::max() * R(2), Limits::infinity()));
    EXPECT_TRUE(same(Limits::max() + Limits::max(), Limits::infinity()));
    EXPECT_TRUE(same(-Limits::max() * R(2), -Limits::infinity()));
    // Exponent field 0 has the same scale as field 1, so halving the smallest normal only moves
    // its top bit one place down and loses nothing.
    EXPECT_TRUE(same(Limits::min() * R(0.5), bits(top >> 1, 0))); // the largest denormal power
    EXPECT_TRUE(same(Limits::denorm_min() * R(0.5), bits(0, 0))); // tie: to the even 0
    EXPECT_TRUE(same(Limits::denorm_min() * R(1.5), bits(2, 0))); // tie: to the even 2
    EXPECT_TRUE(same(Limits::denorm_min() * R(0.75), bits(1, 0)));
    // A quarter of the smallest unit rounds to zero, but the zero keeps the sign.
    EXPECT_TRUE(same(-Limits::denorm_min() * R(0.25), bits(0, 0x8000)));
    // The largest denormal plus the smallest gives the smallest normal.
    EXPECT_TRUE(same(bits(~top, 0) + Limits::denorm_min(), Limits::min()));
    EXPECT_TRUE(same(Limits::min().scaled(-63), Limits::denorm_min()));
    EXPECT_TRUE(same(Limits::min().scaled(-64), bits(0, 0))); // halfway: to even 0
    // 3 is 1.5 * 2^1, so the result would need the exponent 16384, one more than the largest.
    EXPECT_TRUE(same(R(3).scaled(16383), Limits::infinity()));
}

// Where the result leaves the normal range, the inline short way of each operation must hand
// over to the general one (or round into the infinity itself).
TEST(SoftReal, RoundsRightAtTheEdgesOfTheNormalRange) {
    const R oneLess = bits(~std::uint64_t{0}, one - 1); // 1 - 2^-64
    const struct {
        const char* what;
        R got;
        R want;
    } cases[] = {
        {"min * 1", Limits::min() * R(1), Limits::min()},
        // min - 2^-16446 lies halfway between the largest denormal (odd) and min (even).
        {"min * (1 - 2^-64)", Limits::min() * oneLess, Limits::min()},
        {"min * (1 - 2^-63)", Limits::min() * bits(~std::uint64_t{1}, one - 1), bits(~top, 0)},
        {"min / 2", Limits::min() / R(2), bits(top >> 1, 0)},
        {"min / (1 + 2^-63)", Limits::min() / bits(top | 1, one), bits(~top, 0)},
        {"1.5 min - min", bits(top | (top >> 1), 1) - Limits::min(), bits(top >> 1, 0)},
        {"min + min", Limits::min() + Limits::min(), bits(top, 2)},
        {"-min - -min", -Limits::min() - -Limits::min(), bits(0, 0)},
        // Half a unit of max, a tie: the odd max rounds up, out of the range.
        {"max + 2^16319", Limits::max() + bits(top, 0x7ffe - 64), Limits::infinity()},
        {"max + just below it", Limits::max() + bits(~std::uint64_t{0}, 0x7ffe - 65),
         Limits::max()},
        {"max / (1 - 2^-64)", Limits::max() / oneLess, Limits::infinity()}, // exactly 2^16384
        {"-max * (1 + 2^-63)", -Limits::max() * bits(top | 1, one), -Limits::infinity()},
        {"max * (1 - 2^-64)", Limits::max() * oneLess, bits(~std::uint64_t{1}, 0x7ffe)},
    };
    for (const auto& c : cases) EXPECT_TRUE(same(c.got, c.want)) << c.what;
}

TEST(SoftReal, ConvertsFromAndToTheBinaryFormats) {
    EXPECT_TRUE(same(R(0x1p-149f), bits(top, one - 149)));
    EXPECT_TRUE(same(R(-0x1p-1074), bits(top, 0x8000 | (one - 1074))));
    EXPECT_TRUE(same(R(std::numeric_limits<float>::infinity()), Limits::infinity()));
    EXPECT_TRUE(R(std::numeric_limits<double>::quiet_NaN()).isNaN());
    EXPECT_TRUE(same(R(std::int64_t{-1} << 63), bits(top, 0x8000 | (one + 63))));
    EXPECT_TRUE(same(R(~std::uint64_t{0}), bits(~std::uint64_t{0}, one + 63)));
    // The host's long double, whatever its format: 0.1 rounds to the working 0.1 either way.
    EXPECT_TRUE(same(R(0.1L), bits(0xcccccccccccccccd, one - 4)));
    EXPECT_TRUE(same(R(-0x1p-16445L), bits(1, 0x8000)));
    EXPECT_TRUE(same(R(0x1.fffffffffffffffep16383L), Limits::max()));
    EXPECT_TRUE(same(R(std::numeric_limits<long double>::infinity()), Limits::infinity()));
    EXPECT_TRUE(R(std::numeric_limits<long double>::quiet_NaN()).isNaN());

    const struct {
        R value;
        float single;
    } toSingle[] = {
        {R(0x1.fffffep127), 0x1.fffffep127f},
        {bits(0xffffff7fffffffff, one + 127), 0x1.fffffep127f}, // just below the midpoint
        {bits(0xffffff8000000000, one + 127), std::numeric_limits<float>::infinity()},
        {bits(top, one - 150), 0.0f},                       // halfway to 2^-149: even 0
        {bits(top | 1, one - 150), 0x1p-149f},              // just above halfway
        {bits(0xc000000000000000, one - 149), 0x1p-148f},   // 1.5 units: even 2
        {bits(0xa000000000000000, one - 127), 0x1.4p-127f}, // a denormal Single, exact
        {bits(0x8000008000000000, one), 1.0f},              // tie: to even
        {bits(0x8000018000000000, one), 1.0f + 0x1p-22f},   // tie: to even, up
        {R(-14.2), -14.2f},
        {bits(top, one - 126), 0x1p-126f},                           // the smallest normal
        {bits(0xffffff7fffffffff, one - 126), 0x1.fffffep-126f},     // just below halfway
        {bits(0xffffff8000000000, one - 127), 0x1p-126f},            // up out of the denormals
        {bits(0xffffff8000000000, 0x8000 | (one + 126)), -0x1p127f}, // carry to the exponent
    };
    for (const auto& c : toSingle) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(c.value)),
                  std::bit_cast<std::uint32_t>(c.single))
            << describe(c.value);
    }
    EXPECT_EQ(static_cast<std::int64_t>(R(-2.75)), -2);
    EXPECT_EQ(static_cast<std::uint32_t>(R(10.56)), 10u);
    EXPECT_EQ(static_cast<std::int64_t>(R(std::int64_t{-1} << 63)), std::int64_t{-1} << 63);
}

TEST(SoftReal, FloorComparesAndTakesTheExponent) {
    EXPECT_TRUE(same(R(-0.5).floor(), R(-1)));
    EXPECT_TRUE(same(R(0.5).floor(), R(0)));
    EXPECT_TRUE(same(R(-0.0).floor(), R(-0.0)));
    EXPECT_TRUE(same(R(-2.0).floor(), R(-2)));
    EXPECT_TRUE(same(Limits::denorm_min().floor(), R(0)));
    // A negative value with any fraction goes down to the next integer, however small it is.
    EXPECT_TRUE(same((-Limits::denorm_min()).floor(), R(-1)));
    // -(2^64 - 1/2) has its fraction in the last bit: the floor is -2^64, a carry.
    EXPECT_TRUE(same(bits(~std::uint64_t{0}, 0x8000 | (one + 63)).floor(),
                     bits(~std::uint64_t{0}, 0x8000 | (one + 63))));
    // With this exponent the last bit is worth 1/2, so the value is -(2^63 - 1/2). Going down to
    // -2^63 carries out of the all-ones significand, hence top and an exponent one higher.
    EXPECT_TRUE(
        same(bits(~std::uint64_t{0}, 0x8000 | (one + 62)).floor(), bits(top, 0x8000 | (one + 63))));
    EXPECT_TRUE(R(-0.0) == R(0));
    EXPECT_FALSE(Limits::quiet_NaN() == Limits::quiet_NaN());
    EXPECT_FALSE(Limits::quiet_NaN() < R(0));
    // A NaN is unordered, so >= has to be false too and cannot be had by negating <.
    EXPECT_FALSE(Limits::quiet_NaN() >= R(0));
    EXPECT_TRUE(-Limits::infinity() < -Limits::max());
    EXPECT_TRUE(R(-3) < R(-2));
    EXPECT_TRUE(Limits::denorm_min() > R(-0.0));
    EXPECT_TRUE(bits(top | 1, one) > R(1));
    EXPECT_EQ(R(0.75).binaryExponent(), -1);
    // The exponent counts from the highest set bit, not from the exponent field: field 0 stands
    // for 2^-16382, and the only set bit is 63 places lower.
    EXPECT_EQ(Limits::denorm_min().binaryExponent(), -16445);
    EXPECT_EQ(Limits::max().binaryExponent(), 16383);
}

#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
// Against the x87 unit, bit for bit, over operands drawn to hit the hard cases.

long double native(R x) {
    // The x87 format in memory is the significand in eight bytes, low byte first, then two bytes
    // of sign and exponent. Copying the bytes lets denormals, infinities and signed zeros arrive
    // without any arithmetic touching them.
    long double v = 0;
    // A long double takes more than the ten bytes filled below; the padding stays zero.
    unsigned char bytes[sizeof v] = {};
    const std::uint64_t s = x.significand();
    const std::uint16_t e = x.signAndExponent();
    std::memcpy(bytes, &s, sizeof s);
    std::memcpy(bytes + sizeof s, &e, sizeof e);
    std::memcpy(&v, bytes, sizeof v);
    return v;
}

constexpr std::uint64_t seed = 0x5eed2026;

class Operands {
  public:
    explicit Operands(std::uint64_t s) : random_(s) {}

    // The bound n must not be 0. Taking the remainder directly, without a standard distribution,
    // keeps the sequence the same with every standard library.
    std::uint64_t below(std::uint64_t n) { return random_() % n; }

    // The top bit is set in each case, as a normal number needs; value() shifts it away for
    // denormals.
    std::uint64_t significand() {
        switch (below(8)) {
        case 0: return top | below(4);                                    // 1 and just above
        case 1: return ~below(4);                                         // just below 2
        // The shifts can push the top bit out or down, so it is set again at the end.
        case 2: return (top | random_()) >> below(64) << below(64) | top; // trailing zeros
        // The product of two such significands has 65 or 66 bits with the lowest one set. At 65
        // bits that lowest bit is exactly half a unit.
        case 3: return (random_() | 1) << 31 | top; // 33 significant bits: exact halves
        case 4: return top | (std::uint64_t{1} << below(63));
        default: return top | random_();
        }
    }

    int exponent() {
        switch (below(8)) {
        // Stops at 0x7ffe, since 0x7fff is kept for infinities and NaNs.
        case 0: return static_cast<int>(below(0x7fff));          // anywhere
        case 1: return static_cast<int>(0x7ffe - below(80));     // near overflow
        case 2: return static_cast<int>(1 + below(80));          // near underflow
        case 3: return 0;                                        // denormal or zero
        default: return static_cast<int>(one - 70 + below(140)); // near 1
        }
    }

    R value() {
        // Zero, infinity and NaN get one draw in 64 each, so that pairs such as 0 / 0 or infinity
        // - infinity also turn up.
        const std::uint64_t r = below(64);
        const std::uint16_t sign = below(2) != 0 ? 0x8000 : 0;
        if (r == 0) return bits(0, sign);
        if (r == 1) return bits(top, sign | 0x7fff);
        if (r == 2) return Limits::quiet_NaN();
        const int e = exponent();
        std::uint64_t s = significand();
        // With exponent field 0 the top bit must be clear. Shifting by 1 to 63 puts it at bit 62
        // down to bit 0, so the result is a denormal and never zero.
        if (e == 0) s >>= 1 + below(63);
        return bits(s, sign | e);
    }

    // A partner close to x: the same exponent, or a few apart, or one unit away.
    R near(R x) {
        const int e = x.signAndExponent() & 0x7fff;
        const std::uint16_t sign = below(2) != 0 ? 0x8000 : 0;
        switch (below(4)) {
        // Adds 1, or subtracts 1 by unsigned wraparound, so that a sum or difference cancels
        // almost completely. The step can break the encoding, as top - 1 loses the top bit; the
        // tests skip such pairs.
        case 0: return bits(x.significand() + 1 - 2 * below(2), x.signAndExponent() ^ sign);
        case 1: {
            // Gaps of 0 to 69 places run past the 64-bit significand, so the smaller operand may
            // lie partly or wholly below the last place and count only for rounding.
            const int f = e - static_cast<int>(below(70));
            return f > 0 ? bits(significand(), sign | f) : value();
        }
        case 2: return bits(significand(), sign | e);
        default: return value();
        }
    }

    R partner(R x) { return below(2) != 0 ? near(x) : value(); }

  private:
    std::mt19937_64 random_;
};

#ifdef ANTENA_SOFT_REAL_PORTABLE
constexpr int pairs = 1 << 17; // the slow 128-bit division of compilers without __int128
#else
constexpr int pairs = 1 << 20;
#endif

// Gives both callables the same operands and compares the results with same(). Each call starts
// again from the same seed, so pair i is the same for every operator, and ten failures end the
// loop before the log floods.
template <typename Soft, typename Native>
void checkPairs(const char* name, Soft soft, Native hardware) {
    Operands draw(seed);
    int failures = 0;
    for (int i = 0; i < pairs && failures < 10; ++i) {
        const R a = draw.value();
        const R b = draw.partner(a);
        // Keep only well-formed encodings: an explicit bit that matches the exponent.
        const bool aOk = ((a.signAndExponent() & 0x7fff) == 0) == ((a.significand() & top) == 0);
        // A nonzero exponent with a clear top bit is an encoding the x87 rejects as invalid, so it
        // has no result to compare with.
        const bool bOk = ((b.signAndExponent() & 0x7fff) == 0) == ((b.significand() & top) == 0);
        if (!aOk || !bOk) continue;
        const R got = soft(a, b);
        const R want = R(hardware(native(a), native(b)));
        const auto result = same(got, want);
        if (!result) {
            ++failures;
            ADD_FAILURE() << name << " " << describe(a) << ", " << describe(b) << ": "
                          << result.message() << " (seed " << seed << ", pair " << i << ")";
        }
    }
}

// The signs are random, so both operators meet true additions as well as cancellations.
TEST(SoftRealAgainstX87, AddsAndSubtractsBitForBit) {
    checkPairs(
        "+", [](R a, R b) { return a + b; }, [](long double a, long double b) { return a + b; });
    checkPairs(
        "-", [](R a, R b) { return a - b; }, [](long double a, long double b) { return a - b; });
}

TEST(SoftRealAgainstX87, MultipliesBitForBit) {
    checkPairs(
        "*", [](R a, R b) { return a * b; }, [](long double a, long double b) { return a * b; });
}

TEST(SoftRealAgainstX87, DividesBitForBit) {
    checkPairs(
        "/", [](R a, R b) { return a / b; }, [](long double a, long double b) { return a / b; });
}

TEST(SoftRealAgainstX87, ComparesFloorsScalesAndRoundsToSingleBitForBit) {
    Operands draw(seed + 1);
    int failures = 0;
    for (int i = 0; i < pairs && failures < 10; ++i) {
        const R a = draw.value();
        const R b = draw.partner(a);
        if (((a.signAndExponent() & 0x7fff) == 0) != ((a.significand() & top) == 0)) continue;
        if (((b.signAndExponent() & 0x7fff) == 0) != ((b.significand() & top) == 0)) continue;
        const long double x = native(a);
        const long double y = native(b);
        const int n = static_cast<int>(draw.below(200)) - 100;
        // Two parts are guarded. std::ilogb gives special codes for zero, infinity and NaN, so
        // exponents are compared for finite nonzero values only. The cast to int64_t is undefined
        // from 2^63 up, so it runs only below that; the test is written as !(... < ...) so that a
        // NaN skips the cast too.
        const bool ok = (a == b) == (x == y) && (a < b) == (x < y) && (a <= b) == (x <= y) &&
                        (a > b) == (x > y) && same(a.floor(), R(std::floor(x))) &&
                        same(a.absolute(), R(std::fabs(x))) && same(-a, R(-x)) &&
                        same(a.scaled(n), R(std::scalbn(x, n))) &&
                        std::bit_cast<std::uint32_t>(static_cast<float>(a)) ==
                            std::bit_cast<std::uint32_t>(static_cast<float>(x)) &&
                        a.isNaN() == std::isnan(x) && a.isFinite() == std::isfinite(x) &&
                        a.negative() == std::signbit(x) &&
                        (!std::isfinite(x) || x == 0 || a.binaryExponent() == std::ilogb(x)) &&
                        (!(std::fabs(x) < 0x1p63L) ||
                         static_cast<std::int64_t>(a) == static_cast<std::int64_t>(x));
        if (!ok) {
            ++failures;
            ADD_FAILURE() << describe(a) << ", " << describe(b) << ", n " << n << " (seed "
                          << seed + 1 << ", pair " << i << ")";
        }
    }
}

// Results on both sides of the ends of the normal range, where each operation leaves its
// short way: operands of any exponent paired with one that puts the result there.
TEST(SoftRealAgainstX87, RoundsAtTheEdgesOfTheNormalRangeBitForBit) {
    Operands draw(seed + 3);
    int failures = 0;
    const int edges[] = {-2, -1, 0, 1, 2, 3, 0x7ffc, 0x7ffd, 0x7ffe, 0x7fff, 0x8000};
    auto exponentOf = [](R x) { return x.signAndExponent() & 0x7fff; };
    for (int i = 0; i < pairs / 4 && failures < 10; ++i) {
        const std::uint16_t signs = draw.below(2) != 0 ? 0x8000 : 0;
        const R a = bits(draw.significand(), signs | (1 + static_cast<int>(draw.below(0x7ffd))));
        const int edge = edges[draw.below(std::size(edges))];
        // a * b, a / b and a + b near the edge (b's exponent in range, or the pair skipped).
        const int forProduct = edge - exponentOf(a) + one;
        const int forQuotient = exponentOf(a) - edge + one;
        const int forSum = edge < 0x4000 ? 1 + static_cast<int>(draw.below(3))
                                         : 0x7ffe - static_cast<int>(draw.below(3));
        const std::uint16_t sign = draw.below(2) != 0 ? 0x8000 : 0;
        const struct {
            char op;
            int exponent;
        } tries[] = {{'*', forProduct}, {'/', forQuotient}, {'+', forSum}, {'-', forSum}};
        for (const auto& t : tries) {
            if (t.exponent < 1 || t.exponent > 0x7ffe) continue;
            const R b = bits(draw.significand(), sign | t.exponent);
            const R x = t.op == '+' || t.op == '-' ? bits(a.significand(), signs | forSum) : a;
            const long double nx = native(x);
            const long double nb = native(b);
            const R got = t.op == '*' ? x * b : t.op == '/' ? x / b : t.op == '+' ? x + b : x - b;
            const R want = R(t.op == '*'   ? nx * nb
                             : t.op == '/' ? nx / nb
                             : t.op == '+' ? nx + nb
                                           : nx - nb);
            const auto result = same(got, want);
            if (!result) {
                ++failures;
                ADD_FAILURE() << describe(x) << " " << t.op << " " << describe(b) << ": "
                              << result.message() << " (seed " << seed + 3 << ", pair " << i << ")";
            }
        }
    }
}

// The comparisons take the bits' order only for the encodings the arithmetic makes; a
// pseudo-denormal (the leading bit set with the exponent of the denormals) is worth the
// same as the normal number with its bits.
TEST(SoftRealAgainstX87, ComparesPseudoDenormalsByTheirValue) {
    const R pseudo[] = {bits(top, 0), bits(top | 5, 0x8000), bits(~std::uint64_t{0}, 0)};
    const R others[] = {
        Limits::min(), bits(top | 5, 0x8001), bits(~std::uint64_t{0}, 1), bits(~top, 0), R(0),
        R(1)};
    for (const R& p : pseudo) {
        for (const R& o : others) {
            const long double x = native(p);
            const long double y = native(o);
            EXPECT_EQ(p == o, x == y) << describe(p) << " == " << describe(o);
            EXPECT_EQ(o == p, y == x) << describe(o) << " == " << describe(p);
            EXPECT_EQ(p < o, x < y) << describe(p) << " < " << describe(o);
            EXPECT_EQ(o < p, y < x) << describe(o) << " < " << describe(p);
        }
    }
}

TEST(SoftRealAgainstX87, ConvertsIntegersFloatsAndDoublesExactly) {
    std::mt19937_64 random(seed + 2);
    for (int i = 0; i < pairs; ++i) {
        const std::uint64_t r = random();
        const auto f = std::bit_cast<float>(static_cast<std::uint32_t>(r));
        const auto d = std::bit_cast<double>(r);
        // The shift keeps the sign and spreads the integers over all lengths; unshifted, nearly
        // all would need 60 bits or more.
        const auto k = static_cast<std::int64_t>(r) >> (r % 64);
        // long double holds every float, double and 64-bit integer exactly, so widening adds no
        // rounding of its own and the bits must agree.
        const bool ok = same(R(f), R(static_cast<long double>(f))) &&
                        same(R(d), R(static_cast<long double>(d))) &&
                        same(R(k), R(static_cast<long double>(k))) &&
                        same(R(r >> (r % 61)), R(static_cast<long double>(r >> (r % 61))));
        if (!ok) {
            ADD_FAILURE() << "bits 0x" << std::hex << r << " (seed " << std::dec << seed + 2
                          << ", draw " << i << ")";
            break;
        }
    }
}
#endif

} // namespace
} // namespace antena
