#include "console/soft_real.h"

#include <bit>
#include <cfloat>
#include <cstring>

namespace antena {

namespace {

#if defined(__SIZEOF_INT128__) && !defined(ANTENA_SOFT_REAL_PORTABLE)
__extension__ typedef unsigned __int128 Wide; // NOLINT(modernize-use-using)
#else
// A 128-bit unsigned integer from two 64-bit halves, for compilers without one of their own
// (ANTENA_SOFT_REAL_PORTABLE chooses it anyway, so that it is tested too). Only what the
// operations below need.
class Wide {
  public:
    constexpr Wide() = default;
    constexpr Wide(std::uint64_t low) : low_(low) {} // NOLINT(google-explicit-constructor)
    constexpr explicit operator std::uint64_t() const { return low_; }

    friend constexpr Wide operator<<(Wide a, int n) {
        if (n == 0) return a;
        if (n >= 64) return {a.low_ << (n - 64), 0};
        return {(a.high_ << n) | (a.low_ >> (64 - n)), a.low_ << n};
    }
    friend constexpr Wide operator>>(Wide a, int n) {
        if (n == 0) return a;
        if (n >= 64) return {0, a.high_ >> (n - 64)};
        return {a.high_ >> n, (a.low_ >> n) | (a.high_ << (64 - n))};
    }
    friend constexpr Wide operator+(Wide a, Wide b) {
        const std::uint64_t low = a.low_ + b.low_;
        return {a.high_ + b.high_ + (low < a.low_ ? 1 : 0), low};
    }
    friend constexpr Wide operator-(Wide a, Wide b) {
        return {a.high_ - b.high_ - (a.low_ < b.low_ ? 1 : 0), a.low_ - b.low_};
    }
    friend constexpr Wide operator&(Wide a, Wide b) { return {a.high_ & b.high_, a.low_ & b.low_}; }
    friend constexpr Wide operator|(Wide a, Wide b) { return {a.high_ | b.high_, a.low_ | b.low_}; }
    Wide& operator+=(Wide b) { return *this = *this + b; }
    friend constexpr bool operator==(Wide a, Wide b) = default;
    friend constexpr std::strong_ordering operator<=>(Wide a, Wide b) {
        if (a.high_ != b.high_) return a.high_ <=> b.high_;
        return a.low_ <=> b.low_;
    }
    // The full product of the low halves: all that is ever multiplied here.
    friend constexpr Wide operator*(Wide a, Wide b) {
        const std::uint64_t a0 = a.low_ & 0xffffffff, a1 = a.low_ >> 32;
        const std::uint64_t b0 = b.low_ & 0xffffffff, b1 = b.low_ >> 32;
        const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
        const std::uint64_t middle = (p00 >> 32) + (p01 & 0xffffffff) + (p10 & 0xffffffff);
        return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32),
                (middle << 32) | (p00 & 0xffffffff)};
    }

  private:
    constexpr Wide(std::uint64_t high, std::uint64_t low) : low_(low), high_(high) {}

    // Low half first, as a little-endian processor stores a 128-bit number.
    std::uint64_t low_ = 0;
    std::uint64_t high_ = 0;
};

struct WideDivision {
    Wide quotient;
    Wide rest;
};

// Bit by bit: slow, and only for compilers without a 128-bit type of their own.
constexpr WideDivision divideWide(Wide a, Wide b) {
    WideDivision d;
    for (int i = 127; i >= 0; --i) {
        d.rest = (d.rest << 1) | ((a >> i) & Wide{1});
        if (d.rest >= b) {
            d.rest = d.rest - b;
            d.quotient = d.quotient | (Wide{1} << i);
        }
    }
    return d;
}

#endif

struct QuotientAndRest {
    Wide quotient;
    Wide rest;
};

QuotientAndRest divideWithRest(Wide a, Wide b) {
#if defined(__SIZEOF_INT128__) && !defined(ANTENA_SOFT_REAL_PORTABLE)
    return {a / b, a % b};
#else
    const WideDivision d = divideWide(a, b);
    return {d.quotient, d.rest};
#endif
}

