// The simulator as a process with everything it starts, under a supervisor process of its own
// between it and the program, so that nothing it starts outlives its run:
// - the supervisor is a child subreaper where the system has them (Linux): whatever the
//   simulator starts and leaves (also a process that left its group with setsid) becomes the
//   supervisor's child, and is ended with the run;
// - the supervisor and the simulator get a parent-death signal where the system has one: if
//   the program itself is killed (SIGKILL), the supervisor ends the run as at a time limit;
// - only the supervisor is ever the program's child, so the program never reaps a process it
//   did not start, and nothing else of the program (the companion program's launch) changes.
// The supervisor runs between fork and nothing: it calls only async-signal-safe functions on
// what was prepared before the fork.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace antena {

struct SimulatorLaunch {
    std::string program;                // the file run (a path)
    std::vector<std::string> arguments; // its arguments, its name first
    std::string directory;              // its working directory
    int errorFd = -1;                   // its standard error; input and output are /dev/null
    int lockFd = -1;                    // kept open by the supervisor until all have ended
    int graceMilliseconds = 1000;       // between SIGTERM and SIGKILL
    // The simulator's limit of processor time (RLIMIT_CPU, in whole seconds up: SIGXCPU at
    // it, SIGKILL a second later); 0: none.
    double processorSeconds = 0;
};

class SimulatorProcess {
  public:
    SimulatorProcess() = default;
    ~SimulatorProcess(); // ends and reaps whatever still runs
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // 0 once the simulator runs, or the errno of why it could not be started.
    int start(const SimulatorLaunch& launch);

    enum class Outcome { exited, signalled, timeLimit };
    // Until the simulator exits, an ending signal comes (simulation_signals.h) or `deadline`
    // (monotonic milliseconds) passes; never spinning.
    Outcome wait(long long deadline);
    // After it exited: what it left is made to end (SIGKILL) and the supervisor reaped.
    void finish();
    // Everything asked to end (SIGTERM), made to after the grace (SIGKILL), then reaped.
    void end();

    // The simulator's wait status once it has exited; nothing when it was never seen to.
    std::optional<int> status() const { return status_; }
    // The processor time the simulator used, in seconds, once it has exited.
    std::optional<double> processorSeconds() const { return processorSeconds_; }

  private:
    void takeReports();
    bool readReports(int timeoutMilliseconds);
    void waitForSupervisor(long long milliseconds);
    void reapSupervisor();

    int supervisor_ = -1;
    int reports_ = -1;
    int grace_ = 1000;
    bool supervisorGone_ = false; // its end of the report pipe has closed
    bool reaped_ = true;
    std::optional<int> status_;
    std::optional<double> processorSeconds_;
};

// The program that `name` runs: a name with a '/' as it is, another one looked up on PATH
// (/usr/bin:/bin without one); an absolute path, as the simulator starts in another
// directory. Nothing when there is no such executable regular file.
std::optional<std::string> executablePath(const std::string& name);

} // namespace antena
