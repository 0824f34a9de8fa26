// A working real in software: the 80-bit extended format (64-bit significand with an
// explicit leading bit, 15-bit exponent, sign) with every operation rounded once to nearest,
// ties to even, as the x87 unit does in its default precision. Built on integer arithmetic
// only, so it gives the same bits on every processor.
#pragma once

#include <bit>
#include <compare>
#include <concepts>
#include <cstdint>
#include <limits>

namespace antena {

// The 64-bit pieces of the operations' short way (below), with the processor's 128-bit
// integer where the compiler has one.
namespace soft_real_detail {

struct Halves {
    std::uint64_t high;
    std::uint64_t low;
};

struct Narrow {
    std::uint64_t quotient;
    std::uint64_t rest;
};

#if defined(__SIZEOF_INT128__) && !defined(ANTENA_SOFT_REAL_PORTABLE)
__extension__ typedef unsigned __int128 Wide128; // NOLINT(modernize-use-using)

constexpr Halves multiplyFull(std::uint64_t a, std::uint64_t b) {
    const Wide128 p = static_cast<Wide128>(a) * b;
    return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
}

// (high * 2^64 + low) / d for a d with its top bit set and high < d: a 64-bit quotient.
constexpr Narrow divideNarrow(std::uint64_t high, std::uint64_t low, std::uint64_t d) {
    const auto q = static_cast<std::uint64_t>(((static_cast<Wide128>(high) << 64) | low) / d);
    return {q, low - q * d};
}
#else
// Compilers without a 128-bit integer (and ANTENA_SOFT_REAL_PORTABLE, so that it is tested):
// in 32-bit digits.
constexpr Halves multiplyFull(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t a0 = a & 0xffffffff, a1 = a >> 32;
    const std::uint64_t b0 = b & 0xffffffff, b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t middle = (p00 >> 32) + (p01 & 0xffffffff) + (p10 & 0xffffffff);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xffffffff)};
}

// Long division by hand in two 32-bit digits, each guessed from the divisor's top digit and
// corrected at most twice.
constexpr Narrow divideNarrow(std::uint64_t high, std::uint64_t low, std::uint64_t d) {
    constexpr std::uint64_t base = std::uint64_t{1} << 32;
    const std::uint64_t d1 = d >> 32;
    const std::uint64_t d0 = d & (base - 1);
    auto digit = [d1, d0](std::uint64_t upper, std::uint64_t next) {
        std::uint64_t q = upper / d1;
        std::uint64_t r = upper - q * d1;
        while (q >= base || q * d0 > ((r << 32) | next)) {
            --q;
            r += d1;
            if (r >= base) break;
        }
        return q;
    };
    const std::uint64_t q1 = digit(high, low >> 32);
    const std::uint64_t partial = (high << 32) + (low >> 32) - q1 * d;
    const std::uint64_t q0 = digit(partial, low & (base - 1));
    return {(q1 << 32) | q0, (partial << 32) + (low & (base - 1)) - q0 * d};
}
#endif

} // namespace soft_real_detail

class SoftReal {
  public:
    constexpr SoftReal() = default;

    // Exact: every integer up to 64 bits, every float and double. Worked out at compile
    // time for constants, which the program's formulas are full of.
    template <std::integral T>
    constexpr SoftReal(T value) { // NOLINT(google-explicit-constructor): like a built-in real
        if constexpr (std::is_signed_v<T>) {
            const auto wide = static_cast<std::int64_t>(value);
            *this = fromInteger(wide < 0, wide < 0 ? 0 - static_cast<std::uint64_t>(wide)
                                                   : static_cast<std::uint64_t>(wide));
        } else {
            *this = fromInteger(false, static_cast<std::uint64_t>(value));
        }
    }
    constexpr SoftReal(float value) { // NOLINT(google-explicit-constructor)
        const auto bits = std::bit_cast<std::uint32_t>(value);
        *this = fromBinary((bits >> 31) != 0, static_cast<int>((bits >> 23) & 0xff),
                           bits & 0x7fffff, 23, 0xff, 127);
    }
    constexpr SoftReal(double value) { // NOLINT(google-explicit-constructor)
        const auto bits = std::bit_cast<std::uint64_t>(value);
        *this = fromBinary((bits >> 63) != 0, static_cast<int>((bits >> 52) & 0x7ff),
                           bits & ((std::uint64_t{1} << 52) - 1), 52, 0x7ff, 1023);
    }
    // The host's long double, read from its bits: exact where it is the extended format or
    // double, rounded once (nearest, ties to even) where it is wider.
    SoftReal(long double value); // NOLINT(google-explicit-constructor)

