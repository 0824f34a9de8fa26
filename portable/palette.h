// The 16 colours of the PC's text attributes, in attribute order (blue in bit 0, red in bit 2,
// intensity in bit 3): one table for the terminal's renderer, the page and the tests.
#pragma once

#include <array>
#include <cstdint>

namespace antena {

struct Rgb {
    std::uint8_t r, g, b;
    friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr std::array<Rgb, 16> textPalette = {{{0, 0, 0},
                                                     {0, 0, 170},
                                                     {0, 170, 0},
                                                     {0, 170, 170},
                                                     {170, 0, 0},
                                                     {170, 0, 170},
                                                     {170, 85, 0},
                                                     {170, 170, 170},
                                                     {85, 85, 85},
                                                     {85, 85, 255},
                                                     {85, 255, 85},
                                                     {85, 255, 255},
                                                     {255, 85, 85},
                                                     {255, 85, 255},
                                                     {255, 255, 85},
                                                     {255, 255, 255}}};

} // namespace antena
