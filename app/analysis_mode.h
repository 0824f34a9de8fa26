// --analyze: each entry's design checked by the antenna simulator, its report or CSV rows in
// entry order as soon as they can come, and the polar plots.
#pragma once

#include "analysis/simulator.h"
#include "app/analysis_request.h"
#include "app/batch_entries.h"
#include "app/output.h"

#include <cstdio>

namespace antena {

// Each entry's analysis is a job of one scheduler with `threads` threads (0: one per
// processor), whose runs go on the same threads, so that no more than that many simulator
// runs go at once. At most twice as many entries are held at a time however many come, and
// each one's report (or failure) is written as soon as it and all before it are done, in
// entry order, up to the first write that fails. A simulator that is not there at all is
// said once, and ends the run. The exit status: 0 when every entry was reported.
int runAnalysis(EntrySource& entries, const AnalysisRequest& request, bool csv,
                AntennaSimulator& simulator, Output& out, std::FILE* err, unsigned threads = 0);

} // namespace antena
