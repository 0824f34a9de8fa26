// The design's constants, each written once: the screen computes and shows the antenna from
// them, and the deck, the match and the build sheet build the same antenna from them.
#pragma once

#include <cstddef>
#include <string_view>

namespace antena {

// Each element is its number over the frequency in MHz long, in metres.
constexpr int reflectorNumerator = 150;
constexpr int drivenNumerator = 143;
constexpr int director1Numerator = 138;
constexpr int director2Numerator = 134;
constexpr int director3Numerator = 132;

// The spacings along the boom: reflector to driven element, driven element to director 1 and
// director 1 to director 2 are the short one (58.8 takes part in its double-precision value),
// director 2 to director 3 the long one.
constexpr double shortSpacingNumerator = 58.8;
constexpr int shortSpacings = 3;
constexpr int longSpacingNumerator = 70;

// The half-wave coaxial balun: a half wave (this number over the frequency) of solid-PE coax,
// shortened by its velocity factor (0.66 in its double-precision value).
constexpr int halfWaveNumerator = 150;
constexpr double coaxVelocityFactor = 0.66;
// It is a 4:1 balun: the coax sees a quarter of the element's impedance.
constexpr double balunRatio = 4;

// The gap between the driven element's two halves, where the feed line meets them.
constexpr int feedGapMillimetres = 56;
constexpr double feedGapMetres = feedGapMillimetres / 1000.0;
constexpr std::string_view feedGapText = "56 mm"; // as the screen writes it

namespace detail {
constexpr bool readsAsMillimetres(std::string_view text, int millimetres) {
    int value = 0;
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        value = 10 * value + (text[digits++] - '0');
    return digits > 0 && value == millimetres && text.substr(digits) == " mm";
}
} // namespace detail
static_assert(detail::readsAsMillimetres(feedGapText, feedGapMillimetres));

} // namespace antena
