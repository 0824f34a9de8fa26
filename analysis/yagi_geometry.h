// The five-element Yagi as the optimiser varies it: each element's length and its place along
// the boom, on elements of one diameter.
#pragma once

#include "analysis/nec_deck.h"
#include "calc/antenna_dimensions.h"

#include <array>
#include <cstddef>

namespace antena {

constexpr std::size_t yagiElementCount = 5;
constexpr std::size_t drivenElementIndex = 1;

struct YagiGeometry {
    // Reflector, driven element, directors 1-3; metres.
    std::array<double, yagiElementCount> lengthsM{};
    // From the reflector along the boom, forward; the first is 0 and the last is the boom.
    std::array<double, yagiElementCount> positionsM{};
    double diameterMm = 0;

    double boomM() const { return positionsM.back(); }
    friend bool operator==(const YagiGeometry&, const YagiGeometry&) = default;
};

// The design the screen shows, from its stored values, placed as the builder measures it:
// three equal spacings, then the boom's end.
YagiGeometry designGeometry(const AntennaResults& results, double diameterMm);

// How finely a retuned antenna is given, in decimals of a metre: to the millimetre (3), or
// finer where a millimetre is more than a 5000th of the wavelength, so that rounding to it
// moves a resonance by no more than about 0.02 %.
int cutDecimals(double frequencyMHz);

// The lengths and the inner places rounded to that many decimals of a metre; the reflector
// and the last director keep their places (the boom stays as it is).
YagiGeometry roundedTo(const YagiGeometry& geometry, int decimals);

// The geometry as a deck takes it in place of the stored elements.
RetunedElements retunedElements(const YagiGeometry& geometry);

} // namespace antena
