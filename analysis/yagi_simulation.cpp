/*
 * Runs one candidate antenna through the simulator and reduces the output to feed impedance,
 * forward gain and back gain per frequency. candidateDeck writes the wires and the cards for each
 * frequency; evaluate sends that deck and reads the results back in the same order.
 */
#include "analysis/yagi_simulation.h"

#include "analysis/figures.h"
#include "analysis/formatted_text.h"
#include "analysis/nec_deck.h"

#include <cmath>

namespace antena {
namespace {

bool gainUsable(double dbi) {
    return std::isfinite(dbi) && dbi >= lowestGainDbi && dbi <= highestGainDbi;
}

// Rejects NaN, infinity and any feed without positive resistance, as well as one too large in
// magnitude.
bool feedUsable(std::complex<double> z) {
    return std::isfinite(z.real()) && std::isfinite(z.imag()) && z.real() > 0 &&
           std::abs(z) <= largestImpedanceOhm;
}

} // namespace

NecDeck candidateDeck(const YagiGeometry& candidate, std::span<const double> frequenciesMHz,
                      int segments) {
    NecDeck deck;
    deck.comments = {"Five-element Yagi, a candidate of the optimiser"};
    // From a diameter in millimetres to a radius in metres: 10 mm gives 0.005.
    const double radius = candidate.diameterMm / 2000;
    for (std::size_t i = 0; i < yagiElementCount; ++i) {
        const double half = candidate.lengthsM[i] / 2, x = candidate.positionsM[i];
        deck.wires.push_back({static_cast<int>(i) + 1, segments, x, -half, 0, x, half, 0, radius});
    }
    deck.extendedKernel = true;
    deck.wireConductivity = aluminiumConductivity;
    deck.printCurrents = false;
    // The middle segment of the driven wire: 21 segments give 21 / 2 + 1 = 11. An even count has
    // no middle one.
    const VoltageSourceCard source{static_cast<int>(drivenElementIndex) + 1, segments / 2 + 1};
    for (double f : frequenciesMHz) {
        deck.run.emplace_back(FrequencyCard{1, f, 0});
        deck.run.emplace_back(source);
        // theta 90 (the plane of the elements), phi 0 forward and 180 back.
        deck.run.emplace_back(PatternCard{1, 2, 90, 0, 0, 180});
    }
    return deck;
}

EvaluationResult SimulatedYagi::evaluate(const YagiGeometry& candidate,
                                         std::span<const double> frequenciesMHz, int segments) {
    const Result<NecOutput> out =
        simulator_.simulate(candidateDeck(candidate, frequenciesMHz, segments));
    // Passed on unchanged, so the caller can still tell a missing simulator from a failed
    // candidate.
    if (!out) return out.failure();
    // The reader has checked the shape against the deck: a feed and a table of two points at
    // every frequency asked for.
    std::vector<BandPoint> points;
    for (std::size_t i = 0; i < frequenciesMHz.size(); ++i) {
        const FrequencyOutput& f = out->frequencies[i];
        BandPoint p;
        p.frequencyMHz = frequenciesMHz[i];
        p.feedOhm = f.feedImpedances.front();
        // Point 0 is phi 0 and point 1 is phi 180, the order in which the pattern card steps.
        p.forwardGainDbi = f.patterns.front()[0].gainDb;
        p.backGainDbi = f.patterns.front()[1].gainDb;
        // One unusable frequency fails the whole candidate, and the points gathered so far are
        // dropped.
        if (!feedUsable(p.feedOhm) || !gainUsable(p.forwardGainDbi) || !gainUsable(p.backGainDbi))
            return Failure{
                formattedText("the simulator gave no usable figures at %g MHz", p.frequencyMHz)};
        points.push_back(p);
    }
    return points;
}

} // namespace antena
