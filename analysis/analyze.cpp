/*
 * Takes one design from stored lengths to a finished AnalysedDesign. It checks the deck, builds a
 * free-space deck and, with ground asked for, a second one over ground, then hands the runs and
 * the further study to the job scheduler together. Once the started jobs are done, the outputs are
 * read in a fixed order: free space, ground, study. The first failure met in that order is what
 * the caller gets, whichever run finished first.
 */
#include "analysis/analyze.h"

#include <optional>

namespace antena {

Result<AnalysedDesign> analyseDesign(std::string_view entry, Single designMHz,
                                     const AntennaResults& results, const DeckOptions& options,
                                     AntennaSimulator& simulator, JobScheduler& jobs,
                                     const StudyRequest& study) {
    if (Result<void> check = checkDesignDeck(designMHz, results, options); !check)
        return check.failure();
    // The study gets this copy too, so its match and bandwidth are worked out in free space even
    // when a height was asked for.
    DeckOptions freeSpace = options;
    freeSpace.ground.reset();
    const NecDeck designRun = designDeck(designMHz, results, freeSpace);
    const std::optional<NecDeck> groundRun =
        options.ground ? std::optional(designDeck(designMHz, results, options)) : std::nullopt;
    // The runs need nothing of each other: they go at once (the study's own runs too, as far
    // as they can), so that the analysis takes about as long as its longest chain of runs.
    // The jobs are waited for before any return.
    auto run = [&](const NecDeck& deck) {
        // The job keeps references to the deck and the simulator, not copies. A deck passed here
        // must therefore live until its job has been collected, as the two locals above do.
        return jobs.start([&simulator, &deck] { return simulator.simulate(deck); });
    };
    Job<Result<NecOutput>> designJob = run(designRun);
    std::optional<Job<Result<NecOutput>>> groundJob;
    if (groundRun) groundJob.emplace(run(*groundRun));
    std::optional<Job<Result<MatchStudy>>> studyJob;
    if (study.runs())
        studyJob.emplace(jobs.start([&] {
            return studyMatch(designMHz, results, freeSpace, study.match, simulator, jobs);
        }));
    // The jobs are collected before any output is tested: returning on a failure here first would
    // destroy decks that another job may still be reading.
    const Result<NecOutput> designOutput = designJob.get();
    const std::optional<Result<NecOutput>> groundOutput =
        groundJob ? std::optional(groundJob->get()) : std::nullopt;
    std::optional<Result<MatchStudy>> studied =
        studyJob ? std::optional(studyJob->get()) : std::nullopt;

    if (!designOutput) return designOutput.failure();
    const std::vector<double> frequencies = sweepFrequencies(designMHz);
    Result<std::vector<AnalysisFigures>> figures = analysisFigures(*designOutput, frequencies);
    if (!figures) return figures.failure();
    AnalysedDesign design;
    design.entry = entry;
    design.designMHz = designMHz;
    design.diameterMm = options.diameterMm;
    design.segments = options.segments;
    design.retuned = options.retuned.has_value();
    design.sweep = std::move(*figures);
    // The middle of the sweep is taken as the design frequency, the same index that atDesign uses;
    // with five frequencies it is index 2.
    std::tie(design.horizontal, design.vertical) =
        planeCuts(designOutput->frequencies[frequencies.size() / 2]);

    if (groundOutput) {
        if (!*groundOutput) return groundOutput->failure();
        const NecOutput& overGroundOutput = **groundOutput;
        Result<std::vector<GroundFigures>> ground = groundFigures(overGroundOutput, frequencies);
        if (!ground) return ground.failure();
        design.ground = options.ground;
        design.groundSweep = std::move(*ground);
        design.elevation = elevationCut(overGroundOutput.frequencies[frequencies.size() / 2]);
    }
    if (studied) {
        if (!*studied) return studied->failure();
        // The outer optional says whether a study was asked for, the inner result whether it
        // succeeded, hence the two dereferences.
        design.study = std::move(**studied);
        design.studyRequest = study;
    }
    return design;
}

} // namespace antena
