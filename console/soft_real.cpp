/*
 * Performs extended-format arithmetic, comparison and conversion purely on integers. The
 * arithmetic operators deal with NaNs, infinities and zeros first, then use unpack to split each
 * finite operand into a sign, a left-aligned significand and the exponent of its last bit. They
 * form the result in a 128-bit integer, folding whatever does not fit into a sticky bit, and hand
 * it to roundAndPack. Each operation must reach that function only once, because a second rounding
 * could change the last bit. Conversions from integers and from narrower or wider reals end in the
 * same function.
 */
#include "console/soft_real.h"

#include <bit>
#include <cfloat>
#include <cstring>

namespace antena {

namespace {

#ifdef __SIZEOF_INT128__
__extension__ typedef unsigned __int128 Wide; // NOLINT(modernize-use-using)
#else
#error "the software working real needs a 128-bit unsigned integer type"
#endif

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
    // Aligns the leading bit of w with bit 63. For w = 3 and exponent 0 the length is 2, so last
    // is -62, kept becomes 3 << 62 and the biased exponent 16384, which encodes 1.5 * 2^1.
    int last = exponent + bitLength(w) - 64; // exponent of the kept last bit
    // Raising last before rounding makes a denormal result round directly at its own last bit,
    // instead of first to 64 bits and then again.
    if (last < denormalExponent) last = denormalExponent;
    const int shift = last - exponent;
    std::uint64_t kept;
    if (shift <= 0) {
        kept = static_cast<std::uint64_t>(w << -shift); // exact; sticky never comes with it
    } else {
        Wide rest;
        Wide half;
        // Shifting a 128-bit integer by 128 or more is undefined, so these distances are handled
        // apart. Beyond 128 even half a unit exceeds w; half = 0 marks that case, and the result
        // rounds down to zero.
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
            // The sticky part is smaller than one unit of rest, so it matters only when rest is
            // exactly half.
            up = rest > half;
        } else {
            // With sticky set the true value lies just above the tie and must go up; a real tie
            // goes to the even neighbour.
            up = sticky || (kept & 1) != 0;
        }
        if (up) {
            ++kept;
            // Adding one to 2^64 - 1 wraps to 0; the value 2^64 is stored as topBit with the
            // exponent one higher.
            if (kept == 0) { // carried out of the significand
                kept = topBit;
                ++last;
            }
        }
    }
    if (kept == 0) return signedZero(negative);
    const std::uint16_t sign = negative ? SoftReal::signMask : 0;
    // The top bit can be clear only when last was held at denormalExponent, which matches the
    // stored exponent 0. A denormal that rounds up to topBit passes this test and gets biased
    // exponent -16445 + 63 + 16383 = 1, the smallest normal number.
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

// Reads an IEEE binary interchange format of up to 64 stored fraction bits.
SoftReal fromBinary(bool negative, int biased, std::uint64_t fraction, int fractionBits,
                    int maxBiased, int bias) {
    if (biased == maxBiased) {
        if (fraction == 0) return signedInfinity(negative);
        // The fraction is moved up so that its highest bit lands on bit 62: a float's 23 bits move
        // by 40. Bit 62 is also set, so a signalling NaN becomes quiet.
        return SoftReal::fromBits(topBit | (std::uint64_t{1} << 62) |
                                      (fraction << (63 - fractionBits)),
                                  static_cast<std::uint16_t>(SoftReal::maxExponent |
                                                             (negative ? SoftReal::signMask : 0)));
    }
    // Denormals have no implied leading bit and share the exponent of biased value 1; a float's
    // last bit is then 1 - 127 - 23 = -149.
    if (biased == 0) return roundAndPack(negative, 1 - bias - fractionBits, fraction, false);
    return roundAndPack(negative, biased - bias - fractionBits,
                        fraction | (std::uint64_t{1} << fractionBits), false);
}

} // namespace

// At most 64 bits with exponent 0 always fit the significand, so no rounding takes place.
SoftReal SoftReal::fromInteger(bool negative, std::uint64_t magnitude) {
    return roundAndPack(negative, 0, magnitude, false);
}

SoftReal::SoftReal(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    *this = fromBinary((bits >> 31) != 0, static_cast<int>((bits >> 23) & 0xff), bits & 0x7fffff,
                       23, 0xff, 127);
}

SoftReal::SoftReal(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    *this = fromBinary((bits >> 63) != 0, static_cast<int>((bits >> 52) & 0x7ff),
                       bits & ((std::uint64_t{1} << 52) - 1), 52, 0x7ff, 1023);
}

SoftReal::SoftReal(long double value) {
#if LDBL_MANT_DIG == 64
    std::uint64_t significand;
    std::uint16_t signExponent;
    // The object may be padded beyond the format's ten bytes; only the first ten, significand and
    // then sign with exponent, are used.
    unsigned char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    std::memcpy(&significand, bytes, sizeof significand);
    std::memcpy(&signExponent, bytes + sizeof significand, sizeof signExponent);
    *this = fromBits(significand, signExponent);
#elif LDBL_MANT_DIG == 53
    *this = SoftReal(static_cast<double>(value));
#elif LDBL_MANT_DIG == 113
    static_assert(std::endian::native == std::endian::little);
    Wide bits;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof value);
    const bool negative = (bits >> 127) != 0;
    const int biased = static_cast<int>((bits >> 112) & 0x7fff);
    // This format has the same exponent bias as the extended one but 112 fraction bits instead of
    // 63. A NaN simply loses the lowest 49 of them, while finite values are rounded by
    // roundAndPack.
    const Wide fraction = bits & ((Wide{1} << 112) - 1);
    if (biased == 0x7fff) {
        if (fraction == 0) {
            *this = signedInfinity(negative);
        } else {
            *this = fromBits(topBit | (std::uint64_t{1} << 62) |
                                 static_cast<std::uint64_t>(fraction >> 49),
                             static_cast<std::uint16_t>(maxExponent | (negative ? signMask : 0)));
        }
    } else if (biased == 0) {
        *this = roundAndPack(negative, 1 - 16383 - 112, fraction, false);
    } else {
        *this = roundAndPack(negative, biased - 16383 - 112, fraction | (Wide{1} << 112), false);
    }
