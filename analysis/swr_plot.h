// The SWR against frequency as an SVG plot: over the study's sweep, the design as it is and
// through each match form, with the 1.5 and 2 lines and the bands' edges marked.
#pragma once

#include "analysis/analysed_design.h"

#include <string>
#include <vector>

namespace antena {

// One plot per design that has a study, one below the other; SWR from 1 to swrPlotTop (higher
// runs off the top), each curve through the sweep's steps and, between them, on the feed's
// cubic; the bands' edges where the study bracketed them.
std::string formatSwrSvg(const std::vector<AnalysedDesign>& designs);
constexpr double swrPlotTop = 4;

} // namespace antena