    // Toward zero, as a built-in conversion; out-of-range values and NaN saturate.
    template <std::integral T>
    requires(!std::same_as<T, bool>) explicit operator T() const {
        const std::uint64_t magnitude = truncatedMagnitude();
        constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
        if (!negative()) return static_cast<T>(magnitude > most ? most : magnitude);
        if constexpr (std::is_unsigned_v<T>) {
            return 0;
        } else {
            if (magnitude > most) return std::numeric_limits<T>::min();
            return static_cast<T>(-static_cast<std::int64_t>(magnitude));
        }
    }
    // Rounded to nearest, ties to even; beyond the float range it is an infinity.
    explicit operator float() const {
        const int biased = biasedExponent();
        // Normal in both formats, as every stored result is: only the significand rounds.
        if (biased >= exponentBias - 126 && biased <= exponentBias + 127 &&
            (significand_ & topBit) != 0) {
            constexpr std::uint64_t half = std::uint64_t{1} << 39;
            std::uint64_t kept = significand_ >> 40;
            const std::uint64_t rest = significand_ & ((half << 1) - 1);
            kept += ((rest > half) | ((rest == half) & ((kept & 1) != 0))) ? 1 : 0;
            // The leading bit lands on the exponent: a carry to 2^24 moves it one up, into
            // the infinity from the top of the range.
            const auto exponent = static_cast<std::uint32_t>(biased - exponentBias + 126);
            return std::bit_cast<float>((negative() ? 0x80000000u : 0u) + (exponent << 23) +
                                        static_cast<std::uint32_t>(kept));
        }
        return roundedToFloat();
    }
    // No silent detour through a narrower or host format.
    explicit operator double() const = delete;
    explicit operator long double() const = delete;
    explicit operator bool() const = delete;

    // Inline the short way, where both operands and the result are normal numbers, as nearly
    // all of the program's are; out of line the general one (zeros, denormals, infinities,
    // NaNs, results beyond the normal range).
    friend SoftReal operator+(SoftReal a, SoftReal b) { return sum(a, b); }
    friend SoftReal operator-(SoftReal a, SoftReal b) { return sum(a, -b); }
    friend SoftReal operator*(SoftReal a, SoftReal b) {
        if (a.isNormal() && b.isNormal()) {
            // The product of the significands lies in [2^126, 2^128).
            const auto p = soft_real_detail::multiplyFull(a.significand_, b.significand_);
            // One place to the left when it stays below 2^127.
            const std::uint64_t left = 1 - (p.high >> 63);
            const int biased =
                a.biasedExponent() + b.biasedExponent() - exponentBias + 1 - static_cast<int>(left);
            const std::uint64_t kept = (p.high << left) | ((p.low >> 63) & left);
            const std::uint64_t fraction = p.low << left;
            if (biased >= 1)
                return roundNormal(a.negative() != b.negative(), biased, kept, fraction, false);
        }
        return multiply(a, b);
    }
    friend SoftReal operator/(SoftReal a, SoftReal b) {
        if (a.isNormal() && b.isNormal()) {
            // xs * 2^63 / ys, or xs * 2^64 / ys when xs < ys: a quotient in [2^63, 2^64).
            const std::uint64_t xs = a.significand_;
            const std::uint64_t ys = b.significand_;
            const int below = xs < ys ? 1 : 0;
            const int biased = a.biasedExponent() - b.biasedExponent() + exponentBias - below;
            if (biased >= 1) {
                const auto notBelow = static_cast<std::uint64_t>(1 - below);
                const auto q =
                    soft_real_detail::divideNarrow(xs >> notBelow, (xs << 63) & (0 - notBelow), ys);
                // The remainder against the rest of the divisor: below, at or above half a
                // unit (never exactly half, but that would round right too).
                const std::uint64_t other = ys - q.rest;
                const bool up = (q.rest > other) | ((q.rest == other) & ((q.quotient & 1) != 0));
                return packNormal(a.negative() != b.negative(), biased, q.quotient, up);
            }
        }
        return divide(a, b);
    }
    SoftReal operator-() const {
        return fromBits(significand_, static_cast<std::uint16_t>(signExponent_ ^ signMask));
    }
    SoftReal operator+() const { return *this; }
    SoftReal& operator+=(SoftReal b) { return *this = *this + b; }
    SoftReal& operator-=(SoftReal b) { return *this = *this - b; }
    SoftReal& operator*=(SoftReal b) { return *this = *this * b; }
    SoftReal& operator/=(SoftReal b) { return *this = *this / b; }

