// The optimiser's runs on the antenna simulator: a small deck of the candidate, one run for
// all its frequencies, and at each only the feed and the gain straight forward and back.
#pragma once

#include "analysis/nec_cards.h"
#include "analysis/simulator.h"
#include "analysis/yagi_evaluator.h"

#include <span>

namespace antena {

// Five straight wires across the boom (tags 1-5 from the reflector, forward being +x), as the
// design deck has them: the extended kernel, the aluminium's loss, no currents printed; then
// for each frequency its FR card, the source on the centre segment of the driven element and
// one pattern request of two points in the plane of the elements, straight forward and
// straight back.
NecDeck candidateDeck(const YagiGeometry& candidate, std::span<const double> frequenciesMHz,
                      int segments);

class SimulatedYagi final : public YagiEvaluator {
  public:
    explicit SimulatedYagi(AntennaSimulator& simulator) : simulator_(simulator) {}
    // The run's figures, or the simulator's failure; figures that are no figures at all (out
    // of a Yagi's bounds, nec2c's marker for none) fail the candidate.
    EvaluationResult evaluate(const YagiGeometry& candidate, std::span<const double> frequenciesMHz,
                              int segments) override;

  private:
    AntennaSimulator& simulator_;
};

} // namespace antena
