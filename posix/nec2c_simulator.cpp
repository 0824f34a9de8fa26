/*
 * Runs the external simulator on a deck's text and returns what it printed, or a failure in words.
 * The public calls settle the processor-time limit and meet in the private run, which holds the
 * signal object around the whole job. Inside that, a locked private directory receives the deck,
 * output and error files, the child runs there under both limits, and its exit status decides
 * whether the output is returned or explained as a failure. Locals are declared so that their
 * destructors clean up on each return: the child goes before the descriptors, and those before the
 * directory.
 */
#include "posix/nec2c_simulator.h"

#include "analysis/nec_output.h"
#include "analysis/nec_text.h"
#include "analysis/simulator_messages.h"
#include "posix/output_file.h"
#include "posix/private_directory.h"
#include "posix/simulation_signals.h"
#include "posix/simulator_process.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace antena {

const char* const nec2cInstallHint =
    "nec2c is not installed: install it with 'sudo apt-get install nec2c'";

namespace {

std::string errnoText(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Gives up ownership, so that the caller can close the descriptor itself and see the result;
    // the destructor then finds -1 and does not close the number a second time.
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

// A write may take only part of the text: if 4096 of 10000 bytes go, the loop continues with the
// remaining 5904. An empty text succeeds without a write, and a write that takes nothing counts as
// failure rather than looping forever.
bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Monotonic, so setting the system's clock during a run does not move its deadline. 12 s and
// 345678901 ns give 12345.
long long nowMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The private directories' names. Directories of this name are locked while they are used,
// so that a later run can tell one left by a killed program (and never takes one of a version
// that did not lock them, whose name was another).
constexpr const char* directoryStem = "antena-nec2c";

// Runs may start from several threads: the first does the sweep, and others arriving meanwhile
// wait for it.
void removeAbandonedDirectoriesOnce() {
    static std::once_flag once;
    std::call_once(once, [] { removeAbandonedDirectories(directoryStem); });
}

Result<std::string> runInPrivateDirectory(const std::string& program, std::string_view deck,
                                          double timeLimit, double wallClock) {
    auto failure = [](std::string message) { return Failure{std::move(message)}; };
    if (SimulationSignals::caught()) return failure("interrupted");
    const std::optional<std::string> path = executablePath(program);
    if (!path) return Failure{nec2cInstallHint, true};
    removeAbandonedDirectoriesOnce();
    PrivateDirectory dir(directoryStem);
    if (dir.error()) return failure(errnoText("cannot make a temporary directory", dir.error()));
    std::string deckName, outputName, errorName;
    {
        Descriptor deckFd(dir.makeFile("deck", deckName));
        if (deckFd.get() < 0) return failure(errnoText("cannot write the deck", errno));
        // The close is checked too, since some file systems report a failed write only then.
        if (!writeAll(deckFd.get(), deck) || ::close(deckFd.release()) != 0)
            return failure(errnoText("cannot write the deck", errno));
    }
    Descriptor outputFd(dir.makeFile("output", outputName));
    Descriptor errorFd(dir.makeFile("errors", errorName));
    if (outputFd.get() < 0 || errorFd.get() < 0)
        return failure(errnoText("cannot make the simulator's output file", errno));

    // Named from the run's directory, where nec2c runs: it refuses names over 75 characters,
    // which a long TMPDIR would give a full path.
    auto inDirectory = [](const std::string& file) { return file.substr(file.rfind('/') + 1); };
    const std::vector<std::string> words{program, "-i", inDirectory(deckName), "-o",
                                         inDirectory(outputName)};
    // A signal may have come while the files were being made; no child is started for it.
    if (SimulationSignals::caught()) return failure("interrupted");
    SimulatorProcess child;
    if (int e = child.start({.program = *path,
                             .arguments = words,
                             .directory = dir.path(),
                             .errorFd = errorFd.get(),
                             .lockFd = dir.lockDescriptor(),
                             .graceMilliseconds = endingGraceMilliseconds,
                             .processorSeconds = timeLimit}))
        return e == ENOENT ? Failure{nec2cInstallHint, true}
                           : failure(errnoText(("cannot run " + program).c_str(), e));
    // Rounded up to whole milliseconds, so a small positive bound never becomes zero: 0.0015 s
    // gives 2 ms.
    switch (child.wait(nowMilliseconds() + static_cast<long long>(std::ceil(wallClock * 1000)))) {
    case SimulatorProcess::Outcome::exited: child.finish(); break;
    case SimulatorProcess::Outcome::signalled: child.end(); return failure("interrupted");
    case SimulatorProcess::Outcome::timeLimit: {
        child.end();
        return failure(timeLimitFailure(program, wallClock, child.processorSeconds()));
    }
    }
    if (!child.status()) return failure(program + " was ended");
    const int status = *child.status();
    // Ended by the kernel at its limit of processor time (SIGXCPU, or SIGKILL for one that
    // ignores that).
    const std::optional<double> used = child.processorSeconds();
    // SIGKILL alone does not prove the limit was reached. With a limit of 10 s, a child killed
    // after 3 s is reported below as ended by signal 9.
    if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU ||
                                (WTERMSIG(status) == SIGKILL && used && *used >= timeLimit)))
        return failure(processorTimeFailure(program, timeLimit));
    // Read before the status is judged, because a failed run's last output line serves as its
    // reason; the error file is consulted only when that gives nothing.
    Result<std::string> output = readOutputFile(outputName, longestSimulatorOutput);
    if (WIFSIGNALED(status))
        return failure(program + " was ended by signal " + std::to_string(WTERMSIG(status)));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string why = output ? lastSimulatorLine(*output) : std::string();
        if (why.empty()) {
            const Result<std::string> errors = readOutputFile(errorName, longestSimulatorOutput);
            if (errors) why = lastSimulatorLine(*errors);
        }
        return failure(exitStatusFailure(program, std::to_string(WEXITSTATUS(status)), why));
    }
    // An unreadable output matters only here, after a clean exit; earlier failures take precedence
    // over it.
    if (!output) return failure("cannot read the simulator's output: " + output.message());
    return std::move(*output);
}

} // namespace

Result<NecOutput> Nec2cSimulator::simulate(const NecDeck& deck) {
    Result<std::string> printed =
        run(deckText(deck), timeLimit_.value_or(defaultTimeLimitSeconds(deck)));
    if (!printed) return printed.failure();
    return readNecOutput(*printed, deck);
}

// No parsed deck is at hand to size the limit by, so the default is that of an empty one.
Result<std::string> Nec2cSimulator::run(std::string_view deckText) const {
    return run(deckText, timeLimit_.value_or(defaultTimeLimitSeconds(NecDeck{})));
}

Result<std::string> Nec2cSimulator::run(std::string_view deckText, double timeLimitSeconds) const {
    // First: the files and the child are gone before a signal that came meanwhile acts.
    const SimulationSignals signals;
    return runInPrivateDirectory(program_, deckText, timeLimitSeconds,
                                 wallClock_.value_or(wallClockFactor * timeLimitSeconds));
}

} // namespace antena