#else
#error "unknown long double format"
#endif
}

SoftReal::operator float() const {
    if (isNaN()) {
        // Takes fraction bits 62 to 40, the reverse of the shift made when a float NaN is read in.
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
    // For shifts above 64 both defaults stand: the value is below half of the smallest denormal
    // float and becomes a signed zero.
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
    // Rounding up 2^24 - 1 gives 25 bits, so the significand is halved and the exponent raised.
    if (kept == (std::uint64_t{1} << 24)) {
        kept >>= 1;
        ++last;
    }
    // Below 2^23 last is -149, and kept itself is the fraction field with exponent 0. A denormal
    // that rounds up to exactly 2^23 goes on and gets biased exponent -149 + 150 = 1.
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

SoftReal SoftReal::add(SoftReal a, SoftReal b, bool subtract) {
    // Subtraction is addition with the sign of b flipped, so all the cases below serve both.
    if (subtract) b = -b;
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
        // A sum of zeros is negative only when both are negative.
        if (x.significand == 0) return signedZero(x.negative && y.negative);
        return a;
    }
    if (x.significand == 0) return b;
    // x is the larger in magnitude.
    if (y.exponent > x.exponent || (y.exponent == x.exponent && y.significand > x.significand)) {
        // The swap keeps the difference below from wrapping around and lets the result take the
        // sign of x.
        const Unpacked t = x;
        x = y;
        y = t;
    }
    // 62 spare bits below the significands; what falls below them is kept as one sticky bit.
    const Wide wx = Wide{x.significand} << 62;
    Wide wy = Wide{y.significand} << 62;
    const int distance = x.exponent - y.exponent;
    // wy is below 2^126, so a shift this long would leave nothing; 1 stands in as the sticky bit.
    if (distance >= 126) {
        wy = 1;
    } else if (distance > 0) {
        // Up to a distance of 62 the shift drops only zero bits. Farther apart, subtraction can
        // cancel no more than one leading place, so the sticky bit stays well below the rounding
        // position.
        const Wide shifted = wy >> distance;
        wy = shifted | ((shifted << distance) != wy ? 1 : 0);
    }
    if (x.negative == y.negative) return roundAndPack(x.negative, x.exponent - 62, wx + wy, false);
    const Wide difference = wx - wy;
    // Operands that cancel exactly give +0, whichever of them was negative.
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
        // Zero over zero is invalid, while any other finite value over zero gives an infinity with
        // the combined sign.
        if (x.significand == 0) return indefinite();
        return signedInfinity(negative);
    }
    if (x.significand == 0) return signedZero(negative);
    // Two steps of 128-by-64-bit division: at least 126 quotient bits and the remainder.
    const Wide numerator = Wide{x.significand} << 63;
    // Both significands have their top bit set, so their ratio is below 2 and high fits 64 bits.
    // The remainder is below the divisor, so it can move up 64 places without loss. For 1/3 both
    // high and low are 0x5555555555555555, and the remainder left over sets sticky.
    const Wide high = numerator / y.significand;
    const Wide firstRest = numerator % y.significand;
    const Wide next = firstRest << 64;
    const Wide low = next / y.significand;
    const bool sticky = next % y.significand != 0;
    // The numerator was scaled by 2^63 and then 2^64, which the exponent takes back.
    return roundAndPack(negative, x.exponent - y.exponent - 63 - 64, (high << 64) | low, sticky);
}

std::partial_ordering SoftReal::compare(SoftReal a, SoftReal b) {
    if (a.isNaN() || b.isNaN()) return std::partial_ordering::unordered;
    // An infinity gets an exponent above any finite one (at most 16320), so the general comparison
    // orders it correctly and finds two of the same sign equal.
    const Unpacked x = a.isFinite() ? unpack(a) : Unpacked{a.negative(), 1 << 20, topBit};
    const Unpacked y = b.isFinite() ? unpack(b) : Unpacked{b.negative(), 1 << 20, topBit};
    if (x.significand == 0 && y.significand == 0) return std::partial_ordering::equivalent;
    // The signs first (zero between them), then the magnitudes.
    const int sx = x.significand == 0 ? 0 : (x.negative ? -1 : 1);
    const int sy = y.significand == 0 ? 0 : (y.negative ? -1 : 1);
    if (sx != sy) return sx < sy ? std::partial_ordering::less : std::partial_ordering::greater;
    // Left-aligned significands let the exponent decide first; the significands matter only when
    // the exponents are equal.
    std::strong_ordering m = x.exponent <=> y.exponent;
    if (m == 0) m = x.significand <=> y.significand;
    // Between negative numbers the larger magnitude is the smaller value, so the order is
    // reversed.
    if (sx < 0) m = 0 <=> m;
    if (m < 0) return std::partial_ordering::less;
    if (m > 0) return std::partial_ordering::greater;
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
