// The analysis as a user reads it: a short text report and CSV rows.
#pragma once

#include "analysis/analysed_design.h"

#include <string>
#include <string_view>
#include <vector>

namespace antena {

// A heading, a line per frequency, the warnings for the design frequency.
std::string formatReport(const AnalysedDesign& design);

// The table over ground, when the design was analysed there.
std::string formatGroundReport(const AnalysedDesign& design);

extern const char* const analysisCsvHeader;
// The header with the columns a study adds.
std::string analysisCsvHeaderWith(const StudyRequest& study);
// One row per frequency of the sweep.
std::string formatCsvRows(const AnalysedDesign& design);

} // namespace antena
