// What the optimiser asks of a simulation: a candidate's figures at a few frequencies, the
// feed and the gain straight forward and straight back, without any pattern cut.
#pragma once

#include "analysis/yagi_geometry.h"
#include "calc/result.h"

#include <complex>
#include <span>
#include <vector>

namespace antena {

struct BandPoint {
    double frequencyMHz = 0;
    std::complex<double> feedOhm; // at the centre of the driven element, as it is
    double forwardGainDbi = 0;    // along the boom, towards the directors
    double backGainDbi = 0;       // along the boom, towards the reflector
};

// One point per frequency asked for, in their order; or why not. A failure that says the
// simulator is missing ends the optimisation at once; any other fails only this candidate,
// and the search goes on without it.
using EvaluationResult = Result<std::vector<BandPoint>>;

class YagiEvaluator {
  public:
    virtual ~YagiEvaluator() = default;
    // One simulation of the candidate with `segments` on every element (odd). Called from
    // several threads at once.
    virtual EvaluationResult evaluate(const YagiGeometry& candidate,
                                      std::span<const double> frequenciesMHz, int segments) = 0;
};

} // namespace antena