    // IEEE comparison: a NaN is unordered, -0 equals +0. Inline for the encodings the
    // arithmetic makes, where the order of the bits is the order of the values.
    friend bool operator==(SoftReal a, SoftReal b) {
        if (!a.canonical() || !b.canonical()) return std::is_eq(compare(a, b));
        if (a.isZero()) return b.isZero();
        return a.significand_ == b.significand_ && a.signExponent_ == b.signExponent_ && !a.isNaN();
    }
    friend std::partial_ordering operator<=>(SoftReal a, SoftReal b) {
        if (!a.canonical() || !b.canonical()) return compare(a, b);
        if (a.isNaN() || b.isNaN()) return std::partial_ordering::unordered;
        if (a.isZero() && b.isZero()) return std::partial_ordering::equivalent;
        if (a.negative() != b.negative())
            return a.negative() ? std::partial_ordering::less : std::partial_ordering::greater;
        // One sign: exponent, then significand, of the magnitudes; reversed when negative.
        const SoftReal& first = a.negative() ? b : a;
        const SoftReal& second = a.negative() ? a : b;
        std::strong_ordering m = first.biasedExponent() <=> second.biasedExponent();
        if (std::is_eq(m)) m = first.significand_ <=> second.significand_;
        return m;
    }

    bool isNaN() const { return biasedExponent() == maxExponent && fraction() != 0; }
    bool isFinite() const { return biasedExponent() != maxExponent; }
    bool negative() const { return (signExponent_ & signMask) != 0; }
    SoftReal absolute() const { return fromBits(significand_, signExponent_ & maxExponent); }
    // The largest whole number not above the value.
    SoftReal floor() const;
    // e with |x| = s * 2^e, 1 <= s < 2, for a finite non-zero value.
    int binaryExponent() const;
    // x * 2^n, rounded only when the result falls below the normal range.
    SoftReal scaled(int n) const;

    // The encoding, as the x87 unit stores it in memory.
    std::uint64_t significand() const { return significand_; }
    std::uint16_t signAndExponent() const { return signExponent_; }
    static constexpr SoftReal fromBits(std::uint64_t significand, std::uint16_t signAndExponent) {
        SoftReal r;
        r.significand_ = significand;
        r.signExponent_ = signAndExponent;
        return r;
    }

    static constexpr std::uint16_t signMask = 0x8000;
    static constexpr std::uint16_t maxExponent = 0x7fff;
    static constexpr int exponentBias = 16383;

  private:
    static constexpr std::uint64_t topBit = std::uint64_t{1} << 63;

    static constexpr SoftReal signedZero(bool negative) {
        return fromBits(0, negative ? signMask : 0);
    }
    static constexpr SoftReal fromInteger(bool negative, std::uint64_t magnitude) {
        if (magnitude == 0) return signedZero(false);
        const int shift = std::countl_zero(magnitude);
        return fromBits(
            magnitude << shift,
            static_cast<std::uint16_t>((negative ? signMask : 0) | (exponentBias + 63 - shift)));
    }
    // An IEEE binary interchange format of up to 63 stored fraction bits: every one of its
    // values, denormal ones too, is a normal extended value.
    static constexpr SoftReal fromBinary(bool negative, int biased, std::uint64_t fraction,
                                         int fractionBits, int maxBiased, int bias) {
        const std::uint16_t sign = negative ? signMask : 0;
        if (biased == maxBiased) {
            if (fraction == 0)
                return fromBits(topBit, static_cast<std::uint16_t>(sign | maxExponent));
            return fromBits(topBit | (std::uint64_t{1} << 62) | (fraction << (63 - fractionBits)),
                            static_cast<std::uint16_t>(sign | maxExponent));
        }
        if (biased == 0) {
            if (fraction == 0) return signedZero(negative);
            const int shift = std::countl_zero(fraction);
            return fromBits(fraction << shift,
                            static_cast<std::uint16_t>(
                                sign | (1 - bias - fractionBits - shift + exponentBias + 63)));
        }
        return fromBits((fraction | (std::uint64_t{1} << fractionBits)) << (63 - fractionBits),
                        static_cast<std::uint16_t>(sign | (biased - bias + exponentBias)));
    }
    static SoftReal sum(SoftReal a, SoftReal b) {
        if (a.isNormal() && b.isNormal()) {
            // x the larger in magnitude; y's bits aligned to x's in high and low.
            const bool bLarger =
                b.biasedExponent() > a.biasedExponent() ||
                (b.biasedExponent() == a.biasedExponent() && b.significand_ > a.significand_);
            const SoftReal x = bLarger ? b : a;
            const SoftReal y = bLarger ? a : b;
            const int distance = x.biasedExponent() - y.biasedExponent();
            const int biased = x.biasedExponent();
            const std::uint64_t xs = x.significand_;
            const std::uint64_t ys = y.significand_;
            const std::uint64_t high = distance == 0 ? ys : distance >= 64 ? 0 : ys >> distance;
            const std::uint64_t low = distance == 0    ? 0
                                      : distance <= 64 ? ys << (64 - distance)
                                                       : 0;
            if (x.negative() == y.negative()) {
                // Beyond 64 places y is below half a unit of x: the sum rounds to x.
                if (distance > 64) return x;
                const std::uint64_t total = xs + high;
                // A carry goes one place to the right, the bit shifted out kept as sticky.
                const std::uint64_t carry = total < xs ? 1 : 0;
                return roundNormal(x.negative(), biased + static_cast<int>(carry),
                                   (total >> carry) | (carry << 63),
                                   (low >> carry) | ((total & carry) << 63), (low & carry) != 0);
            }
            if (distance <= 64) {
                // x - y, exact in 128 bits, then brought back to a leading one.
                const std::uint64_t restLow = 0 - low;
                const std::uint64_t restHigh = xs - high - (low != 0 ? 1 : 0);
                if (restHigh == 0 && restLow == 0) return signedZero(false);
                const int shift =
                    restHigh != 0 ? std::countl_zero(restHigh) : 64 + std::countl_zero(restLow);
                if (biased - shift >= 1) {
                    if (shift >= 64)
                        return roundNormal(x.negative(), biased - shift, restLow << (shift - 64), 0,
                                           false);
                    return roundNormal(x.negative(), biased - shift,
                                       (restHigh << shift) | (restLow >> 1 >> (63 - shift)),
                                       restLow << shift, false);
                }
            }
        }
        return add(a, b);
    }
    // kept plus fraction / 2^64 of its last unit (a little more when sticky), rounded to
    // nearest, ties to even; biased is the exponent of kept, at least 1. A carry out of the
    // significand moves the exponent up, into the infinity at the top. No branch depends on
    // the digits here or in the short ways: no predictor could guess them.
    static SoftReal roundNormal(bool negative, int biased, std::uint64_t kept,
                                std::uint64_t fraction, bool sticky) {
        const bool up = (fraction > topBit) | ((fraction == topBit) & (sticky | ((kept & 1) != 0)));
        return packNormal(negative, biased, kept, up);
    }
    // kept, one unit more when up, with biased as roundNormal takes it.
    static SoftReal packNormal(bool negative, int biased, std::uint64_t kept, bool up) {
        kept += up ? 1 : 0;
        if (kept == 0) { // carried out of the significand
            kept = topBit;
            ++biased;
        }
        const std::uint16_t sign = negative ? signMask : 0;
        if (biased >= maxExponent)
            return fromBits(topBit, static_cast<std::uint16_t>(sign | maxExponent));
        return fromBits(kept, static_cast<std::uint16_t>(sign | biased));
    }
    static SoftReal add(SoftReal a, SoftReal b);
    static SoftReal multiply(SoftReal a, SoftReal b);
    static SoftReal divide(SoftReal a, SoftReal b);
    static std::partial_ordering compare(SoftReal a, SoftReal b);

