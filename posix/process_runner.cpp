#include "posix/process_runner.h"

#include "posix/host_errors.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h> // environ

namespace antena {

namespace {

// Ignores one signal for the lifetime of the object, then puts the old action back.
class IgnoredSignal {
  public:
    explicit IgnoredSignal(int signal) : signal_(signal) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        saved_ = sigaction(signal_, &ignore, &old_) == 0;
    }
    ~IgnoredSignal() {
        if (saved_) sigaction(signal_, &old_, nullptr);
    }
    IgnoredSignal(const IgnoredSignal&) = delete;
    IgnoredSignal& operator=(const IgnoredSignal&) = delete;

  private:
    int signal_;
    struct sigaction old_ {};
    bool saved_ = false;
};

class SpawnAttributes {
  public:
    SpawnAttributes() : error_(posix_spawnattr_init(&attr_)), initialised_(error_ == 0) {}
    ~SpawnAttributes() {
        if (initialised_) posix_spawnattr_destroy(&attr_);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    // Default actions for every signal and an empty mask, whatever the parent has set up.
    int prepare() {
        if (!initialised_) return error_;
        sigset_t all;
        sigfillset(&all);
        sigdelset(&all, SIGKILL);
        sigdelset(&all, SIGSTOP);
        sigset_t none;
        sigemptyset(&none);
        if (int e = posix_spawnattr_setsigdefault(&attr_, &all)) return e;
        if (int e = posix_spawnattr_setsigmask(&attr_, &none)) return e;
        return posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    const posix_spawnattr_t* get() const { return &attr_; }

  private:
    posix_spawnattr_t attr_{};
    int error_ = 0;
    bool initialised_ = false;
};

} // namespace

std::optional<PlatformFailure> PosixProcessRunner::run(const std::string& path,
                                                       const std::vector<std::string>& arguments) {
    std::vector<std::string> words;
    words.reserve(arguments.size() + 1);
    words.push_back(path);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    SpawnAttributes attributes;
    if (int e = attributes.prepare()) return failureForErrno(e);

    // The keys go to the child, which is in the same process group; the parent waits on.
    IgnoredSignal interrupt(SIGINT);
    IgnoredSignal quit(SIGQUIT);

    pid_t child = 0;
    if (int e = posix_spawn(&child, path.c_str(), nullptr, attributes.get(), argv.data(), environ))
        return failureForPath(e, path); // a missing directory is "path not found", as for files
    int status = 0;
    // ECHILD (the child reaped elsewhere) still means it has run and ended.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return std::nullopt;
}

std::vector<StringValue> hostEnvironment() {
    std::vector<StringValue> entries;
    for (char** entry = environ; entry && *entry; ++entry) entries.emplace_back(*entry);
    return entries;
}

} // namespace antena
