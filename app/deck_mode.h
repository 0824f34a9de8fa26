// What is written without a simulation: the NEC-2 deck (--nec) and the cut list
// (--build-sheet), from the same stored values the screen shows.
#pragma once

#include "app/analysis_request.h"
#include "app/batch_entries.h"
#include "app/output.h"

#include <cstdio>
#include <string_view>

namespace antena {

// The deck of the one entry (with --build-sheet its cut list as comment cards), with
// --height the one the analysis runs over that ground; "-" reads it from standard input,
// which must then hold exactly one. Exit status 0 when it was written whole, 1 otherwise; a
// failed write is `out`'s to say.
int writeDeck(EntrySource& entries, const AnalysisRequest& request, Output& out, std::FILE* err);

// The cut list of each entry, as text or CSV, up to the first write that fails.
int writeBuildSheets(EntrySource& entries, const AnalysisRequest& request, bool csv, Output& out,
                     std::FILE* err);

} // namespace antena
