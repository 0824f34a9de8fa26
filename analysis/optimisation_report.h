// The retuned antenna as a user reads it: its lengths and places beside the design's, the
// figures of both across the band, and what was asked and what was met; and its CSV row.
#pragma once

#include "analysis/lengths.h"
#include "analysis/optimiser.h"

#include <string>
#include <string_view>
#include <vector>

namespace antena {

// One entry's optimisation, as the report takes it.
struct RetunedDesign {
    std::string_view entry; // as typed
    double designMHz = 0;   // the stored frequency
    OptimisationGoals goals;
    OptimisationResult result;
    int budget = 0;
    int segments = 0; // of the design's model, the final one
    int decimals = 3; // of a metre, as the result was rounded
};

// The one line that says which goals were missed and by how much ("SWR by 0.12, F/B by
// 3.40 dB"); empty when every one was met.
std::string missedGoalsText(const RetunedDesign& retuned);

std::string formatRetuneReport(const RetunedDesign& retuned, Units units);

std::string retuneCsvHeader(Units units);
// One row: the entry, the band, the outcome, the retuned lengths and places, the figures.
std::string formatRetuneCsv(const RetunedDesign& retuned, Units units);

// The goals and the outcome in a few lines short enough for a deck's comment cards.
std::vector<std::string> retuneSummary(const RetunedDesign& retuned);

} // namespace antena
