// What the optimiser asks of a simulation: a candidate's figures at a few frequencies, the
// feed and the gain straight forward and straight back, without any pattern cut.
#pragma once

#include "analysis/yagi_geometry.h"

#include <complex>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace antena {

struct BandPoint {
    double frequencyMHz = 0;
    std::complex<double> feedOhm; // at the centre of the driven element, as it is
    double forwardGainDbi = 0;    // along the boom, towards the directors
    double backGainDbi = 0;       // along the boom, towards the reflector
};

struct EvaluationFailure {
    std::string message;
    // No run can work (the simulator is missing): the optimiser gives up at once. Otherwise
    // only this candidate failed, and the search goes on without it.
    bool fatal = false;
};

using EvaluationResult = std::variant<std::vector<BandPoint>, EvaluationFailure>;

class YagiEvaluator {
  public:
    virtual ~YagiEvaluator() = default;
    // One simulation of the candidate with `segments` on every element (odd), giving one point
    // per frequency in their order. Called from several threads at once.
    virtual EvaluationResult evaluate(const YagiGeometry& candidate,
                                      std::span<const double> frequenciesMHz, int segments) = 0;
};

} // namespace antena
