// The designed antenna as a NEC-2 input deck: five straight wires across the boom, fed at
// the centre of the driven element, in free space, with a frequency sweep around the design.
#pragma once

#include "calc/antenna_dimensions.h"
#include "console/numeric_types.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace antena {

// One element: its stored length, and its place along the boom from the reflector.
struct YagiElement {
    std::string_view name;
    Single length = 0;       // metres
    double boomPosition = 0; // metres
};

// Reflector, driven element, three directors, forward being +x. The places add the stored
// spacings as the builder measures them; the last is the stored boom length.
std::array<YagiElement, 5> yagiElements(const AntennaResults& results);
constexpr int drivenElement = 1;

// The frequencies reported around the design: -2 %, -1 %, the design, +1 %, +2 %.
std::vector<double> sweepFrequencies(Single designMHz);

// Element diameter a builder would use on the band, in millimetres.
double defaultDiameterMm(double frequencyMHz);

// Doubling this moves the gain by less than 0.1 dB and the feed impedance by less than 1 ohm
// across the sweep, with the default elements, and the front-to-back ratio by about 0.2 dB
// (checked by a test against nec2c).
constexpr int defaultSegments = 51;

struct DeckOptions {
    double diameterMm = 0;
    int segments = defaultSegments; // per element, odd so that one segment sits at the centre
    int patternPoints = 360;        // per plane, evenly around the whole circle
};

// Why no deck can be written for these results and options, if that is so.
std::optional<std::string> deckProblem(Single designMHz, const AntennaResults& results,
                                       const DeckOptions& options);

// The deck: comment cards, five GW cards (tags 1-5 as above), GE, EK, LD (aluminium), PT, then
// for each sweep frequency an FR card, the EX card at the centre segment of the driven
// element and two RP cards, the horizontal plane (azimuth from forward) and the vertical
// plane through the boom (elevation from forward, going up), and EN.
std::string writeNecDeck(Single designMHz, const AntennaResults& results,
                         const DeckOptions& options);

// Conductivity of aluminium in S/m.
constexpr double aluminiumConductivity = 3.5e7;

} // namespace antena
