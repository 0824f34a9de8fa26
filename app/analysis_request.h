// What the command line asks of the design beyond the screen: the deck, the analysis, the
// match, the bandwidth and the cut list, with their settings.
#pragma once

#include "analysis/analysed_design.h"
#include "analysis/lengths.h"
#include "analysis/nec_deck.h"
#include "calc/entry_values.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace antena {

struct AnalysisRequest {
    bool deck = false;    // --nec
    bool analyze = false; // --analyze
    std::optional<double> diameterMm;
    std::optional<std::string_view> patternFile;
    std::optional<std::string_view> swrPlotFile; // --swr-plot
    bool match = false;            // --match: the match to 50 ohm, designed and simulated
    bool bandwidth = false;        // --bandwidth: the SWR bands from a sweep
    bool buildSheet = false;       // --build-sheet: the cut list
    std::optional<Units> units;    // --units metric|imperial
    std::optional<double> heightM; // --height: over ground
    std::optional<std::pair<double, double>> groundEps; // --ground EPS,SIGMA
    bool perfectGround = false;                         // --ground perfect
    std::optional<double> timeoutSeconds; // --timeout: each simulator run's time limit
    bool optimize = false;                // --optimize: the elements retuned on the same boom
    std::optional<std::pair<double, double>> bandMHz; // --band LOW-HIGH, instead of FREQ +-1 %
    std::optional<int> budget;                        // --budget: the runs of each FREQ
};

// The whole request checked against the rest of the command line; the problem, if any.
std::optional<std::string> analysisProblem(const AnalysisRequest& request, bool csv,
                                           std::size_t entries);

// The deck's options for an entry's values: the diameter asked for or the band's, the
// segments by the rule, the ground asked for.
DeckOptions deckOptionsFor(const EntryValues& values, const AnalysisRequest& request);

// The further runs asked for besides the design's.
StudyRequest studyOf(const AnalysisRequest& request);
// The runs of each FREQ's optimisation unless --budget says otherwise.
constexpr int defaultBudget = 2000;
Units unitsOf(const AnalysisRequest& request);

} // namespace antena
