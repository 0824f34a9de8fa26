// One design through the simulator: the deck, the run, the reading and the figures.
#pragma once

#include "analysis/nec_deck.h"
#include "analysis/report.h"
#include "analysis/simulator.h"

#include <string>
#include <variant>

namespace antena {

// With `study`, the further runs of the match and the bandwidth, through the same simulator.
std::variant<AnalysedDesign, std::string> analyseDesign(std::string_view entry, Single designMHz,
                                                        const AntennaResults& results,
                                                        const DeckOptions& options,
                                                        AntennaSimulator& simulator,
                                                        const StudyRequest& study = {});

} // namespace antena
