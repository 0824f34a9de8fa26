// One design as the simulator found it: the figures across the sweep, the cuts at the design
// frequency, over ground if asked, and the further study of the match or the bandwidth.
#pragma once

#include "analysis/figures.h"
#include "analysis/lengths.h"
#include "analysis/match.h"
#include "analysis/nec_deck.h"

#include <optional>
#include <string_view>
#include <vector>

namespace antena {

// The further runs asked for besides the design's: the match's forms and proofs (with the
// bandwidth), or the bandwidth alone, or the sweep alone (for its plot, not reported);
// lengths in `units`.
struct StudyRequest {
    bool match = false;
    bool bandwidth = false;
    bool sweep = false;
    Units units = Units::Metric;
    bool runs() const { return match || bandwidth || sweep; }
    bool reported() const { return match || bandwidth; }
};

struct AnalysedDesign {
    std::string_view entry; // as typed
    double designMHz = 0;   // the stored frequency
    double diameterMm = 0;
    int segments = 0;
    bool retuned = false;               // the elements the optimiser retuned, not the stored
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

inline const AnalysisFigures& atDesign(const AnalysedDesign& design) {
    return design.sweep[design.sweep.size() / 2];
}

} // namespace antena
