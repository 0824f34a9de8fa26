// The five-element Yagi as the optimiser varies it: each element's length and its place along
// the boom, on elements of one diameter.
#pragma once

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

} // namespace antena
