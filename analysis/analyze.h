// One design through the simulator: its decks, their runs at once, the reading and the
// figures, and the further study when asked.
#pragma once

#include "analysis/analysed_design.h"
#include "analysis/job_scheduler.h"
#include "analysis/nec_deck.h"
#include "analysis/simulator.h"
#include "calc/result.h"

#include <string_view>

namespace antena {

// Every run goes through `simulator` on the threads of `jobs`; with `study`, the further
// runs of the match and the bandwidth too. The entry's text must outlive the design.
Result<AnalysedDesign> analyseDesign(std::string_view entry, Single designMHz,
                                     const AntennaResults& results, const DeckOptions& options,
                                     AntennaSimulator& simulator, JobScheduler& jobs,
                                     const StudyRequest& study = {});

} // namespace antena
