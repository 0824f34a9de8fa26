// --analyze: each entry's design checked by the antenna simulator, its report or CSV rows in
// entry order as soon as they can come, and the polar plots.
#pragma once

#include "analysis/simulator.h"
#include "app/analysis_request.h"
#include "app/batch_entries.h"
#include "app/output.h"

#include <atomic>
#include <cstdio>
#include <functional>

namespace antena {

// What a run of the analysis takes from the host besides its output.
struct AnalysisRun {
    // Set (by an ending signal): no further entry is taken, and the optimisations under way
    // end with their best so far, which is reported.
    const std::atomic<bool>* stop = nullptr;
    // The optimiser's progress on standard error (a terminal), by this clock (seconds; the
    // steady clock when empty).
    bool progress = false;
    std::function<double()> clock;
};

// Each entry's analysis is a job of one scheduler with `threads` threads (0: one per
// processor), whose runs go on the same threads, so that no more than that many simulator
// runs go at once. At most twice as many entries are held at a time however many come, and
// each one's report (or failure) is written as soon as it and all before it are done, in
// entry order, up to the first write that fails. A simulator that is not there at all is
// said once, and ends the run. With --optimize each entry's optimisation is its job, its runs
// jobs of the same scheduler, and it is reported as the request asks: the report, its cut
// list, its deck, its analysis or its CSV row. The exit status: 0 when every entry was
// reported (and met its goals).
int runAnalysis(EntrySource& entries, const AnalysisRequest& request, bool csv,
                AntennaSimulator& simulator, Output& out, std::FILE* err, unsigned threads = 0,
                const AnalysisRun& run = {});

} // namespace antena
