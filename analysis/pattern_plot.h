// The radiation patterns as SVG polar plots.
#pragma once

#include "analysis/analysed_design.h"

#include <string>
#include <vector>

namespace antena {

// Two polar plots per design (horizontal and vertical plane at the design frequency), in dB
// relative to the peak with labelled rings down to -rangeDb, forward marked; over ground a
// third, the elevation above the ground line.
std::string formatPatternSvg(const std::vector<AnalysedDesign>& designs);
constexpr double plotRangeDb = 40;

} // namespace antena
