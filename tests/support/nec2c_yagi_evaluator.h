// The optimiser's evaluator on a real simulator: a small deck of the candidate (five straight
// aluminium wires across the boom, fed at the centre of the driven element, free space), one
// run for all the frequencies, and only the points straight forward and straight back.
#pragma once

#include "analysis/nec_output.h"
#include "analysis/simulator.h"
#include "analysis/yagi_evaluator.h"

#include <charconv>
#include <cmath>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace antena::test {

inline void appendField(std::string& out, double value) {
    char text[32];
    auto written = std::to_chars(text, text + sizeof text, value);
    out += ' ';
    out.append(text, written.ptr);
}

// Tags 1-5 from the reflector; x along the boom (forward), each element along y.
inline std::string candidateDeck(const YagiGeometry& g, std::span<const double> frequenciesMHz,
                                 int segments) {
    std::string deck = "CM Five-element Yagi, a candidate of the optimiser\nCE\n";
    for (std::size_t i = 0; i < yagiElementCount; ++i) {
        deck += "GW";
        for (double v : {static_cast<double>(i + 1), static_cast<double>(segments), g.positionsM[i],
                         -g.lengthsM[i] / 2, 0.0, g.positionsM[i], g.lengthsM[i] / 2, 0.0,
                         g.diameterMm / 2000})
            appendField(deck, v);
        deck += '\n';
    }
    deck += "GE 0\nEK 0\nLD 5 0 0 0 3.5E+07\nPT -1 0 0 0\n";
    for (double f : frequenciesMHz) {
        deck += "FR 0 1 0 0";
        appendField(deck, f);
        deck += " 0\nEX 0 2 " + std::to_string(segments / 2 + 1) + " 0 1 0\n";
        // theta 90 (the plane of the elements), phi 0 forward and 180 back.
        deck += "RP 0 1 2 1000 90 0 0 180\n";
    }
    deck += "EN\n";
    return deck;
}

class Nec2cYagiEvaluator : public YagiEvaluator {
  public:
    explicit Nec2cYagiEvaluator(AntennaSimulator& simulator) : simulator_(simulator) {}

    EvaluationResult evaluate(const YagiGeometry& candidate, std::span<const double> frequenciesMHz,
                              int segments) override {
        auto out = simulator_.simulate(candidateDeck(candidate, frequenciesMHz, segments));
        if (auto* failure = std::get_if<SimulatorFailure>(&out))
            return EvaluationFailure{failure->message, failure->missing};
        auto parsed = parseNecOutput(std::get<std::string>(out));
        if (auto* why = std::get_if<std::string>(&parsed)) return EvaluationFailure{*why, false};
        const NecOutput& necOut = std::get<NecOutput>(parsed);
        if (necOut.frequencies.size() != frequenciesMHz.size())
            return EvaluationFailure{"the simulator gave another number of frequencies", false};
        std::vector<BandPoint> points;
        for (std::size_t i = 0; i < frequenciesMHz.size(); ++i) {
            const FrequencyOutput& f = necOut.frequencies[i];
            if (f.feedImpedances.size() != 1 || f.patterns.size() != 1 || f.patterns[0].size() != 2)
                return EvaluationFailure{"the simulator's output has another shape", false};
            BandPoint p;
            p.frequencyMHz = frequenciesMHz[i];
            p.feedOhm = f.feedImpedances[0];
            for (const PatternPoint& q : f.patterns[0])
                (std::abs(q.phi) < 1 ? p.forwardGainDbi : p.backGainDbi) = q.gainDb;
            points.push_back(p);
        }
        return points;
    }

  private:
    AntennaSimulator& simulator_;
};

} // namespace antena::test