// The format stores its leading bit explicitly, so normal numbers, infinities and NaNs built here
// all carry this bit.
constexpr std::uint64_t topBit = std::uint64_t{1} << 63;
// Exponent (of the last significand bit) of the smallest denormal: 2^-16445.
constexpr int denormalExponent = 1 - SoftReal::exponentBias - 63;

// Gives 0 for zero, since countl_zero of a zero 64-bit half is 64.
int bitLength(Wide w) {
    const auto high = static_cast<std::uint64_t>(w >> 64);
    if (high != 0) return 128 - std::countl_zero(high);
    return 64 - std::countl_zero(static_cast<std::uint64_t>(w));
}

// A finite value as sign, significand and the exponent of its last bit; the significand has
// its top bit set unless the value is zero.
struct Unpacked {
    bool negative;
    int exponent;
    std::uint64_t significand;
};

// The value equals significand * 2^exponent, so 1.0 (significand 2^63, biased exponent 16383)
// unpacks to exponent -63. Infinities and NaNs are not recognised here; callers must test for them
// before relying on the exponent.
Unpacked unpack(SoftReal x) {
    const bool negative = x.negative();
    const int biased = x.signAndExponent() & SoftReal::maxExponent;
    std::uint64_t s = x.significand();
    // Zero gets an arbitrary exponent of 0, so callers must test the significand before comparing
    // exponents.
    if (s == 0) return {negative, 0, 0};
    if (biased == 0) { // denormal
        const int shift = std::countl_zero(s);
        // The smallest denormal, significand 1, is shifted by 63 and gets exponent -16508, below
        // anything the format can store; roundAndPack brings it back into range.
        return {negative, denormalExponent - shift, s << shift};
    }
    // An unnormal (top bit clear with a non-zero exponent) is never made here; normalise it.
    const int shift = std::countl_zero(s);
    return {negative, biased - SoftReal::exponentBias - 63 - shift, s << shift};
}

SoftReal signedZero(bool negative) {
    return SoftReal::fromBits(0, negative ? SoftReal::signMask : 0);
}

SoftReal signedInfinity(bool negative) {
    return SoftReal::fromBits(
        topBit,
        static_cast<std::uint16_t>(SoftReal::maxExponent | (negative ? SoftReal::signMask : 0)));
}

// What the x87 unit gives for an invalid operation: the negative quiet NaN "indefinite".
SoftReal indefinite() {
    return SoftReal::fromBits(
        std::uint64_t{3} << 62,
        static_cast<std::uint16_t>(SoftReal::maxExponent | SoftReal::signMask));
}

// Sets the top two significand bits and keeps the sign and the remaining payload, so a NaN operand
// stays recognisable in the result.
SoftReal quieted(SoftReal nan) {
    return SoftReal::fromBits(nan.significand() | (std::uint64_t{3} << 62), nan.signAndExponent());
}

// (w + a bit below it, when sticky) * 2^exponent, rounded once to nearest, ties to even, into
// the extended format: denormal below the normal range, an infinity above it.
SoftReal roundAndPack(bool negative, int exponent, Wide w, bool sticky) {
    if (w == 0) return signedZero(negative);
    int last = exponent + bitLength(w) - 64; // exponent of the kept last bit
    if (last < denormalExponent) last = denormalExponent;
    const int shift = last - exponent;
    std::uint64_t kept;
    if (shift <= 0) {
        // w has at most 64 bits here, so nothing is lost (and sticky never comes with it).
        kept = static_cast<std::uint64_t>(w) << (-shift % 64);
    } else {
        Wide rest;
        Wide half;
        if (shift >= 128) {
            kept = 0;
            rest = w;
            half = shift == 128 ? Wide{1} << 127 : 0;
            if (shift > 128) sticky = true; // all of w lies below the half
        } else {
            kept = static_cast<std::uint64_t>(w >> shift);
            rest = w & ((Wide{1} << shift) - 1);
            half = Wide{1} << (shift - 1);
        }
        bool up;
        if (half == 0) {
            up = false;
        } else if (rest != half) {
            up = rest > half;
        } else {
            up = sticky || (kept & 1) != 0;
        }
        if (up) {
            ++kept;
            if (kept == 0) { // carried out of the significand
                kept = topBit;
                ++last;
            }
        }
    }
    if (kept == 0) return signedZero(negative);
    const std::uint16_t sign = negative ? SoftReal::signMask : 0;
    if ((kept & topBit) == 0) return SoftReal::fromBits(kept, sign); // denormal
    const int biased = last + 63 + SoftReal::exponentBias;
    if (biased >= SoftReal::maxExponent) return signedInfinity(negative);
    return SoftReal::fromBits(kept, static_cast<std::uint16_t>(sign | biased));
}

