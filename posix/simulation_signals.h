// The ending signals while simulations run: each run holds a SimulationSignals for its whole
// life. While any run lives, an ending signal only wakes the runs (each ends its child and
// removes its files); when the last one is done the signal is raised again and takes its
// usual effect. A signal ignored when the first run starts stays ignored, for the child too.
// Any number of runs may live at once, on any threads.
#pragma once

#include <array>
#include <csignal>
#include <cstddef>

namespace antena {

// The signals that end the program, as the terminal's restore knows them (the stop signal is
// left alone: a stopped run just waits).
inline constexpr std::array<int, 10> simulationEndingSignals = {
    SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU, SIGXFSZ};

// Where `signal` stands among them (their count when it is none of them).
std::size_t endingSignalIndex(int signal);
// `signal` unblocked for this thread and raised again. Async-signal-safe.
void raiseAgain(int signal);

class SimulationSignals {
  public:
    SimulationSignals();  // the first live run installs the handlers
    ~SimulationSignals(); // the last one puts them back, then raises a signal that came
    SimulationSignals(const SimulationSignals&) = delete;
    SimulationSignals& operator=(const SimulationSignals&) = delete;

    // An ending signal has come since the first live run started: end this run.
    static bool caught();
    // A descriptor that becomes readable, and stays so, when an ending signal comes (for
    // poll); -1 when none could be made (then poll caught() now and then).
    static int wakeDescriptor();
};

} // namespace antena
