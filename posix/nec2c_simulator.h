// The antenna simulator on the host: Debian's nec2c, found on PATH, run on a deck written to
// a private temporary directory that is removed with all it holds on every way out. Each run
// has a time limit; any number may run at once, from any threads.
#pragma once

#include "analysis/simulator.h"

#include <optional>
#include <string>
#include <string_view>

namespace antena {

class Nec2cSimulator : public AntennaSimulator {
  public:
    // The program is looked up on PATH; another name is for tests. Without a time limit,
    // each run gets defaultTimeLimitSeconds of its deck.
    explicit Nec2cSimulator(std::string program = "nec2c",
                            std::optional<double> timeLimitSeconds = std::nullopt)
        : program_(std::move(program)), timeLimit_(timeLimitSeconds) {}
    // The run ends at its time limit, and at every ending signal (simulation_signals.h); the
    // simulator is then asked to end (SIGTERM), and made to (SIGKILL) after a short grace.
    // An ending signal then takes its usual effect once every run's files are gone.
    std::variant<std::string, SimulatorFailure> simulate(std::string_view deck) override;

  private:
    std::string program_;
    std::optional<double> timeLimit_;
};

// The time one run of the deck may take unless told otherwise: 10 s, plus 20 s for each
// frequency per 1000 segments cubed (the solution's cost grows with their cube; nec2c on a
// desktop takes about a twentieth of that).
double defaultTimeLimitSeconds(std::string_view deck);

// How long a simulator asked to end has before it is made to.
inline constexpr int endingGraceMilliseconds = 1000;

extern const char* const nec2cInstallHint;

} // namespace antena
