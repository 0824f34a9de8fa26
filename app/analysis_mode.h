// The design checked by an antenna simulator: the NEC-2 deck, the analysis report or CSV,
// and the polar plots, from the same stored values the screen shows.
#pragma once

#include "analysis/lengths.h"
#include "analysis/simulator.h"
#include "app/batch_entries.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace antena {

struct AnalysisRequest {
    bool deck = false;    // --nec
    bool analyze = false; // --analyze
    std::optional<double> diameterMm;
    std::optional<std::string_view> patternFile;
    bool match = false;            // --match: the match to 50 ohm, designed and simulated
    bool bandwidth = false;        // --bandwidth: the SWR bands from a sweep
    bool buildSheet = false;       // --build-sheet: the cut list
    std::optional<Units> units;    // --units metric|imperial
    std::optional<double> heightM; // --height: over ground
    std::optional<std::pair<double, double>> groundEps; // --ground EPS,SIGMA
    bool perfectGround = false;                         // --ground perfect
    std::optional<double> timeoutSeconds; // --timeout: each simulator run's time limit
};

// Takes the analysis option at arguments[index] (and its value, moving index past it).
// Returns false when the argument is not one of them; a bad value sets problem.
bool takeAnalysisOption(const std::vector<std::string_view>& arguments, std::size_t& index,
                        AnalysisRequest& request, std::string& problem);

// The whole request checked against the rest of the command line; the problem, if any.
std::optional<std::string> analysisProblem(const AnalysisRequest& request, bool csv,
                                           std::size_t entries);

// Exit status 0 when everything asked for was written, 1 otherwise.
int writeDeck(std::string_view entry, const AnalysisRequest& request, std::FILE* out,
              std::FILE* err);
// --build-sheet without --nec or --analyze: the cut list of each entry, as text or CSV.
int writeBuildSheets(EntrySource& entries, const AnalysisRequest& request, bool csv, std::FILE* out,
                     std::FILE* err);
// Each entry's analysis is one job; jobs run on up to `workers` threads at once (0: one per
// processor), at most twice as many are held at a time however many entries come, and each
// one's report (or failure) is written as soon as it and all before it are done, in entry
// order. The simulator is called from those threads at once. A simulator that is not there
// at all is said once, and ends the run.
int runAnalysis(EntrySource& entries, const AnalysisRequest& request, bool csv,
                AntennaSimulator& simulator, std::FILE* out, std::FILE* err, unsigned workers = 0);

// The line that reports an entry's failure: the entry and the message, both escaped (the
// message may quote the simulator's own words), one line.
std::string failureLine(std::string_view entry, const std::string& message);

} // namespace antena
