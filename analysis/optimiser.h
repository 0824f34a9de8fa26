// The design retuned: the five lengths and the three inner places along the same boom (the
// reflector at its start, the last director at its end), so that the goals hold across the
// band. NLopt's BOBYQA minimises the squared shortfalls from the goals, from several seeded
// starts at once on a coarse model, then on the design's own segmentation.
#pragma once

#include "analysis/job_scheduler.h"
#include "analysis/optimisation_goals.h"
#include "analysis/yagi_evaluator.h"
#include "analysis/yagi_geometry.h"
#include "calc/result.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace antena {

enum class SearchMethod { Bobyqa, Cobyla };

struct OptimiserSettings {
    // Simulator runs in all, the design's own and the final ones included; never exceeded.
    int budget = 2000;
    // Runs kept for the design's segmentation at the end (of the budget): the check of the
    // search's winner, and the steps that mend it where the finer model misses a goal.
    int finalReserve = 25;
    // The design itself and perturbations of it, searched independently. A fixed number, not
    // the processors': the result must not depend on the machine.
    int starts = 8;
    std::uint64_t seed = 1;
    int searchSegments = 21; // per element while searching
    int finalSegments = 51;  // the design's: the reference and the final runs
    SearchMargins margins;   // the search's limits are stricter by these
    // How far a variable may move: each length by this fraction of its own, each inner place
    // by this fraction of the smallest spacing (so that the elements keep their order).
    double lengthRange = 0.1;
    double positionRange = 0.4;
    // How far the perturbed starts stand from the design, as fractions of those ranges.
    double startSpread = 0.25;
    SearchMethod method = SearchMethod::Bobyqa;
    // The final stage runs, and the result is, the lengths and inner places rounded to this
    // many decimals of a metre (what a cut list gives); none: as found.
    std::optional<int> cutDecimals;
    // A start's local search begins afresh from its best point after this many runs of it:
    // each run of a search repeats its path so far (see optimiser.cpp), which this bounds.
    int restartAfter = 300;
    // Set (from any thread, or a signal handler) to stop: the best so far is the result.
    const std::atomic<bool>* stop = nullptr;
    // After every run, with the runs made so far; from the scheduler's threads, one at a time.
    std::function<void(int runs)> progress;
};

struct OptimisationResult {
    YagiGeometry design;
    std::vector<BandPoint> designFigures; // at finalSegments
    YagiGeometry best;                    // the design where nothing better was found
    std::vector<BandPoint> bestFigures;
    int bestSegments = 0; // of bestFigures: finalSegments unless stopped before the end
    GoalLimits limits;
    GoalVerdicts verdicts{}; // of best, against the goals themselves
    bool met = false;        // every goal
    int runs = 0;            // simulator runs made in all
    int finalRuns = 0;       // of them on the design's segmentation, its own run included
    int winningStart = -1;   // the start the result comes from (0: the design's; -1: none)
    bool stopped = false;    // by the stop flag
};

// Whether this build has the optimiser (NLopt); without it, optimiseYagi only says so.
bool optimiserBuilt();

// Every run is a job of `jobs` (each round of the starts' searches one job per start), so
// that the runs keep to its bound; the result depends on the seed alone, never on the
// threads. No result when the design's own run fails or the simulator is missing.
Result<OptimisationResult> optimiseYagi(const YagiGeometry& design, const OptimisationGoals& goals,
                                        YagiEvaluator& evaluator, const OptimiserSettings& settings,
                                        JobScheduler& jobs);

} // namespace antena