// A left-aligned significand needs no shift, so this is exact unless the exponent falls below
// denormalExponent; too large an exponent becomes an infinity.
SoftReal pack(const Unpacked& u) {
    return roundAndPack(u.negative, u.exponent, u.significand, false);
}

} // namespace

SoftReal::SoftReal(long double value) {
#if LDBL_MANT_DIG == 64
    std::uint64_t significand;
    std::uint16_t signExponent;
    unsigned char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    std::memcpy(&significand, bytes, sizeof significand);
    std::memcpy(&signExponent, bytes + sizeof significand, sizeof signExponent);
    *this = fromBits(significand, signExponent);
#elif LDBL_MANT_DIG == 53
    *this = SoftReal(static_cast<double>(value));
#elif LDBL_MANT_DIG == 113
    static_assert(std::endian::native == std::endian::little);
    std::uint64_t halves[2]; // low, high
    static_assert(sizeof halves == sizeof value);
    std::memcpy(halves, &value, sizeof value);
    const bool negative = (halves[1] >> 63) != 0;
    const auto biased = static_cast<int>((halves[1] >> 48) & 0x7fff);
    const std::uint64_t fractionHigh = halves[1] & ((std::uint64_t{1} << 48) - 1);
    const Wide fraction = (Wide{fractionHigh} << 64) | Wide{halves[0]}; // 112 bits
    if (biased == 0x7fff) {
        if (fractionHigh == 0 && halves[0] == 0) {
            *this = signedInfinity(negative);
        } else {
            *this = fromBits(topBit | (std::uint64_t{1} << 62) | (fractionHigh << 15) |
                                 (halves[0] >> 49),
                             static_cast<std::uint16_t>(maxExponent | (negative ? signMask : 0)));
        }
    } else if (biased == 0) {
        *this = roundAndPack(negative, 1 - 16383 - 112, fraction, false);
    } else {
        *this = roundAndPack(negative, biased - 16383 - 112, fraction | (Wide{1} << 112), false);
    }
#elif LDBL_MANT_DIG == 106
    // A pair of doubles whose exact sum is the value: one rounding of that sum.
    double parts[2];
    static_assert(sizeof parts == sizeof value);
    std::memcpy(parts, &value, sizeof value);
    *this = SoftReal(parts[0]) + SoftReal(parts[1]);
#else
#error "unknown long double format"
#endif
}

float SoftReal::roundedToFloat() const {
    if (isNaN()) {
        const auto payload = static_cast<std::uint32_t>((significand_ >> 40) & 0x7fffff);
        return std::bit_cast<float>((negative() ? 0x80000000u : 0u) | 0x7fc00000u | payload);
    }
    const std::uint32_t sign = negative() ? 0x80000000u : 0u;
    if (!isFinite()) return std::bit_cast<float>(sign | 0x7f800000u);
    const Unpacked u = unpack(*this);
    if (u.significand == 0) return std::bit_cast<float>(sign);
    // Round the 64-bit significand to 24 bits; denormal floats keep their last bit at 2^-149.
    int last = u.exponent + 40;
    if (last < -149) last = -149;
    const int shift = last - u.exponent; // at least 40
    std::uint64_t kept = 0;
    bool up = false;
    if (shift < 64) {
        kept = u.significand >> shift;
        const std::uint64_t rest = u.significand & ((std::uint64_t{1} << shift) - 1);
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        up = rest > half || (rest == half && (kept & 1) != 0);
    } else if (shift == 64) {
        up = u.significand > topBit; // the significand is the rest; a tie rounds to even 0
    }
    if (up) ++kept;
    if (kept == (std::uint64_t{1} << 24)) {
        kept >>= 1;
        ++last;
    }
    if (kept < (std::uint64_t{1} << 23)) // denormal or zero
        return std::bit_cast<float>(sign | static_cast<std::uint32_t>(kept));
    const int biased = last + 150;
    if (biased >= 0xff) return std::bit_cast<float>(sign | 0x7f800000u);
    return std::bit_cast<float>(sign | (static_cast<std::uint32_t>(biased) << 23) |
                                static_cast<std::uint32_t>(kept & 0x7fffff));
}

