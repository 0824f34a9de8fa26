#include "portable/palette.h"

#include <gtest/gtest.h>

namespace antena {
namespace {

// The PC's text colours by their rule: blue in bit 0, green in bit 1, red in bit 2, each
// two thirds of full; intensity in bit 3 adds the last third to every component; dark
// yellow is the one exception, brown, with half its green.
TEST(TextPalette, FollowsThePcColourRule) {
    for (int colour = 0; colour < 16; ++colour) {
        const int bright = (colour & 8) ? 0x55 : 0;
        auto component = [&](int bit) { return ((colour >> bit) & 1) * 0xAA + bright; };
        Rgb expected{static_cast<std::uint8_t>(component(2)),
                     static_cast<std::uint8_t>(component(1)),
                     static_cast<std::uint8_t>(component(0))};
        if (colour == 6) expected.g = 0x55;
        EXPECT_EQ(textPalette[static_cast<std::size_t>(colour)], expected) << "colour " << colour;
    }
}

} // namespace
} // namespace antena
