#include "analysis/analyze.h"

#include <cmath>
#include <optional>

namespace antena {
namespace {

// 0.05 dB: the lossless run's gain may print that much below the lossy one's by rounding.
constexpr double efficiencyRoundingBound = 1.0116;

} // namespace

Result<AnalysedDesign> analyseDesign(std::string_view entry, Single designMHz,
                                     const AntennaResults& results, const DeckOptions& options,
                                     AntennaSimulator& simulator, JobScheduler& jobs,
                                     const StudyRequest& study) {
    if (Result<void> check = checkDesignDeck(designMHz, results, options); !check)
        return check.failure();
    DeckOptions freeSpace = options;
    freeSpace.ground.reset();
    freeSpace.cuts = PatternCuts::FreeSpace;
    freeSpace.aluminiumLoss = true;
    // The radiation efficiency: the same antenna once more without the aluminium's loss.
    DeckOptions lossless = freeSpace;
    lossless.aluminiumLoss = false;
    lossless.cuts = PatternCuts::Horizontal;
    DeckOptions overGround = options;
    overGround.cuts = PatternCuts::OverGround;
    overGround.aluminiumLoss = true;
    const NecDeck designRun = designDeck(designMHz, results, freeSpace);
    const NecDeck losslessRun = designDeck(designMHz, results, lossless);
    const std::optional<NecDeck> groundRun =
        options.ground ? std::optional(designDeck(designMHz, results, overGround)) : std::nullopt;
    // The runs need nothing of each other: they go at once, so that the analysis takes about
    // one run's time. The jobs are waited for before any return.
    auto run = [&](const NecDeck& deck) {
        return jobs.start([&simulator, &deck] { return simulator.simulate(deck); });
    };
    Job<Result<NecOutput>> designJob = run(designRun);
    Job<Result<NecOutput>> losslessJob = run(losslessRun);
    std::optional<Job<Result<NecOutput>>> groundJob;
    if (groundRun) groundJob.emplace(run(*groundRun));
    const Result<NecOutput> designOutput = designJob.get();
    const Result<NecOutput> losslessOutput = losslessJob.get();
    const std::optional<Result<NecOutput>> groundOutput =
        groundJob ? std::optional(groundJob->get()) : std::nullopt;

    if (!designOutput) return designOutput.failure();
    const std::vector<double> frequencies = sweepFrequencies(designMHz);
    Result<std::vector<AnalysisFigures>> figures = analysisFigures(*designOutput, frequencies);
    if (!figures) return figures.failure();
    std::vector<AnalysisFigures>& sweep = *figures;

    if (!losslessOutput) return losslessOutput.failure();
    const Result<std::vector<double>> peaks = horizontalPeaks(*losslessOutput, frequencies);
    if (!peaks) return peaks.failure();
    for (std::size_t i = 0; i < sweep.size(); ++i) {
        double ratio = std::pow(10, (sweep[i].horizontal.peakGainDb - (*peaks)[i]) / 10);
        // Gains printed to 0.01 dB: a lossless gain a hair below the lossy one is a tie.
        if (ratio > 1 && ratio <= efficiencyRoundingBound) ratio = 1;
        sweep[i].efficiency = ratio;
        if (Result<void> usable = usableFigures(sweep[i]); !usable) return usable.failure();
    }
    AnalysedDesign design;
    design.entry = entry;
    design.designMHz = designMHz;
    design.diameterMm = options.diameterMm;
    design.segments = options.segments;
    design.retuned = options.retuned.has_value();
    design.sweep = std::move(sweep);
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
    if (study.match || study.bandwidth) {
        Result<MatchStudy> studied = studyMatch(
            designMHz, results, freeSpace, atDesign(design).feedImpedance, study.match, simulator);
        if (!studied) return studied.failure();
        design.study = std::move(*studied);
        design.studyRequest = study;
    }
    return design;
}

} // namespace antena
