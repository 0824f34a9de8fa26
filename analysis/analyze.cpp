#include "analysis/analyze.h"

#include "analysis/nec_output.h"

#include <cmath>
#include <future>
#include <optional>

namespace antena {
namespace {

// A deck of this design through the simulator, read.
std::variant<NecOutput, std::string> simulated(Single designMHz, const AntennaResults& results,
                                               const DeckOptions& options,
                                               AntennaSimulator& simulator) {
    auto run = simulator.simulate(writeNecDeck(designMHz, results, options));
    if (auto* failure = std::get_if<SimulatorFailure>(&run)) return failure->message;
    return parseNecOutput(std::get<std::string>(run));
}

// 0.05 dB: the lossless run's gain may print that much below the lossy one's by rounding.
constexpr double efficiencyRoundingBound = 1.0116;

} // namespace

std::variant<AnalysedDesign, std::string>
analyseDesign(std::string_view entry, Single designMHz, const AntennaResults& results,
              const DeckOptions& options, AntennaSimulator& simulator, const StudyRequest& study) {
    if (auto problem = deckProblem(designMHz, results, options)) return *problem;
    DeckOptions freeSpace = options;
    freeSpace.ground.reset();
    freeSpace.cuts = PatternCuts::FreeSpace;
    freeSpace.aluminiumLoss = true;
    // The lossless run (for the efficiency) and the run over ground need nothing of the
    // design run: they go at once, so that the analysis takes about one run's time.
    DeckOptions lossless = freeSpace;
    lossless.aluminiumLoss = false;
    lossless.cuts = PatternCuts::Horizontal;
    auto losslessFuture = std::async(
        std::launch::async, [&] { return simulated(designMHz, results, lossless, simulator); });
    DeckOptions overGround = options;
    overGround.cuts = PatternCuts::OverGround;
    overGround.aluminiumLoss = true;
    std::optional<std::future<std::variant<NecOutput, std::string>>> groundFuture;
    if (options.ground)
        groundFuture = std::async(std::launch::async, [&] {
            return simulated(designMHz, results, overGround, simulator);
        });
    auto parsed = simulated(designMHz, results, freeSpace, simulator);
    // Every run is waited for before any return, so none outlives what it refers to.
    auto losslessRun = losslessFuture.get();
    std::optional<std::variant<NecOutput, std::string>> groundRun;
    if (groundFuture) groundRun = groundFuture->get();
    if (auto* problem = std::get_if<std::string>(&parsed)) return *problem;
    const NecOutput& output = std::get<NecOutput>(parsed);
    const std::vector<double> frequencies = sweepFrequencies(designMHz);
    auto figures = analysisFigures(output, frequencies, options.patternPoints);
    if (auto* problem = std::get_if<std::string>(&figures)) return *problem;
    auto& sweep = std::get<std::vector<AnalysisFigures>>(figures);

    // The radiation efficiency: the same antenna once more without the aluminium's loss.
    if (auto* problem = std::get_if<std::string>(&losslessRun)) return *problem;
    auto peaks =
        horizontalPeaks(std::get<NecOutput>(losslessRun), frequencies, options.patternPoints);
    if (auto* problem = std::get_if<std::string>(&peaks)) return *problem;
    for (std::size_t i = 0; i < sweep.size(); ++i) {
        double ratio = std::pow(
            10, (sweep[i].horizontal.peakGainDb - std::get<std::vector<double>>(peaks)[i]) / 10);
        // Gains printed to 0.01 dB: a lossless gain a hair below the lossy one is a tie.
        if (ratio > 1 && ratio <= efficiencyRoundingBound) ratio = 1;
        sweep[i].efficiency = ratio;
        if (auto problem = unusableFigures(sweep[i])) return *problem;
    }
    AnalysedDesign design;
    design.entry = entry;
    design.designMHz = designMHz;
    design.diameterMm = options.diameterMm;
    design.segments = options.segments;
    design.sweep = std::move(std::get<std::vector<AnalysisFigures>>(figures));
    // analysisFigures has checked the cuts of every frequency already.
    auto cuts = planeCuts(output.frequencies[frequencies.size() / 2], options.patternPoints);
    auto& [horizontal, vertical] = std::get<std::pair<PlaneCut, PlaneCut>>(cuts);
    design.horizontal = std::move(horizontal);
    design.vertical = std::move(vertical);

    if (groundRun) {
        if (auto* problem = std::get_if<std::string>(&*groundRun)) return *problem;
        const NecOutput& groundOutput = std::get<NecOutput>(*groundRun);
        auto ground = groundFigures(groundOutput, frequencies, groundCutPoints);
        if (auto* problem = std::get_if<std::string>(&ground)) return *problem;
        design.ground = options.ground;
        design.groundSweep = std::move(std::get<std::vector<GroundFigures>>(ground));
        design.elevation = std::get<ElevationCut>(
            elevationCut(groundOutput.frequencies[frequencies.size() / 2], groundCutPoints));
    }
    if (study.match || study.bandwidth) {
        auto studied = studyMatch(designMHz, results, freeSpace, atDesign(design).feedImpedance,
                                  study.match, simulator);
        if (auto* problem = std::get_if<std::string>(&studied)) return *problem;
        design.study = std::move(std::get<MatchStudy>(studied));
        design.studyRequest = study;
    }
    return design;
}

} // namespace antena