// Saturates instead of failing; the conversion operator in the header then clamps the magnitude to
// the target type.
std::uint64_t SoftReal::truncatedMagnitude() const {
    if (isNaN()) return 0;
    if (!isFinite()) return ~std::uint64_t{0};
    const Unpacked u = unpack(*this);
    // At exponent -64 or less the value is below 1. Above 0 it is at least 2^64, because the top
    // bit is set. In between the shift is 0 to 63: 2.5 has exponent -62, and shifting right by 62
    // leaves 2.
    if (u.significand == 0 || u.exponent <= -64) return 0;
    if (u.exponent > 0) return ~std::uint64_t{0};
    return u.significand >> -u.exponent;
}

SoftReal SoftReal::add(SoftReal a, SoftReal b) {
    if (a.isNaN()) return quieted(a);
    if (b.isNaN()) return quieted(b);
    if (!a.isFinite()) {
        if (!b.isFinite() && a.negative() != b.negative()) return indefinite();
        return a;
    }
    if (!b.isFinite()) return b;
    Unpacked x = unpack(a);
    Unpacked y = unpack(b);
    if (y.significand == 0) {
        if (x.significand == 0) return signedZero(x.negative && y.negative);
        return a;
    }
    if (x.significand == 0) return b;
    // x is the larger in magnitude.
    if (y.exponent > x.exponent || (y.exponent == x.exponent && y.significand > x.significand)) {
        const Unpacked t = x;
        x = y;
        y = t;
    }
    // 62 spare bits below the significands; what falls below them is kept as one sticky bit.
    const Wide wx = Wide{x.significand} << 62;
    Wide wy = Wide{y.significand} << 62;
    const int distance = x.exponent - y.exponent;
    if (distance >= 126) {
        wy = 1;
    } else if (distance > 0) {
        const Wide shifted = wy >> distance;
        wy = shifted | ((shifted << distance) != wy ? 1 : 0);
    }
    if (x.negative == y.negative) return roundAndPack(x.negative, x.exponent - 62, wx + wy, false);
    const Wide difference = wx - wy;
    if (difference == 0) return signedZero(false);
    return roundAndPack(x.negative, x.exponent - 62, difference, false);
}

SoftReal SoftReal::multiply(SoftReal a, SoftReal b) {
    if (a.isNaN()) return quieted(a);
    if (b.isNaN()) return quieted(b);
    const bool negative = a.negative() != b.negative();
    const Unpacked x = unpack(a);
    const Unpacked y = unpack(b);
    if (!a.isFinite() || !b.isFinite()) {
        // Infinity times zero is invalid. Only the significand of a finite operand is looked at,
        // as unpack does not treat infinities specially.
        if ((a.isFinite() && x.significand == 0) || (b.isFinite() && y.significand == 0))
            return indefinite();
        return signedInfinity(negative);
    }
    if (x.significand == 0 || y.significand == 0) return signedZero(negative);
    // The product of two 64-bit significands fits 128 bits exactly, so there is nothing to record
    // as sticky.
    return roundAndPack(negative, x.exponent + y.exponent, Wide{x.significand} * y.significand,
                        false);
}

