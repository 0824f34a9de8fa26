#include "posix/nec2c_simulator.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h> // environ
#include <vector>

namespace antena {

const char* const nec2cInstallHint =
    "nec2c is not installed: install it with 'sudo apt-get install nec2c'";

namespace {

volatile std::sig_atomic_t caughtSignal = 0;

extern "C" void noteSignal(int signal) {
    caughtSignal = signal;
}

constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP};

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

// While alive, an ending signal is only noted; at the end the old actions come back and a
// noted signal is raised again, after every file is gone.
class DeferredSignals {
  public:
    DeferredSignals() {
        caughtSignal = 0;
        struct sigaction note {};
        note.sa_handler = noteSignal;
        sigemptyset(&note.sa_mask);
        for (std::size_t i = 0; i < std::size(endingSignals); ++i)
            saved_[i] = sigaction(endingSignals[i], &note, &old_[i]) == 0;
    }
    ~DeferredSignals() {
        for (std::size_t i = 0; i < std::size(endingSignals); ++i)
            if (saved_[i]) sigaction(endingSignals[i], &old_[i], nullptr);
        if (int signal = caughtSignal) std::raise(signal);
    }
    DeferredSignals(const DeferredSignals&) = delete;
    DeferredSignals& operator=(const DeferredSignals&) = delete;

  private:
    struct sigaction old_[std::size(endingSignals)]{};
    bool saved_[std::size(endingSignals)] = {};
};

std::string errnoText(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

// A directory only this user can enter, and the files made in it; all removed at the end.
class PrivateDirectory {
  public:
    PrivateDirectory() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = (base && base[0] == '/') ? base : "/tmp";
        pattern += "/antena-nec.XXXXXX";
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
        else
            error_ = errno;
    }
    ~PrivateDirectory() {
        for (const std::string& f : files_) ::unlink(f.c_str());
        if (!path_.empty()) ::rmdir(path_.c_str());
    }
    PrivateDirectory(const PrivateDirectory&) = delete;
    PrivateDirectory& operator=(const PrivateDirectory&) = delete;

    int error() const { return error_; }

    // A new empty file, open for writing, or -1 with errno set.
    int makeFile(const char* stem, std::string& name) {
        name = path_ + "/" + stem + ".XXXXXX";
        int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) files_.push_back(name);
        return fd;
    }

  private:
    std::string path_;
    std::vector<std::string> files_;
    int error_ = 0;
};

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
    Descriptor fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return std::nullopt;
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

std::string lastLine(const std::string& text) {
    std::size_t end = text.find_last_not_of(" \t\r\n");
    if (end == std::string::npos) return {};
    std::size_t start = text.find_last_of('\n', end);
    start = start == std::string::npos ? 0 : start + 1;
    start = text.find_first_not_of(" \t", start);
    return text.substr(start, end + 1 - start);
}

class FileActions {
  public:
    FileActions() : ok_(posix_spawn_file_actions_init(&actions_) == 0) {}
    ~FileActions() {
        if (ok_) posix_spawn_file_actions_destroy(&actions_);
    }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    // Standard input and output from and to nowhere, errors into the given file.
    int prepare(int errorFd) {
        if (!ok_) return ENOMEM;
        if (int e = posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0))
            return e;
        if (int e = posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0))
            return e;
        return posix_spawn_file_actions_adddup2(&actions_, errorFd, 2);
    }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_{};
    bool ok_;
};

std::variant<std::string, SimulatorFailure> runInPrivateDirectory(const std::string& program,
                                                                  std::string_view deck) {
    auto failure = [](std::string message) { return SimulatorFailure{std::move(message)}; };
    PrivateDirectory dir;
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
    if (int e = actions.prepare(errorFd.get())) return failure(errnoText("cannot run nec2c", e));
    std::vector<std::string> words{program, "-i", deckName, "-o", outputName};
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    if (caughtSignal) return failure("interrupted");
    if (!executableOnPath(program)) return failure(nec2cInstallHint);
    pid_t child = 0;
    if (int e = posix_spawnp(&child, program.c_str(), actions.get(), nullptr, argv.data(), environ))
        return failure(e == ENOENT ? std::string(nec2cInstallHint)
                                   : errnoText(("cannot run " + program).c_str(), e));
    int status = 0;
    bool toldToEnd = false;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return failure(errnoText("lost the simulator", errno));
        // A termination sent to this process alone must reach the simulator as well.
        if (caughtSignal && !toldToEnd) {
            ::kill(child, SIGTERM);
            toldToEnd = true;
        }
    }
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

std::variant<std::string, SimulatorFailure> Nec2cSimulator::simulate(std::string_view deck) {
    DeferredSignals deferred;
    return runInPrivateDirectory(program_, deck);
}

} // namespace antena
