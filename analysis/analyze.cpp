#include "analysis/analyze.h"

#include "analysis/nec_output.h"

namespace antena {

std::variant<AnalysedDesign, std::string>
analyseDesign(std::string_view entry, Single designMHz, const AntennaResults& results,
              const DeckOptions& options, AntennaSimulator& simulator, const StudyRequest& study) {
    if (auto problem = deckProblem(designMHz, results, options)) return *problem;
    auto run = simulator.simulate(writeNecDeck(designMHz, results, options));
    if (auto* failure = std::get_if<SimulatorFailure>(&run)) return failure->message;
    auto parsed = parseNecOutput(std::get<std::string>(run));
    if (auto* problem = std::get_if<std::string>(&parsed)) return *problem;
    const NecOutput& output = std::get<NecOutput>(parsed);
    const std::vector<double> frequencies = sweepFrequencies(designMHz);
    auto figures = analysisFigures(output, frequencies, options.patternPoints);
    if (auto* problem = std::get_if<std::string>(&figures)) return *problem;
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
    if (study.match || study.bandwidth) {
        auto studied = studyMatch(designMHz, results, options, atDesign(design).feedImpedance,
                                  study.match, simulator);
        if (auto* problem = std::get_if<std::string>(&studied)) return *problem;
        design.study = std::move(std::get<MatchStudy>(studied));
        design.studyRequest = study;
    }
    return design;
}

} // namespace antena
