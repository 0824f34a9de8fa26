// The match and the bandwidth as the report and the CSV give them.
#pragma once

#include "analysis/lengths.h"
#include "analysis/match.h"

#include <string>
#include <vector>

namespace antena {

// The designed forms with their dimensions, the SWR of each at the report's frequencies, the
// bands, the notes and the balun's warning; with no forms designed, the bands of the design.
std::string formatMatchReport(const MatchStudy& study, double designMHz,
                              const std::vector<double>& frequencies, Units units);

// The columns the study adds to each CSV row, each name after a comma; and a row's fields.
std::string matchCsvColumns(bool withMatches, Units units);
std::string matchCsvFields(const MatchStudy& study, bool withMatches, double frequencyMHz,
                           Units units);

} // namespace antena
