/*
 * Builds the NEC deck of the five-element design and chooses and checks the options it is built
 * with. deckOptionsFor picks a segment count for a diameter, checkDesignDeck says why a set of
 * options cannot be modelled, and designDeck writes wires, ground, sources and pattern requests
 * without checking them, so the check has to come first. The choice of segments, the largest
 * diameter quoted and the check all rest on segmentation, which keeps them in agreement. Lengths
 * are in metres and diameters in millimetres throughout.
 */
#include "analysis/nec_deck.h"

#include "analysis/formatted_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <numbers>

namespace antena {
namespace {

// The shortest and the longest element, metres.
struct Extent {
    // Starting values that the first length replaces on both sides, so the loops need no special
    // case for it.
    double shortest = INFINITY, longest = 0;
};

Extent extentOf(const AntennaResults& results) {
    Extent e;
    for (const YagiElement& element : yagiElements(results)) {
        e.shortest = std::min(e.shortest, static_cast<double>(element.length));
        e.longest = std::max(e.longest, static_cast<double>(element.length));
    }
    return e;
}

// The elements a deck with these options is made of.
Extent extentOf(const AntennaResults& results, const DeckOptions& options) {
    // Retuned lengths replace the stored ones entirely. designDeck makes the same choice, so the
    // check judges the wires that are really written.
    if (!options.retuned) return extentOf(results);
    Extent e;
    for (double length : options.retuned->lengthsM) {
        e.shortest = std::min(e.shortest, length);
        e.longest = std::max(e.longest, length);
    }
    return e;
}

// The fewest segments the longest element may have, odd.
int fewestSegments(Single designMHz, const Extent& extent) {
    const double most = extent.longest / (maximumSegmentWavelengths * wavelengthMetres(designMHz));
    if (!(most > 1)) return 1; // also a frequency that is not one: deckProblem refuses it
    // The cap keeps the conversion to int in range however large the ratio, and the small
    // subtraction keeps an exact fit from being rounded up a step. A ratio of 10.4 gives 11; 11.2
    // gives 12 and then 13.
    int n = static_cast<int>(std::ceil(std::min(most, 1e6) - 1e-9));
    // An odd count puts a segment at the middle of the element, where the source sits.
    if (n % 2 == 0) ++n;
    return n;
}

// Why this segmentation does not hold, if it does not: thick, coarse or too fine.
enum class Segmentation { Valid, TooThick, TooCoarse, TooFine };

// Thickness is tested first, and largestDiameterMm relies on that: a verdict other than TooThick
// tells it that the diameter passes. The shortest element decides thickness and fineness, the
// longest coarseness. The negated comparisons make a value that is not a number fail.
Segmentation segmentation(Single designMHz, const Extent& extent, double diameterMm, int segments) {
    const double lambda = wavelengthMetres(designMHz);
    const double shortestSegment = extent.shortest / segments;
    if (!(shortestSegment >= minimumSegmentToDiameter * diameterMm / 1000))
        return Segmentation::TooThick;
    if (!(extent.longest / segments <= maximumSegmentWavelengths * lambda))
        return Segmentation::TooCoarse;
    if (!(shortestSegment >= minimumSegmentWavelengths * lambda)) return Segmentation::TooFine;
    return Segmentation::Valid;
}

// Looks for the largest odd count, up to defaultSegments, that the shortest element's thickness
// and wavelength limits allow. The limit on coarse segments is not part of that sum and is left to
// the check at the end.
std::optional<int> chosenSegments(Single designMHz, const Extent& extent, double diameterMm) {
    if (!(designMHz > 0) || !(diameterMm > 0) || !std::isfinite(diameterMm)) return std::nullopt;
    const double byThickness = extent.shortest / (minimumSegmentToDiameter * diameterMm / 1000);
    const double byWavelength =
        extent.shortest / (minimumSegmentWavelengths * wavelengthMetres(designMHz));
    double most = std::min({static_cast<double>(defaultSegments), byThickness, byWavelength});
    if (!(most >= 1)) return std::nullopt;
    // A smallest limit of 14.6 gives 14 and then 13; the loop then tries 15, if defaultSegments
    // allows it, before 13.
    int n = static_cast<int>(std::floor(most));
    if (n % 2 == 0) --n;
    // The floor may sit a rounding below an exact fit; the check decides.
    for (int candidate = std::min(n + 2, defaultSegments); candidate >= n; candidate -= 2)
        if (segmentation(designMHz, extent, diameterMm, candidate) == Segmentation::Valid)
            return candidate;
    // Nothing fits, for example when the elements are so thick that the few segments they allow
    // are too coarse.
    return std::nullopt;
}

// Fifteen digits give back a short decimal as it was quoted: 47.3 prints as "47.3", where fewer
// digits could round a longer value.
std::string millimetreText(double mm) {
    return formattedText("%.15g", mm);
}

} // namespace

std::optional<int> chosenSegments(Single designMHz, const AntennaResults& results,
                                  double diameterMm) {
    return chosenSegments(designMHz, extentOf(results), diameterMm);
}

std::optional<int> chosenSegments(Single designMHz, double shortestM, double longestM,
                                  double diameterMm) {
    // Written so that lengths that are not numbers are refused too, as well as a pair in the wrong
    // order.
    if (!(shortestM > 0) || !(longestM >= shortestM)) return std::nullopt;
    return chosenSegments(designMHz, Extent{shortestM, longestM}, diameterMm);
}

double largestDiameterMm(Single designMHz, const AntennaResults& results, int segments) {
    const double exact = extentOf(results).shortest / segments / minimumSegmentToDiameter * 1000;
    if (!(exact > 0) || !std::isfinite(exact)) return 0;
    // Three significant digits, cut down; then one unit lower while the text's own value is
    // refused (the decimal may sit a hair above the binary limit).
    const double unit = std::pow(10, std::floor(std::log10(exact)) - 2);
    // For an exact limit of 47.38 the unit is 0.1 and the digits start at 473, so "47.3" is the
    // first text tried, then "47.2".
    for (auto digits = static_cast<long>(std::floor(exact / unit)); digits > 0; --digits) {
        const std::string text = formattedText("%.3g", static_cast<double>(digits) * unit);
        // The text is read back and tested as a number, so the diameter returned is the very value
        // a reader gets by typing the quoted figure.
        double quoted = 0;
        std::from_chars(text.data(), text.data() + text.size(), quoted);
        if (segmentation(designMHz, extentOf(results), quoted, segments) != Segmentation::TooThick)
            return quoted;
    }
    // No diameter can be quoted; the caller gets zero.
    return 0;
}

double largestDiameterMm(Single designMHz, const AntennaResults& results) {
    // The fewest segments are the longest ones, and these admit the thickest elements.
    return largestDiameterMm(designMHz, results, fewestSegments(designMHz, extentOf(results)));
}

// When no count fits, the options still get the fewest segments that are not too coarse, and it is
// left to checkDesignDeck to refuse them with a reason.
DeckOptions deckOptionsFor(Single designMHz, const AntennaResults& results, double diameterMm) {
    DeckOptions options;
    options.diameterMm = diameterMm;
    options.segments = chosenSegments(designMHz, results, diameterMm)
                           .value_or(fewestSegments(designMHz, extentOf(results)));
    return options;
}

// The order is that of the wire tags: designDeck numbers the elements from one as they come, and
// the source is placed by the driven element's index in this order. Positions run along the boom
// from the reflector at zero.
std::array<YagiElement, 5> yagiElements(const AntennaResults& r) {
    const double gap = r.gap588;
    return {{
        {"reflector", r.length150, 0},
        {"driven element", r.length143, gap},
        {"director 1", r.length138, 2 * gap},
        {"director 2", r.length134, 3 * gap},
        {"director 3", r.length132, static_cast<double>(r.overallLength)},
    }};
}

// Writes the single in the fewest digits that still read back as the same single, then reads those
// digits as a double. The single nearest 14.2 widened directly would be 14.19999980926514; this
// gives 14.2.
double shortestDecimal(Single value) {
    char text[32];
    auto written = std::to_chars(text, text + sizeof text, value);
    double decimal = value;
    std::from_chars(text, written.ptr, decimal);
    return decimal;
}

std::vector<double> sweepFrequencies(Single designMHz) {
    // From the stored frequency's shortest decimal form, each step rounded to a single, so
    // the deck's cards read as short as the entry (14.2 gives 13.916, not 13.915999) and the
    // middle one is the stored frequency itself.
    const double decimal = shortestDecimal(designMHz);
    std::vector<double> out;
    for (int percent : {-2, -1, 0, 1, 2})
        out.push_back(static_cast<Single>(decimal * (1 + percent / 100.0)));
    return out;
}

// Finds the largest size of the series that is not above mm: 47 gives 40. The sizes stand in
// falling order, so the first that fits is the answer.
double standardDiameterBelow(double mm) {
    if (!(mm > 0) || !std::isfinite(mm)) return 0;
    constexpr double steps[] = {8, 6, 5, 4, 3, 2.5, 2, 1.5, 1.2, 1};
    // By a power of ten divided rather than a tenth multiplied: 0.3, not 0.30000000000000004.
    const auto scaled = [](double step, int exponent) {
        return exponent >= 0 ? step * std::pow(10, exponent) : step / std::pow(10, -exponent);
    };
    // Starts one power of ten higher than the logarithm says, in case that was rounded down. For
    // 47 the sizes 800 to 100 are passed over, then 80, 60 and 50, and 40 fits. The lower bound
    // lies beyond the smallest double, so the loop ends.
    for (int exponent = static_cast<int>(std::floor(std::log10(mm))) + 1; exponent > -330;
         --exponent)
        for (double step : steps)
            if (scaled(step, exponent) <= mm) return scaled(step, exponent);
    return 0;
}

double defaultDiameterMm(double f) {
    // The tube a builder uses on the band: heavy below 10 MHz, the middle of a 25 to 16 mm
    // telescoping tube on 30 to 10 m, then 12 mm on 6 and 4 m and 8 mm rod from 2 m up...
    const double tube = f < 10 ? 40 : f < 30 ? 20 : f < 100 ? 12 : 8;
    // ...but never thicker than the design's ratios allow: from about 0.0075 wavelength the
    // elements resonate so much lower that the lobe turns back.
    return std::min(tube,
                    standardDiameterBelow(maximumDiameterWavelengths * 1000 * wavelengthMetres(f)));
}

// Lays out the fine cut up from the horizon that finds the low lobes of an antenna over ground.
// Its step follows the width of a lobe, which shrinks as the height grows. The height must be
// above zero.
TakeOffCut takeOffCut(double heightM, double frequencyMHz) {
    constexpr double coarseStep = 180.0 / (groundCutPoints - 1);
    constexpr double steps[] = {0.1, 0.05, 0.02, 0.01, 0.005, 0.002, 0.001};
    const double lambda = wavelengthMetres(frequencyMHz);
    // Lobes over ground lie about lambda / (2 h) radians apart: 0.01 rad or 0.573 degrees at a
    // height of 50 wavelengths. A twentieth of that is 0.0286, so the step chosen is 0.02.
    const double lobeDeg = lambda / (2 * heightM) * 180 / std::numbers::pi;
    TakeOffCut cut;
    // The finest step stands when even that is more than a twentieth of a lobe.
    cut.stepDeg = steps[std::size(steps) - 1];
    for (double s : steps)
        if (s <= lobeDeg / 20) {
            cut.stepDeg = s;
            break;
        }
    double top = 90;
    // Here the ordinary cut is too coarse for the lobes, so the fine one takes in the back
    // direction as well and is limited to the lowest angles. At 50 wavelengths the top is
    // asin(0.04), about 2.29 degrees. The minimum with one keeps asin defined for heights below
    // two wavelengths.
    if (lobeDeg / 20 < coarseStep) {
        cut.withBack = true;
        top = std::asin(std::min(1.0, 2 * lambda / heightM)) * 180 / std::numbers::pi;
    }
    // Whole steps from the horizon to the top, and never past the zenith.
    const double count =
        std::min(std::ceil(top / cut.stepDeg - 1e-9), std::round(90 / cut.stepDeg));
    // Both ends are points, hence one more than the steps: 2.29 degrees in steps of 0.02 takes 115
    // steps and 116 points.
    cut.points = static_cast<int>(count) + 1;
    return cut;
}

// The tests run in order and the first failure is returned. The frequency comes first because the
// later limits are in wavelengths, and a zero frequency has none.
Result<void> checkDesignDeck(Single designMHz, const AntennaResults& results,
                             const DeckOptions& options) {
    if (!(designMHz > 0)) return Failure{"the frequency must be above zero to model an antenna"};
    if (designMHz < lowestAnalysedMHz)
        return Failure{formattedText(
            "%g MHz is below %g MHz, the lowest frequency this design is analysed for",
            static_cast<double>(designMHz), lowestAnalysedMHz)};
    // designDeck feeds segment segments / 2 + 1, which is the middle one only of an odd count.
    if (options.segments < 1 || options.segments % 2 == 0)
        return Failure{"the number of segments must be odd"};
    if (!(options.diameterMm > 0) || !std::isfinite(options.diameterMm))
        return Failure{"the element diameter must be above zero"};
    // The front-to-back ratio takes the point straight behind the first.
    if (options.patternPoints < 2 || options.patternPoints % 2 != 0)
        return Failure{"the pattern needs an even number of points"};
    switch (
        segmentation(designMHz, extentOf(results, options), options.diameterMm, options.segments)) {
    case Segmentation::Valid: break;
    case Segmentation::TooThick:
        return Failure{formattedText(
            "elements of %g mm are too thick to model at %g MHz (at most %s mm)",
            options.diameterMm, static_cast<double>(designMHz),
            millimetreText(largestDiameterMm(designMHz, results, options.segments)).c_str())};
    case Segmentation::TooCoarse:
        return Failure{formattedText("%d segments are too few to model at %g MHz", options.segments,
                                     static_cast<double>(designMHz))};
    case Segmentation::TooFine:
        return Failure{formattedText("%d segments are too many to model at %g MHz",
                                     options.segments, static_cast<double>(designMHz))};
    }
    if (options.ground) {
        const GroundModel& g = *options.ground;
        // Dividing millimetres by 2000 gives the radius in metres: the underside of the element,
        // not just its axis, must clear the ground.
        if (!(g.heightM > options.diameterMm / 2000) || !std::isfinite(g.heightM))
            return Failure{"the elements must be above the ground"};
        const double lambda = wavelengthMetres(designMHz);
        if (g.heightM > highestAnalysedWavelengths * lambda)
            return Failure{formattedText(
                "a height of %g m is %.3g wavelengths at %g MHz: heights above %g wavelengths "
                "(%.3g km) are not analysed",
                g.heightM, g.heightM / lambda, static_cast<double>(designMHz),
                highestAnalysedWavelengths, highestAnalysedWavelengths * lambda / 1000)};
        // A perfect ground uses neither constant, so whatever they hold is accepted there.
        if (!g.perfect &&
            (!(g.relativePermittivity >= 1) || !(g.conductivity >= 0) ||
             !std::isfinite(g.relativePermittivity) || !std::isfinite(g.conductivity)))
            return Failure{"the ground needs a dielectric constant of 1 or more and a "
                           "conductivity of 0 or more"};
    }
    return {};
}

std::string groundText(const DeckOptions& options) {
    if (!options.ground) return "free space";
    const GroundModel& g = *options.ground;
    if (g.perfect) return formattedText("%g m over perfect ground", g.heightM);
    return formattedText("%g m over ground (Sommerfeld-Norton, dielectric constant %g, %g S/m)",
                         g.heightM, g.relativePermittivity, g.conductivity);
}

// Expects options that checkDesignDeck has passed. In free space the elements lie at z = 0. The
// frequencies follow one another in the run, each with its own FR, EX and pattern cards, which is
// the order askedFrequencies reads.
NecDeck designDeck(Single designMHz, const AntennaResults& results, const DeckOptions& options) {
    NecDeck deck;
    deck.comments = {
        formattedText("Five-element Yagi for %g MHz, %s by antena %s",
                      static_cast<double>(designMHz),
                      options.retuned ? "retuned on its boom" : "designed", ANTENA_VERSION),
        formattedText("%g mm aluminium elements, %d segments each, %s; metres", options.diameterMm,
                      options.segments, groundText(options).c_str()),
        "Tags: 1 reflector, 2 driven element (fed at its centre), 3-5 directors",
    };
    const double radius = options.diameterMm / 2000;
    const double z = options.ground ? options.ground->heightM : 0;
    // Tags start at one, as the deck's comment card and the source's tag expect.
    int tag = 1;
    if (options.retuned) {
        const RetunedElements& r = *options.retuned;
        for (std::size_t i = 0; i < r.lengthsM.size(); ++i) {
            const double half = r.lengthsM[i] / 2, x = r.positionsM[i];
            deck.wires.push_back({tag++, options.segments, x, -half, z, x, half, z, radius});
        }
    } else {
        for (const YagiElement& e : yagiElements(results)) {
            // Half a single is exact, so each end is the stored length split evenly.
            const Single half = e.length / 2;
            // Plus and minus the same half have the same digits, so the two ends stay symmetrical
            // about the boom.
            deck.wires.push_back({tag++, options.segments, e.boomPosition, shortestDecimal(-half),
                                  z, e.boomPosition, shortestDecimal(half), z, radius});
        }
    }
    if (options.ground)
        deck.ground = GroundCard{options.ground->perfect, options.ground->relativePermittivity,
                                 options.ground->conductivity};
    // Straight wires without junctions: the extended kernel keeps thick VHF rods in range.
    deck.extendedKernel = true;
    deck.wireConductivity = aluminiumConductivity;
    // Currents are not printed: only the feed and the patterns are read.
    deck.printCurrents = false;
    const double step = 360.0 / options.patternPoints;
    // With 21 segments this is segment 11, with ten on each side. The tag is the element's index
    // plus one because the wires are numbered from one.
    const VoltageSourceCard source{drivenElement + 1, options.segments / 2 + 1};
    for (double f : sweepFrequencies(designMHz)) {
        deck.run.emplace_back(FrequencyCard{1, shortestDecimal(static_cast<Single>(f)), 0});
        deck.run.emplace_back(source);
        if (options.ground) {
            // Theta counts from the zenith, so the cut runs from the horizon ahead at 90, over the
            // top at 0, to the horizon behind at -90.
            deck.run.emplace_back(
                PatternCard{groundCutPoints, 1, 90, 0, -180.0 / (groundCutPoints - 1), 0});
            const TakeOffCut t = takeOffCut(options.ground->heightM, f);
            // The fine cut climbs from the horizon ahead; with withBack a second one climbs at phi
            // 180. It is asked for after the coarse cut, so the patterns of each frequency come in
            // that order.
            deck.run.emplace_back(PatternCard{t.points, t.withBack ? 2 : 1, 90, 0, -t.stepDeg,
                                              t.withBack ? 180.0 : 0.0});
            continue;
        }
        // Two full circles in free space: round the horizon, then in the vertical plane along the
        // boom. The step is a whole turn over the number of points, so the start is not repeated
        // at the end, and with an even count the point half way round lies straight behind the
        // first.
        deck.run.emplace_back(PatternCard{1, options.patternPoints, 90, 0, 0, step});
        deck.run.emplace_back(PatternCard{options.patternPoints, 1, 90, 0, -step, 0});
    }
    return deck;
}

} // namespace antena
