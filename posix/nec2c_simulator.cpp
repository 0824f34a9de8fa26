#include "posix/nec2c_simulator.h"

#include "analysis/nec_text.h"
#include "posix/private_directory.h"
#include "posix/simulation_signals.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h> // environ
#include <vector>

namespace antena {

const char* const nec2cInstallHint =
    "nec2c is not installed: install it with 'sudo apt-get install nec2c'";

namespace {

// Looked up before the spawn: not every host's posix_spawn reports a program that cannot be
// executed (under user-mode emulation the child just exits 127).
bool executableOnPath(const std::string& program) {
    if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
    for (;;) {
        const std::size_t colon = dirs.find(':');
        const std::string_view dir = colon == 0 || dirs.empty() ? "." : dirs.substr(0, colon);
        std::string candidate;
        candidate.append(dir).append("/").append(program);
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return true;
        if (colon == std::string_view::npos) return false;
        dirs.remove_prefix(colon + 1);
    }
}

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
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::optional<std::string> readAll(const std::string& name) {
    Descriptor fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    std::string text;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return text;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

// The last line with text in it, as the program wrote it (the caller escapes it), cut to a
// length a message line can hold.
std::string lastLine(const std::string& text) {
    constexpr std::size_t longest = 200;
    std::size_t end = text.find_last_not_of(" \t\r\n");
    if (end == std::string::npos) return {};
    std::size_t start = text.find_last_of('\n', end);
    start = start == std::string::npos ? 0 : start + 1;
    start = text.find_first_not_of(" \t", start);
    std::string line = text.substr(start, end + 1 - start);
    if (line.size() > longest) line = line.substr(0, longest) + "...";
    return line;
}

long long nowMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

class FileActions {
  public:
    FileActions() : ok_(posix_spawn_file_actions_init(&actions_) == 0) {}
    ~FileActions() {
        if (ok_) posix_spawn_file_actions_destroy(&actions_);
    }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    // Standard input and output from and to nowhere, errors into the given file; the
    // private directory as the working directory, so whatever else it writes lands there.
    int prepare(int errorFd, const std::string& directory) {
        if (!ok_) return ENOMEM;
        if (int e = posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0))
            return e;
        if (int e = posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0))
            return e;
        if (int e = posix_spawn_file_actions_adddup2(&actions_, errorFd, 2)) return e;
        return posix_spawn_file_actions_addchdir_np(&actions_, directory.c_str());
    }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_{};
    bool ok_;
};

class SpawnAttributes {
  public:
    SpawnAttributes() : ok_(posix_spawnattr_init(&attr_) == 0) {}
    ~SpawnAttributes() {
        if (ok_) posix_spawnattr_destroy(&attr_);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    // A process group of its own, so that whatever it starts is ended with it; no signal
    // blocked. Dispositions stay as inherited: ignored ones stay ignored, caught ones become
    // the default.
    int prepare() {
        if (!ok_) return ENOMEM;
        sigset_t none;
        sigemptyset(&none);
        if (int e = posix_spawnattr_setsigmask(&attr_, &none)) return e;
        if (int e = posix_spawnattr_setpgroup(&attr_, 0)) return e;
        return posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    }
    const posix_spawnattr_t* get() const { return &attr_; }

  private:
    posix_spawnattr_t attr_{};
    bool ok_;
};

// A spawned simulator in its own process group, waited for without spinning; it never
// outlives the object.
class Child {
  public:
    explicit Child(pid_t pid) : pid_(pid), started_(nowMilliseconds()) {
#ifdef SYS_pidfd_open
        pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#endif
        hasClock_ = clock_getcpuclockid(pid, &clock_) == 0;
    }
    ~Child() {
        if (!reaped_) end();
        if (pidfd_ >= 0) ::close(pidfd_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    enum class Outcome { exited, signalled, processorTime, wallClock };
    // Until it exits, an ending signal comes, it has used `processorLimit` seconds of
    // processor time or the wall clock reaches `deadline` (monotonic ms). It cannot use more
    // processor time than the time that passes (nec2c runs on one thread), so it is looked at
    // only when it could have used up what it has left: no wake-up of its own meanwhile.
    Outcome wait(double processorLimit, long long deadline) {
        for (;;) {
            if (exited()) return Outcome::exited;
            if (SimulationSignals::caught()) return Outcome::signalled;
            const long long now = nowMilliseconds();
            if (now >= deadline) return Outcome::wallClock;
            const double left = processorLimit - processorSeconds();
            if (left <= 0) return Outcome::processorTime;
            pause(std::min(deadline - now, static_cast<long long>(std::ceil(left * 1000))));
        }
    }
    // The processor time it has used, in seconds; where the host does not say, the time
    // since it started.
    double processorSeconds() const {
        timespec t{};
        if (hasClock_ && clock_gettime(clock_, &t) == 0)
            return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
        return static_cast<double>(nowMilliseconds() - started_) / 1000;
    }
    // Asked to end, then made to after the grace; what it started goes with it.
    void end() {
        if (reaped_) return;
        ::kill(-pid_, SIGTERM);
        const long long deadline = nowMilliseconds() + endingGraceMilliseconds;
        while (!exited() && nowMilliseconds() < deadline) pause(deadline - nowMilliseconds());
        reap();
    }
    // Reaps it (it has exited, or is made to now), with anything left in its group.
    void reap() {
        if (reaped_) return;
        // Until reaped, its number stays its own: the group cannot be someone else's.
        ::kill(-pid_, SIGKILL);
        while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
    }
    int status() const {
        return status_;
    }

  private:
    // Whether it has exited, without reaping it.
    bool exited() {
        siginfo_t info{};
        info.si_pid = 0;
        if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
            return errno != EINTR; // ECHILD: nothing more to wait for
        return info.si_pid == pid_;
    }
    // Until it may have exited, or an ending signal has come, at most `milliseconds`.
    void pause(long long milliseconds) {
        const int wake = SimulationSignals::wakeDescriptor();
        pollfd fds[2] = {{pidfd_, POLLIN, 0}, {wake, POLLIN, 0}};
        // Without a process descriptor (an old kernel, an emulator) or a wake pipe, the wait
        // is in steps.
        if (pidfd_ < 0 || wake < 0) milliseconds = std::min(milliseconds, 50LL);
        ::poll(fds, 2, static_cast<int>(std::min(milliseconds, 1000000LL)));
    }

    pid_t pid_;
    long long started_;
    int pidfd_ = -1;
    clockid_t clock_{};
    bool hasClock_ = false;
    int status_ = 0;
    bool reaped_ = false;
};

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", seconds);
    return text;
}

Result<std::string> runInPrivateDirectory(const std::string& program, std::string_view deck,
                                          double timeLimit, double wallClock) {
    auto failure = [](std::string message) { return Failure{std::move(message)}; };
    if (SimulationSignals::caught()) return failure("interrupted");
    if (!executableOnPath(program)) return Failure{nec2cInstallHint, true};
    PrivateDirectory dir("antena-nec");
    if (dir.error()) return failure(errnoText("cannot make a temporary directory", dir.error()));
    std::string deckName, outputName, errorName;
    {
        Descriptor deckFd(dir.makeFile("deck", deckName));
        if (deckFd.get() < 0) return failure(errnoText("cannot write the deck", errno));
        if (!writeAll(deckFd.get(), deck) || ::close(deckFd.release()) != 0)
            return failure(errnoText("cannot write the deck", errno));
    }
    Descriptor outputFd(dir.makeFile("output", outputName));
    Descriptor errorFd(dir.makeFile("errors", errorName));
    if (outputFd.get() < 0 || errorFd.get() < 0)
        return failure(errnoText("cannot make the simulator's output file", errno));

    FileActions actions;
    SpawnAttributes attributes;
    if (int e = actions.prepare(errorFd.get(), dir.path())) {
        return failure(errnoText("cannot run nec2c", e));
    }
    if (int e = attributes.prepare()) return failure(errnoText("cannot run nec2c", e));
    std::vector<std::string> words{program, "-i", deckName, "-o", outputName};
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    if (SimulationSignals::caught()) return failure("interrupted");
    pid_t pid = 0;
    if (int e = posix_spawnp(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(),
                             environ))
        return e == ENOENT ? Failure{nec2cInstallHint, true}
                           : failure(errnoText(("cannot run " + program).c_str(), e));
    Child child(pid);
    switch (child.wait(timeLimit,
                       nowMilliseconds() + static_cast<long long>(std::ceil(wallClock * 1000)))) {
    case Child::Outcome::exited: child.reap(); break;
    case Child::Outcome::signalled: child.end(); return failure("interrupted");
    case Child::Outcome::processorTime:
        child.end();
        return failure(program + " did not finish within " + secondsText(timeLimit) +
                       " s of processor time and was ended (--timeout SECONDS allows longer)");
    case Child::Outcome::wallClock: {
        const double used = child.processorSeconds();
        child.end();
        return failure(program + " did not finish within " + secondsText(wallClock) +
                       " s and was ended, having run for " + secondsText(used) +
                       " s of it (--timeout SECONDS allows longer)");
    }
    }
    const int status = child.status();
    std::optional<std::string> output = readAll(outputName);
    if (WIFSIGNALED(status))
        return failure(program + " was ended by signal " + std::to_string(WTERMSIG(status)));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string why = output ? lastLine(*output) : std::string();
        if (why.empty()) why = lastLine(readAll(errorName).value_or(""));
        return failure(program + " failed (exit status " + std::to_string(WEXITSTATUS(status)) +
                       ")" + (why.empty() ? "" : ": " + why));
    }
    if (!output) return failure(errnoText("cannot read the simulator's output", errno));
    return std::move(*output);
}

} // namespace

Result<NecOutput> Nec2cSimulator::simulate(const NecDeck& deck) {
    Result<std::string> printed =
        run(deckText(deck), timeLimit_.value_or(defaultTimeLimitSeconds(deck)));
    if (!printed) return printed.failure();
    return readNecOutput(*printed, deck);
}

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