    float roundedToFloat() const;

    int biasedExponent() const { return signExponent_ & maxExponent; }
    std::uint64_t fraction() const { return significand_ & ~topBit; }
    bool isZero() const { return significand_ == 0 && biasedExponent() == 0; }
    bool isNormal() const {
        return biasedExponent() != 0 && biasedExponent() != maxExponent &&
               (significand_ & topBit) != 0;
    }
    // The explicit leading bit as the exponent says it must be: clear for zeros and
    // denormals, set for everything else. Unnormals, pseudo-denormals and pseudo-infinities
    // are not: the arithmetic never makes them, only fromBits can.
    bool canonical() const { return (biasedExponent() == 0) == ((significand_ & topBit) == 0); }
    std::uint64_t truncatedMagnitude() const;

    std::uint64_t significand_ = 0;
    std::uint16_t signExponent_ = 0;
};

} // namespace antena

// The standard's names. NOLINTBEGIN(readability-identifier-naming)
template <> class std::numeric_limits<antena::SoftReal> {
    using R = antena::SoftReal;

  public:
    static constexpr bool is_specialized = true;
    static constexpr bool is_signed = true;
    static constexpr bool is_integer = false;
    static constexpr bool is_exact = false;
    static constexpr bool has_infinity = true;
    static constexpr bool has_quiet_NaN = true;
    static constexpr int radix = 2;
    static constexpr int digits = 64;
    static constexpr int min_exponent = -16381;
    static constexpr int max_exponent = 16384;
    static R min() { return R::fromBits(std::uint64_t{1} << 63, 1); }
    static R max() { return R::fromBits(~std::uint64_t{0}, 0x7ffe); }
    static R lowest() { return -max(); }
    static R epsilon() { return R::fromBits(std::uint64_t{1} << 63, 16383 - 63); }
    static R infinity() { return R::fromBits(std::uint64_t{1} << 63, 0x7fff); }
    static R quiet_NaN() { return R::fromBits(std::uint64_t{3} << 62, 0x7fff); }
    static R denorm_min() { return R::fromBits(1, 0); }
};
// NOLINTEND(readability-identifier-naming)
