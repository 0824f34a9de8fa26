// The ending signals while a run can still report what it has (the optimiser's best so far):
// the first such signal only sets a stop flag; another one meanwhile ends the program at
// once. When the object goes, the dispositions are put back and the first signal that came
// is raised again, to take its usual effect. A signal ignored when it starts stays ignored.
// The simulator's runs under way take the signals for themselves while they live
// (simulation_signals.h), end their children, and hand the signal on to this one.
#pragma once

#include "app/command_front.h"

#include <atomic>

namespace antena {

class EndingSignalStop final : public EndingSignalHold {
  public:
    explicit EndingSignalStop(std::atomic<bool>& stop); // one at a time
    ~EndingSignalStop() override;
    EndingSignalStop(const EndingSignalStop&) = delete;
    EndingSignalStop& operator=(const EndingSignalStop&) = delete;

    // The signal that set the flag, or 0.
    static int caught();
};

} // namespace antena
