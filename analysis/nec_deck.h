// The designed antenna as a NEC-2 input deck: five straight wires across the boom, fed at
// the centre of the driven element, in free space, with a frequency sweep around the design.
#pragma once

#include "analysis/lengths.h"
#include "analysis/nec_cards.h"
#include "calc/antenna_dimensions.h"
#include "calc/result.h"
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

// A single as a deck writes it: the double its shortest decimal reads as, so that the deck
// shows the same digits as the stored value (14.2, not 14.199999809265137).
double shortestDecimal(Single value);

// Element diameter a builder would use on the band, in millimetres: the band's usual tube,
// never thicker than maximumDiameterWavelengths (a standard size at most that).
double defaultDiameterMm(double frequencyMHz);
constexpr double maximumDiameterWavelengths = 0.004;
// The largest of the standard sizes 1, 1.2, 1.5, 2, 2.5, 3, 4, 5, 6, 8 times a power of ten
// that is at most `mm` (0 for none).
double standardDiameterBelow(double mm);

// The lowest design frequency analysed: below it the design leaves the HF range it is for.
constexpr double lowestAnalysedMHz = 1;

// Doubling this moves the gain by less than 0.1 dB and the feed impedance by less than 1 ohm
// across the sweep, with the default elements, and the front-to-back ratio by about 0.2 dB
// (checked by a test against nec2c). It is the count used wherever the elements allow it.
constexpr int defaultSegments = 51;

// The segmentation rule, the same count on every element:
// - a segment at least one diameter long (two radii: the extended thin-wire kernel's limit)
//   on the shortest element, and at least a thousandth of a wavelength;
// - at most a fortieth of a wavelength on the longest, which takes 21 on a half wave (11, a
//   twentieth, moves the feed impedance by up to 5 ohm against 101 segments; 21 by 1.5);
// - odd, so that the feed sits on the centre segment of the driven element;
// - the largest such count up to defaultSegments.
constexpr double minimumSegmentToDiameter = 1;
constexpr double maximumSegmentWavelengths = 1.0 / 40;
constexpr double minimumSegmentWavelengths = 1.0 / 1000;

// The count the rule chooses, or nullopt when no count fits these elements.
std::optional<int> chosenSegments(Single designMHz, const AntennaResults& results,
                                  double diameterMm);

// The thickest element the rule can segment at this frequency, in millimetres, rounded down
// to three significant digits (so that the figure quoted is itself accepted); and the
// thickest that this count of segments leaves valid on these elements (a further run keeps
// the design's count on a changed element), likewise.
double largestDiameterMm(Single designMHz, const AntennaResults& results);
double largestDiameterMm(Single designMHz, const AntennaResults& results, int segments);

// Earth under the antenna: Sommerfeld-Norton ground, or a perfect one.
struct GroundModel {
    double heightM = 0;               // of the elements above the ground
    double relativePermittivity = 13; // average ground
    double conductivity = 0.005;      // S/m
    bool perfect = false;
};
constexpr double averageGroundPermittivity = 13;
constexpr double averageGroundConductivity = 0.005;

// The elements retuned on the same boom (by the optimiser), in place of the stored ones: each
// one's length and its place from the reflector, in metres, reflector first.
struct RetunedElements {
    std::array<double, 5> lengthsM{};
    std::array<double, 5> positionsM{};
    friend bool operator==(const RetunedElements&, const RetunedElements&) = default;
};

// The count the rule chooses for every set of elements whose lengths lie between these, or
// nullopt when none fits them all.
std::optional<int> chosenSegments(Single designMHz, double shortestM, double longestM,
                                  double diameterMm);

struct DeckOptions {
    DeckOptions() = default;
    DeckOptions(double diameter, int segmentCount, int points)
        : diameterMm(diameter), segments(segmentCount), patternPoints(points) {}
    double diameterMm = 0;
    int segments = defaultSegments; // per element, odd so that one segment sits at the centre
    int patternPoints = 360;        // per plane in free space, evenly around the whole circle
    std::optional<GroundModel> ground;
    std::optional<RetunedElements> retuned; // the stored elements when none
};

// The options for a design with this diameter: the segments by the rule (when none fits, the
// smallest count, which checkDesignDeck then refuses with the largest diameter that fits).
DeckOptions deckOptionsFor(Single designMHz, const AntennaResults& results, double diameterMm);

// Points of the elevation cut over ground: horizon to horizon over the zenith, a quarter of a
// degree apart, for the plot, the back and the widths of broad lobes.
constexpr int groundCutPoints = 721;

// The take-off cut over ground at a frequency: from the forward horizon up in steps fine
// enough for the lobes there. Over ground the lobes near the horizon are lambda / (2 h)
// radians apart, so on a tower of many wavelengths they are narrower than the elevation
// cut's quarter degree: the cut then takes at least 20 steps a lobe, over the lowest four
// lobes (up to sin(elevation) = 2 lambda / h), and the back at the same elevations too; on
// a lower mast it goes up to the zenith in tenths of a degree, forward only.
struct TakeOffCut {
    double stepDeg = 0;
    int points = 0;
    bool withBack = false;
};
TakeOffCut takeOffCut(double heightM, double frequencyMHz);

// Heights above this many wavelengths are no mast's, and their lobes too narrow to sample.
constexpr double highestAnalysedWavelengths = 1000;

// Whether a deck can be modelled with these results and options, or why not.
Result<void> checkDesignDeck(Single designMHz, const AntennaResults& results,
                             const DeckOptions& options);

// The deck (for options that checkDesignDeck passes): comment cards, five wires (tags 1-5 as
// above; the retuned ones where the options have them), the ground if any, the extended
// kernel, the aluminium's loss, no currents printed, then for each sweep frequency its FR
// card, the source at the centre segment of the driven element and the RP cards: in free
// space the horizontal plane (azimuth from forward) and the vertical plane through the boom
// (elevation from forward, going up); over ground the vertical plane through the boom from
// the forward horizon over the zenith to the back horizon, then the frequency's take-off cut
// (phi 0 forward, then phi 180 for the back).
NecDeck designDeck(Single designMHz, const AntennaResults& results, const DeckOptions& options);

// "free space", or the height and the ground, as the report's heading says it.
std::string groundText(const DeckOptions& options);

// Conductivity of aluminium in S/m.
constexpr double aluminiumConductivity = 3.5e7;

} // namespace antena
