// A working real in software: the 80-bit extended format (64-bit significand with an
// explicit leading bit, 15-bit exponent, sign) with every operation rounded once to nearest,
// ties to even, as the x87 unit does in its default precision. Built on integer arithmetic
// only, so it gives the same bits on every processor.
#pragma once

#include <compare>
#include <concepts>
#include <cstdint>
#include <limits>

namespace antena {

class SoftReal {
  public:
    constexpr SoftReal() = default;

    // Exact: every integer up to 64 bits, every float and double.
    template <std::integral T>
    SoftReal(T value) { // NOLINT(google-explicit-constructor): behaves like a built-in real
        if constexpr (std::is_signed_v<T>) {
            const auto wide = static_cast<std::int64_t>(value);
            *this = fromInteger(wide < 0, wide < 0 ? 0 - static_cast<std::uint64_t>(wide)
                                                   : static_cast<std::uint64_t>(wide));
        } else {
            *this = fromInteger(false, static_cast<std::uint64_t>(value));
        }
    }
    SoftReal(float value);  // NOLINT(google-explicit-constructor)
    SoftReal(double value); // NOLINT(google-explicit-constructor)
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
    explicit operator float() const;
    // No silent detour through a narrower or host format.
    explicit operator double() const = delete;
    explicit operator long double() const = delete;
    explicit operator bool() const = delete;

    friend SoftReal operator+(SoftReal a, SoftReal b) { return add(a, b, false); }
    friend SoftReal operator-(SoftReal a, SoftReal b) { return add(a, b, true); }
    friend SoftReal operator*(SoftReal a, SoftReal b) { return multiply(a, b); }
    friend SoftReal operator/(SoftReal a, SoftReal b) { return divide(a, b); }
    SoftReal operator-() const {
        return fromBits(significand_, static_cast<std::uint16_t>(signExponent_ ^ signMask));
    }
    SoftReal operator+() const { return *this; }
    SoftReal& operator+=(SoftReal b) { return *this = *this + b; }
    SoftReal& operator-=(SoftReal b) { return *this = *this - b; }
    SoftReal& operator*=(SoftReal b) { return *this = *this * b; }
    SoftReal& operator/=(SoftReal b) { return *this = *this / b; }

    // IEEE comparison: a NaN is unordered, -0 equals +0.
    friend bool operator==(SoftReal a, SoftReal b) { return std::is_eq(compare(a, b)); }
    friend std::partial_ordering operator<=>(SoftReal a, SoftReal b) { return compare(a, b); }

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
    static SoftReal fromBits(std::uint64_t significand, std::uint16_t signAndExponent) {
        SoftReal r;
        r.significand_ = significand;
        r.signExponent_ = signAndExponent;
        return r;
    }

    static constexpr std::uint16_t signMask = 0x8000;
    static constexpr std::uint16_t maxExponent = 0x7fff;
    static constexpr int exponentBias = 16383;

  private:
    static SoftReal fromInteger(bool negative, std::uint64_t magnitude);
    static SoftReal add(SoftReal a, SoftReal b, bool subtract);
    static SoftReal multiply(SoftReal a, SoftReal b);
    static SoftReal divide(SoftReal a, SoftReal b);
    static std::partial_ordering compare(SoftReal a, SoftReal b);

    int biasedExponent() const { return signExponent_ & maxExponent; }
    std::uint64_t fraction() const { return significand_ & ~(std::uint64_t{1} << 63); }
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
