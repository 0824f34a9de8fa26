#include "posix/simulator_process.h"

#include "posix/simulation_signals.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h> // environ

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace antena {

namespace {

long long nowMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// What the supervisor tells the program, in order: whether the simulator runs, then its wait
// status once it has exited.
struct Report {
    enum Kind : int { started = 1, exited = 2 };
    int kind = 0;
    int value = 0; // started: 0, or the errno of the failed start; exited: the wait status
    long long processorMicroseconds = -1; // exited: what it used
};

// Everything the supervisor and the simulator use, made before the fork.
struct Prepared {
    const char* program;
    char* const* argv;
    char* const* envp;
    const char* directory;
    int errorFd, lockFd, reportFd;
    pid_t parent;
    int grace;
    rlim_t processorLimit;          // 0: none
    bool termIgnored, childIgnored; // as the program found them, for the simulator
    int openMax;
};

// ---- The supervisor: async-signal-safe calls only, nothing allocated. ----

volatile sig_atomic_t termAsked = 0;
int wakeWrite = -1;

extern "C" void onSupervisorSignal(int signal) {
    const int saved = errno;
    if (signal == SIGTERM) termAsked = 1;
    const char byte = 's';
    ssize_t ignored = ::write(wakeWrite, &byte, 1); // a full pipe has the news already
    (void)ignored;
    errno = saved;
}

void writeReport(int fd, Report::Kind kind, int value, long long processorMicroseconds = -1) {
    const Report r{kind, value, processorMicroseconds};
    while (::write(fd, &r, sizeof r) < 0 && errno == EINTR) {
    }
}

// Closes every descriptor but the three it keeps: those of other runs (their lock, their
// report pipe) must not be held here.
void closeOthers(const Prepared& p) {
    int keep[3] = {p.errorFd, p.lockFd, p.reportFd};
    std::sort(keep, keep + 3);
    int from = 3;
    bool ranges = true;
    for (int fd : keep) {
        if (fd < from) continue;
#ifdef SYS_close_range
        if (ranges && fd > from && ::syscall(SYS_close_range, from, fd - 1, 0) != 0) ranges = false;
#else
        ranges = false;
#endif
        if (!ranges)
            for (int f = from; f < fd; ++f) ::close(f);
        from = fd + 1;
    }
#ifdef SYS_close_range
    if (ranges && ::syscall(SYS_close_range, from, ~0U, 0) == 0) return;
#endif
    for (int f = from; f < p.openMax; ++f) ::close(f);
}

void setDisposition(int signal, void (*handler)(int), int flags = 0) {
    struct sigaction a {};
    a.sa_handler = handler;
    a.sa_flags = flags;
    sigemptyset(&a.sa_mask);
    ::sigaction(signal, &a, nullptr);
}

// Reads a decimal number from text[at...]; at is left after it.
long parseNumber(const char* text, std::size_t size, std::size_t& at) {
    long value = 0;
    while (at < size && text[at] >= '0' && text[at] <= '9') value = value * 10 + (text[at++] - '0');
    return value;
}

// Calls visit(pid) for each child of this process (a single thread): from the kernel's list
// of this thread's children, or else from every process's parent in /proc. Nothing where
// there is no /proc.
template <class Visit> void forEachChild(Visit visit) {
    const int list = ::open("/proc/thread-self/children", O_RDONLY | O_CLOEXEC);
    if (list >= 0) {
        // Numbers and blanks; as many as fit (the rest are seen the next time round).
        char buffer[16384];
        std::size_t have = 0;
        for (;;) {
            const ssize_t n = ::read(list, buffer + have, sizeof buffer - have);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            have += static_cast<std::size_t>(n);
            if (have == sizeof buffer) break;
        }
        ::close(list);
        std::size_t at = 0;
        while (at < have) {
            if (buffer[at] < '0' || buffer[at] > '9') {
                ++at;
                continue;
            }
            const long pid = parseNumber(buffer, have, at);
            if (at < have || have < sizeof buffer) visit(static_cast<pid_t>(pid)); // not cut off
        }
        return;
    }
#ifdef SYS_getdents64
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) return;
    const pid_t self = ::getpid();
    alignas(8) char entries[8192];
    for (;;) {
        const long n = ::syscall(SYS_getdents64, proc, entries, sizeof entries);
        if (n <= 0) break;
        for (long at = 0; at < n;) {
            // struct linux_dirent64: ino (8), offset (8), record length (2), type (1), name.
            unsigned short length = 0;
            std::memcpy(&length, entries + at + 16, sizeof length);
            const char* name = entries + at + 19;
            at += length;
            if (name[0] < '1' || name[0] > '9') continue;
            char path[64] = "/proc/";
            char* end = path + 6;
            for (const char* c = name; *c != '\0' && end < path + 48; ++c) *end++ = *c;
            const char stat[] = "/stat";
            std::memcpy(end, stat, sizeof stat);
            const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            char text[512];
            const ssize_t got = ::read(fd, text, sizeof text);
            ::close(fd);
            if (got <= 0) continue;
            // "pid (name) state ppid ...": the name may hold anything, so from its last ')'.
            std::size_t close = static_cast<std::size_t>(got);
            while (close > 0 && text[close - 1] != ')') --close;
            std::size_t position = close + 3; // ") S "
            if (close == 0 || position >= static_cast<std::size_t>(got)) continue;
            if (parseNumber(text, static_cast<std::size_t>(got), position) != self) continue;
            std::size_t first = 0;
            visit(static_cast<pid_t>(parseNumber(name, 24, first)));
        }
    }
    ::close(proc);
#else
    (void)visit;
#endif
}

// Sends `signal` to the simulator's group while its number is its own (it is not reaped), and
// to every child this supervisor has: what was reparented to it, with the group each such
// child leads.
void signalAll(pid_t simulator, bool simulatorReaped, int signal) {
    if (!simulatorReaped) ::kill(-simulator, signal);
    forEachChild([&](pid_t child) {
        ::kill(child, signal);
        if (child != simulator && ::getpgid(child) == child) ::kill(-child, signal);
    });
}

[[noreturn]] void runSimulator(const Prepared& p, pid_t supervisor, int execErrors) {
    ::setpgid(0, 0); // a group of its own: what it starts in it is ended with it
    // Dispositions as the program found them: caught ones go to the default with the exec,
    // ignored ones stay ignored.
    setDisposition(SIGTERM, p.termIgnored ? SIG_IGN : SIG_DFL);
    setDisposition(SIGCHLD, p.childIgnored ? SIG_IGN : SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
#ifdef PR_SET_PDEATHSIG
    ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
#endif
    if (p.processorLimit > 0) {
        rlimit limit{};
        if (::getrlimit(RLIMIT_CPU, &limit) == 0) {
            limit.rlim_cur = std::min(p.processorLimit, limit.rlim_max);
            limit.rlim_max = std::min(p.processorLimit + 1, limit.rlim_max);
            ::setrlimit(RLIMIT_CPU, &limit);
        }
    }
    if (::getppid() != supervisor) ::_exit(127); // the supervisor is gone already
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open("/dev/null", O_WRONLY);
    int error = 0;
    if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(p.errorFd, 2) < 0 ||
        ::chdir(p.directory) != 0)
        error = errno;
    if (in > 2) ::close(in);
    if (out > 2) ::close(out);
    if (error == 0) {
        ::execve(p.program, p.argv, p.envp);
        error = errno;
    }
    while (::write(execErrors, &error, sizeof error) < 0 && errno == EINTR) {
    }
    ::_exit(127);
}

[[noreturn]] void supervise(const Prepared& p) {
    // The program's handlers are not this process's: every caught signal back to its default.
    for (int s = 1; s < NSIG; ++s) {
        if (s == SIGKILL || s == SIGSTOP) continue;
        struct sigaction a {};
        if (::sigaction(s, nullptr, &a) != 0) continue;
        if ((a.sa_flags & SA_SIGINFO) != 0 || (a.sa_handler != SIG_DFL && a.sa_handler != SIG_IGN))
            setDisposition(s, SIG_DFL);
    }
    closeOthers(p);
    // Nor the program's standard streams: a pipe it writes to ends with the program.
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        for (int fd = 0; fd < 3; ++fd) ::dup2(null, fd);
        if (null > 2) ::close(null);
    }
    int wake[2];
    if (::pipe(wake) != 0) ::_exit(1);
    for (int fd : wake) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    wakeWrite = wake[1];
    setDisposition(SIGTERM, onSupervisorSignal);
    setDisposition(SIGCHLD, onSupervisorSignal, SA_NOCLDSTOP);
    // A report to a program that has died fails, and must not end the supervisor.
    sigset_t onlyPipe;
    sigemptyset(&onlyPipe);
    sigaddset(&onlyPipe, SIGPIPE);
    ::sigprocmask(SIG_SETMASK, &onlyPipe, nullptr);
    // A group of its own, out of the way of the terminal's keys.
    ::setpgid(0, 0);
#ifdef PR_SET_CHILD_SUBREAPER
    ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
#endif
#ifdef PR_SET_PDEATHSIG
    ::prctl(PR_SET_PDEATHSIG, SIGTERM, 0, 0, 0);
#endif
    // The program died before the death signal was set: nothing to start.
    if (::getppid() != p.parent) ::_exit(0);

    int execErrors[2];
    if (::pipe(execErrors) != 0) {
        writeReport(p.reportFd, Report::started, errno);
        ::_exit(0);
    }
    for (int fd : execErrors) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    const pid_t self = ::getpid();
    const pid_t simulator = ::fork();
    if (simulator == 0) runSimulator(p, self, execErrors[1]);
    const int forkError = simulator < 0 ? errno : 0;
    ::close(execErrors[1]);
    int execError = 0;
    if (simulator > 0) {
        int got = 0;
        while (got < static_cast<int>(sizeof execError)) {
            const ssize_t n = ::read(execErrors[0], reinterpret_cast<char*>(&execError) + got,
                                     sizeof execError - static_cast<std::size_t>(got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<int>(n);
        }
        if (got < static_cast<int>(sizeof execError)) execError = 0; // the exec took place
    }
    ::close(execErrors[0]);
    writeReport(p.reportFd, Report::started, forkError != 0 ? forkError : execError);
    if (forkError != 0) ::_exit(0);

    bool reaped = false, killing = false;
    long long killAt = -1;
    for (;;) {
        // Reap what has ended; the simulator's group is killed before its number is freed.
        for (;;) {
            siginfo_t info{};
            info.si_pid = 0;
            if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
                if (errno == EINTR) continue;
                ::_exit(0); // no child left at all: the run is over
            }
            if (info.si_pid == 0) break;
            int status = 0;
            if (info.si_pid == simulator && !reaped) {
                ::kill(-simulator, SIGKILL);
                rusage usage{};
                while (::wait4(simulator, &status, 0, &usage) < 0 && errno == EINTR) {
                }
                reaped = true;
                killing = true; // the run is over: what it left goes now
                const long long used =
                    (static_cast<long long>(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) *
                        1000000 +
                    usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
                if (execError == 0) writeReport(p.reportFd, Report::exited, status, used);
            } else {
                while (::waitpid(info.si_pid, &status, 0) < 0 && errno == EINTR) {
                }
            }
        }
        if (termAsked != 0 && killAt < 0) {
            signalAll(simulator, reaped, SIGTERM);
            killAt = nowMilliseconds() + p.grace;
        }
        if (killAt >= 0 && nowMilliseconds() >= killAt) killing = true;
        if (killing) signalAll(simulator, reaped, SIGKILL);
        int timeout = -1;
        if (killing)
            timeout = 50; // a process killed in the middle of a fork may leave a new orphan
        else if (killAt >= 0)
            timeout = static_cast<int>(std::max(0LL, killAt - nowMilliseconds()));
        pollfd fd{wake[0], POLLIN, 0};
        ::poll(&fd, 1, timeout);
        char drain[64];
        while (::read(wake[0], drain, sizeof drain) > 0) {
        }
    }
}

bool ignored(int signal) {
    struct sigaction a {};
    return ::sigaction(signal, nullptr, &a) == 0 && (a.sa_flags & SA_SIGINFO) == 0 &&
           a.sa_handler == SIG_IGN;
}

} // namespace

int SimulatorProcess::start(const SimulatorLaunch& launch) {
    std::vector<std::string> words = launch.arguments;
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int ends[2];
    if (::pipe(ends) != 0) return errno;
    for (int fd : ends) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    rlimit files{};
    int openMax = 1024;
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
        openMax = static_cast<int>(std::min<rlim_t>(files.rlim_cur, 1 << 20));
    const Prepared prepared{.program = launch.program.c_str(),
                            .argv = argv.data(),
                            .envp = environ,
                            .directory = launch.directory.c_str(),
                            .errorFd = launch.errorFd,
                            .lockFd = launch.lockFd,
                            .reportFd = ends[1],
                            .parent = ::getpid(),
                            .grace = launch.graceMilliseconds,
                            .processorLimit =
                                launch.processorSeconds > 0
                                    ? static_cast<rlim_t>(std::ceil(launch.processorSeconds))
                                    : 0,
                            .termIgnored = ignored(SIGTERM),
                            .childIgnored = ignored(SIGCHLD),
                            .openMax = openMax};
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int error = errno;
        ::close(ends[0]);
        ::close(ends[1]);
        return error;
    }
    if (pid == 0) supervise(prepared);
    ::close(ends[1]);
    supervisor_ = pid;
    reports_ = ends[0];
    grace_ = launch.graceMilliseconds;
    reaped_ = false;
    supervisorGone_ = false;
    status_.reset();
    processorSeconds_.reset();
    // Whether the simulator runs: the supervisor says so at once.
    Report first;
    std::size_t got = 0;
    while (got < sizeof first) {
        const ssize_t n =
            ::read(reports_, reinterpret_cast<char*>(&first) + got, sizeof first - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::fcntl(reports_, F_SETFL, ::fcntl(reports_, F_GETFL) | O_NONBLOCK);
    int error = 0;
    if (got < sizeof first || first.kind != Report::started)
        error = ECHILD; // the supervisor ended without a word
    else
        error = first.value;
    if (error != 0) {
        waitForSupervisor(1000);
        reapSupervisor();
    }
    return error;
}

// Takes what the supervisor has reported, waiting at most `timeoutMilliseconds` (-1: as long
// as it takes) for something to come; true once the simulator's status is known or the
// supervisor is gone.
// What the supervisor has reported so far, without waiting.
void SimulatorProcess::takeReports() {
    for (;;) {
        Report r;
        const ssize_t n = ::read(reports_, &r, sizeof r);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) supervisorGone_ = true;
        if (n != static_cast<ssize_t>(sizeof r)) break;
        if (r.kind == Report::exited) {
            status_ = r.value;
            if (r.processorMicroseconds >= 0)
                processorSeconds_ = static_cast<double>(r.processorMicroseconds) / 1e6;
        }
    }
}

bool SimulatorProcess::readReports(int timeoutMilliseconds) {
    if (status_ || supervisorGone_) return true;
    pollfd fd{reports_, POLLIN, 0};
    if (timeoutMilliseconds != 0) ::poll(&fd, 1, timeoutMilliseconds);
    takeReports();
    return status_ || supervisorGone_;
}

SimulatorProcess::Outcome SimulatorProcess::wait(long long deadline) {
    for (;;) {
        if (readReports(0)) return Outcome::exited;
        if (SimulationSignals::caught()) return Outcome::signalled;
        const long long left = deadline - nowMilliseconds();
        if (left <= 0) return Outcome::timeLimit;
        const int wake = SimulationSignals::wakeDescriptor();
        pollfd fds[2] = {{reports_, POLLIN, 0}, {wake, POLLIN, 0}};
        // Without a wake pipe the signals are looked at now and then.
        const long long most = wake < 0 ? 50 : 1000000;
        ::poll(fds, wake < 0 ? 1 : 2, static_cast<int>(std::min(left, most)));
    }
}

// Until the supervisor has gone (its end of the report pipe closes when it exits), at most
// `milliseconds`.
void SimulatorProcess::waitForSupervisor(long long milliseconds) {
    const long long deadline = nowMilliseconds() + milliseconds;
    while (!supervisorGone_) {
        const long long left = deadline - nowMilliseconds();
        if (left <= 0) return;
        pollfd fd{reports_, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
        takeReports();
    }
}

// The supervisor reaped; one that did not finish in its time is killed (its simulator then
// dies of its parent-death signal).
void SimulatorProcess::reapSupervisor() {
    if (reaped_) return;
    if (!supervisorGone_) ::kill(supervisor_, SIGKILL);
    int status = 0;
    while (::waitpid(supervisor_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
}

void SimulatorProcess::finish() {
    if (reaped_) return;
    // What is left is killed at once; it has the grace to go.
    waitForSupervisor(grace_);
    reapSupervisor();
}

void SimulatorProcess::end() {
    if (reaped_) return;
    ::kill(supervisor_, SIGTERM);
    // The supervisor gives the grace itself, then kills; a little longer for it to finish.
    waitForSupervisor(grace_ + 1000);
    reapSupervisor();
}

SimulatorProcess::~SimulatorProcess() {
    end();
    if (reports_ >= 0) ::close(reports_);
}

std::optional<std::string> executablePath(const std::string& name) {
    auto runnable = [](const std::string& candidate) {
        struct stat info {};
        return ::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
               ::access(candidate.c_str(), X_OK) == 0;
    };
    auto absolute = [](std::string path) {
        if (path.front() == '/') return path;
        char here[4096];
        if (::getcwd(here, sizeof here) == nullptr) return path;
        return std::string(here) + "/" + path;
    };
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string::npos) {
        if (!runnable(name)) return std::nullopt;
        return absolute(name);
    }
    const char* path = std::getenv("PATH");
    std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
    for (;;) {
        const std::size_t colon = dirs.find(':');
        const std::string_view dir = colon == 0 || dirs.empty() ? "." : dirs.substr(0, colon);
        std::string candidate;
        candidate.append(dir).append("/").append(name);
        if (runnable(candidate)) return absolute(candidate);
        if (colon == std::string_view::npos) return std::nullopt;
        dirs.remove_prefix(colon + 1);
    }
}

} // namespace antena
