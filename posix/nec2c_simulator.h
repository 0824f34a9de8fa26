// The antenna simulator on the host: Debian's nec2c, found on PATH, run on a deck written to
// a private temporary directory that is removed with all it holds on every way out. Each run
// has a limit of processor time, so that a loaded or emulated machine, which runs it slower,
// never ends a run that is working, and a much larger one of wall-clock time for a run that
// sleeps; any number may run at once, from any threads.
#pragma once

#include "analysis/simulator.h"

#include <optional>
#include <string>
#include <string_view>

namespace antena {

class Nec2cSimulator : public AntennaSimulator {
  public:
    // The program is looked up on PATH; another name is for tests. Without a time limit,
    // each run gets defaultTimeLimitSeconds of its deck, of processor time; the wall clock's
    // bound is wallClockFactor times that unless given.
    explicit Nec2cSimulator(std::string program = "nec2c",
                            std::optional<double> timeLimitSeconds = std::nullopt,
                            std::optional<double> wallClockSeconds = std::nullopt)
        : program_(std::move(program)), timeLimit_(timeLimitSeconds), wallClock_(wallClockSeconds) {
    }
    // The deck's text (deckText), nec2c on it, and its output read against the deck.
    Result<NecOutput> simulate(const NecDeck& deck) override;
    // One run of a deck's text as it is (one written by hand): what the program printed. The
    // run ends at the time limits (given, or else those of a deck of no size), and at every
    // ending signal (simulation_signals.h); the simulator is then asked to end (SIGTERM), and
    // made to (SIGKILL) after a short grace. An ending signal then takes its usual effect
    // once every run's files are gone.
    Result<std::string> run(std::string_view deckText) const;

  private:
    Result<std::string> run(std::string_view deckText, double timeLimitSeconds) const;

    std::string program_;
    std::optional<double> timeLimit_, wallClock_;
};

// How long a simulator asked to end has before it is made to.
inline constexpr int endingGraceMilliseconds = 1000;

extern const char* const nec2cInstallHint;

} // namespace antena