SoftReal SoftReal::divide(SoftReal a, SoftReal b) {
    if (a.isNaN()) return quieted(a);
    if (b.isNaN()) return quieted(b);
    const bool negative = a.negative() != b.negative();
    if (!a.isFinite()) {
        if (!b.isFinite()) return indefinite();
        return signedInfinity(negative);
    }
    if (!b.isFinite()) return signedZero(negative);
    const Unpacked x = unpack(a);
    const Unpacked y = unpack(b);
    if (y.significand == 0) {
        if (x.significand == 0) return indefinite();
        return signedInfinity(negative);
    }
    if (x.significand == 0) return signedZero(negative);
    // Two steps of 128-by-64-bit division: at least 126 quotient bits and the remainder.
    const Wide numerator = Wide{x.significand} << 63;
    const QuotientAndRest first = divideWithRest(numerator, y.significand);
    const QuotientAndRest second = divideWithRest(first.rest << 64, y.significand);
    return roundAndPack(negative, x.exponent - y.exponent - 63 - 64,
                        (first.quotient << 64) | second.quotient, second.rest != 0);
}

std::partial_ordering SoftReal::compare(SoftReal a, SoftReal b) {
    if (a.isNaN() || b.isNaN()) return std::partial_ordering::unordered;
    const Unpacked x = a.isFinite() ? unpack(a) : Unpacked{a.negative(), 1 << 20, topBit};
    const Unpacked y = b.isFinite() ? unpack(b) : Unpacked{b.negative(), 1 << 20, topBit};
    if (x.significand == 0 && y.significand == 0) return std::partial_ordering::equivalent;
    // The signs first (zero between them), then the magnitudes.
    const int sx = x.significand == 0 ? 0 : (x.negative ? -1 : 1);
    const int sy = y.significand == 0 ? 0 : (y.negative ? -1 : 1);
    if (sx != sy) return sx < sy ? std::partial_ordering::less : std::partial_ordering::greater;
    // Both of one sign: the larger magnitude is the greater when positive, the smaller when
    // negative.
    const Unpacked& first = sx > 0 ? x : y;
    const Unpacked& second = sx > 0 ? y : x;
    std::strong_ordering m = first.exponent <=> second.exponent;
    if (std::is_eq(m)) m = first.significand <=> second.significand;
    if (std::is_lt(m)) return std::partial_ordering::less;
    if (std::is_gt(m)) return std::partial_ordering::greater;
    return std::partial_ordering::equivalent;
}

SoftReal SoftReal::floor() const {
    if (!isFinite()) return isNaN() ? quieted(*this) : *this;
    Unpacked u = unpack(*this);
    // With no bits below the binary point the value is already whole; -0 is returned unchanged.
    if (u.significand == 0 || u.exponent >= 0) return *this;
    // The magnitude is below 1 here, and handling it now keeps the shifts below within 1 to 63.
    if (u.exponent <= -64) return u.negative ? SoftReal(-1) : signedZero(false);
    const int fractionBits = -u.exponent;
    const std::uint64_t mask = (std::uint64_t{1} << fractionBits) - 1;
    const bool hadFraction = (u.significand & mask) != 0;
    Wide whole = Wide{u.significand & ~mask};
    // Going down means a larger magnitude for a negative value: -2.5 loses its half to become -2,
    // then one unit is added to give -3. The sum can reach 2^64, which is why whole is wider than
    // the significand.
    if (u.negative && hadFraction) whole += Wide{1} << fractionBits;
    return roundAndPack(u.negative, u.exponent, whole, false);
}

int SoftReal::binaryExponent() const {
    // The exponent belongs to the last bit, and adding 63 moves it to the leading one: 1.0 gives
    // -63 + 63 = 0.
    const Unpacked u = unpack(*this);
    return u.exponent + 63;
}

SoftReal SoftReal::scaled(int n) const {
    if (!isFinite()) return *this;
    Unpacked u = unpack(*this);
    if (u.significand == 0) return *this;
    // Beyond these the result is an infinity or zero anyway; keep the sum from overflowing.
    if (n > 40000) n = 40000;
    if (n < -40000) n = -40000;
    // Finite exponents run from -16508 to 16320, so a shift of 40000 either way carries even the
    // farthest one out of range.
    u.exponent += n;
    return pack(u);
}

} // namespace antena
