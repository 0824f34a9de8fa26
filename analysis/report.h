// The analysis as a user reads it: a short text report, CSV rows, and the polar plots.
#pragma once

#include "analysis/figures.h"
#include "analysis/lengths.h"
#include "analysis/match.h"
#include "analysis/nec_deck.h"

#include <string>
#include <string_view>
#include <vector>

namespace antena {

// The further runs asked for besides the design's: the match's forms and proofs (with the
// bandwidth), or the bandwidth alone; lengths in `units`.
struct StudyRequest {
    bool match = false;
    bool bandwidth = false;
    Units units = Units::Metric;
};

struct AnalysedDesign {
    std::string_view entry; // as typed
    double designMHz = 0;   // the stored frequency
    double diameterMm = 0;
    int segments = 0;
    std::vector<AnalysisFigures> sweep; // the design frequency in the middle
    PlaneCut horizontal, vertical;      // the cuts at the design frequency
    std::optional<MatchStudy> study;    // with a StudyRequest
    StudyRequest studyRequest;
    // Over ground (--height): the model, the figures at each frequency of the sweep and the
    // elevation cut at the design frequency.
    std::optional<GroundModel> ground;
    std::vector<GroundFigures> groundSweep;
    ElevationCut elevation;
};

const AnalysisFigures& atDesign(const AnalysedDesign& design);

// A heading, a line per frequency, the warnings for the design frequency.
std::string formatReport(const AnalysedDesign& design);

// The table over ground, when the design was analysed there.
std::string formatGroundReport(const AnalysedDesign& design);

extern const char* const analysisCsvHeader;
// The header with the columns a study adds.
std::string analysisCsvHeaderWith(const StudyRequest& study);
// One row per frequency of the sweep.
std::string formatCsvRows(const AnalysedDesign& design);

// Two polar plots per design (horizontal and vertical plane at the design frequency), in dB
// relative to the peak with labelled rings down to -rangeDb, forward marked.
std::string formatPatternSvg(const std::vector<AnalysedDesign>& designs);
constexpr double plotRangeDb = 40;

} // namespace antena
