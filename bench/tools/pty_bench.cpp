// The interactive program as a whole process on a pseudo-terminal of 80 x 25, driven like a
// user would: start to the first full frame (against `cat` writing the same bytes), bytes per
// frame, typed key to its echo, processor time while it waits for a key, and peak memory.
//
//   antena_pty_bench [--antena PATH] [--idle SECONDS] [--keys N] [--starts N]
//                    [--chime SECONDS] [--dump FILE]
//
// Every read has a deadline, so a program that stops answering ends the run with a message
// instead of hanging it; the child is killed whenever the bench leaves early.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace antena {
namespace {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::duration<double, std::milli>;
using Micros = std::chrono::duration<double, std::micro>;

constexpr std::string_view prompt = "Frecuencia en Mhz...? ";
constexpr std::string_view choice = "( S:Seguir  T:Terminar )...";
constexpr std::string_view farewell = "73 Dx de QX7RB....";

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A process on the slave side of a new pseudo-terminal, as its session leader with the pty as
// its controlling terminal. The destructor kills and reaps it if it is still there.
class PtyChild {
  public:
    PtyChild(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const std::string& directory, bool rawTerminal) {
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        int slave = -1;
        if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0)
            throw Failure(std::string("openpty: ") + std::strerror(errno));
        // cat writes through the line discipline as it is; keep its bytes unchanged so that
        // both programs put exactly the same bytes through.
        if (rawTerminal) {
            termios t{};
            tcgetattr(slave, &t);
            cfmakeraw(&t);
            tcsetattr(slave, TCSANOW, &t);
        }
        ioctl(master_, TIOCSWINSZ, &size);
        fcntl(master_, F_SETFD, FD_CLOEXEC);

        std::vector<char*> args, envp;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);

        start_ = Clock::now();
        pid_ = fork();
        if (pid_ < 0) {
            close(slave);
            close(master_);
            throw Failure(std::string("fork: ") + std::strerror(errno));
        }
        if (pid_ == 0) {
            // Only async-signal-safe calls from here to exec.
            close(master_);
            setsid();
            ioctl(slave, TIOCSCTTY, 0);
            dup2(slave, 0);
            dup2(slave, 1);
            dup2(slave, 2);
            if (slave > 2) close(slave);
            if (chdir(directory.c_str()) != 0) _exit(126);
            execve(args[0], args.data(), envp.data());
            _exit(127);
        }
        close(slave);
    }
    PtyChild(const PtyChild&) = delete;
    PtyChild& operator=(const PtyChild&) = delete;
    ~PtyChild() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        if (master_ >= 0) close(master_);
    }

    int fd() const { return master_; }
    pid_t pid() const { return pid_; }
    Clock::time_point started() const { return start_; }

    void type(std::string_view bytes) const {
        while (!bytes.empty()) {
            ssize_t n = write(master_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw Failure(std::string("write to pty: ") + std::strerror(errno));
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // Waits up to `timeout` for the child to end; its wait status, or nothing.
    std::optional<int> reap(std::chrono::milliseconds timeout) {
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            int status = 0;
            pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                reaped_ = true;
                return status;
            }
            if (r < 0 && errno != EINTR) return std::nullopt;
            if (Clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Closing the master hangs the terminal up, as closing a terminal window does.
    void hangUp() {
        if (master_ >= 0) close(master_);
        master_ = -1;
        if (!reap(std::chrono::milliseconds(2000))) {
            kill(pid_, SIGKILL);
            reap(std::chrono::milliseconds(2000));
        }
    }

  private:
    int master_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    Clock::time_point start_;
};

// What one burst of output brought: its bytes and the time the last of them was read.
struct Burst {
    std::string bytes;
    Clock::time_point last{};
    bool complete = false; // the awaited output came (and then the terminal fell quiet)
    bool ended = false;    // the slave side was closed: the child has gone
};

// Reads until `done(bytes)` holds and then nothing more arrives for `quiet`; gives up at
// `limit` after the call.
Burst readBurst(int fd, const std::function<bool(const std::string&)>& done,
                std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
    Burst burst;
    const auto deadline = Clock::now() + limit;
    bool satisfied = done(burst.bytes);
    for (;;) {
        const auto now = Clock::now();
        if (now >= deadline) return burst;
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        if (satisfied) {
            const auto sinceLast = burst.bytes.empty() ? Clock::duration::zero() : now - burst.last;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(quiet - sinceLast);
            if (left.count() <= 0) {
                burst.complete = true;
                return burst;
            }
            wait = std::min(wait, left);
        }
        pollfd p{fd, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(wait.count()));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) throw Failure(std::string("poll: ") + std::strerror(errno));
        if (r == 0) {
            if (satisfied && (burst.bytes.empty() || Clock::now() - burst.last >= quiet)) {
                burst.complete = true;
                return burst;
            }
            continue;
        }
        char buffer[65536];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) { // EIO: no process holds the slave side any more
            burst.ended = true;
            burst.complete = satisfied;
            return burst;
        }
        burst.last = Clock::now();
        burst.bytes.append(buffer, static_cast<std::size_t>(n));
        satisfied = satisfied || done(burst.bytes);
    }
}

// The text of some terminal output without its control sequences (CSI forms only, which is
// all the program sends).
std::string visibleText(std::string_view bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            i += 2;
            while (i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7e)) ++i;
            continue;
        }
        text += bytes[i];
    }
    return text;
}

auto containing(std::string_view text) {
    return [text](const std::string& b) { return b.find(text) != std::string::npos; };
}
auto atLeast(std::size_t count) {
    return [count](const std::string& b) { return b.size() >= count; };
}

// utime + stime of the whole process in seconds, and the finer run time and wake-ups of all
// its threads from the scheduler's accounting.
struct CpuSample {
    double statSeconds = 0;
    double scheduledSeconds = 0;
    long long wakeups = 0;
    bool scheduled = false;
};

CpuSample sampleCpu(pid_t pid) {
    CpuSample s;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) throw Failure("cannot read /proc/PID/stat");
    // The command name may hold spaces or parentheses: fields start after the last ')'.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    s.statSeconds = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));

    std::error_code ec;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
        std::ifstream sched(task.path() / "schedstat");
        unsigned long long runNs = 0, waitNs = 0, slices = 0;
        if (sched >> runNs >> waitNs >> slices) {
            s.scheduledSeconds += static_cast<double>(runNs) * 1e-9;
            s.wakeups += static_cast<long long>(slices);
            s.scheduled = true;
        }
    }
    return s;
}

// A line "Name:   value kB" of /proc/PID/status, in kB.
long statusKb(pid_t pid, std::string_view name) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, name.size(), name) == 0 && line.size() > name.size() &&
            line[name.size()] == ':')
            return std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
    return -1;
}

double median(std::vector<double> v) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
double percentile(std::vector<double> v, double p) { // nearest rank
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(v.size())));
    return v[std::clamp<std::size_t>(rank, 1, v.size()) - 1];
}
double minimum(const std::vector<double>& v) {
    return v.empty() ? NAN : *std::min_element(v.begin(), v.end());
}

struct Options {
    std::string antena;
    double idleSeconds = 10;
    int keys = 200;
    int starts = 20;
    double chimeSeconds = 1.5;
    std::string dump;
};

std::string besideSelf(const char* argv0) {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) self = std::filesystem::absolute(argv0);
    return (self.parent_path().parent_path() / "antena").string();
}

Options parse(int argc, char** argv) {
    Options o;
    o.antena = besideSelf(argv[0]);
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw Failure("missing value for " + std::string(a));
            return argv[++i];
        };
        if (a == "--antena")
            o.antena = value();
        else if (a == "--idle")
            o.idleSeconds = std::stod(value());
        else if (a == "--keys")
            o.keys = std::stoi(value());
        else if (a == "--starts")
            o.starts = std::stoi(value());
        else if (a == "--chime")
            o.chimeSeconds = std::stod(value());
        else if (a == "--dump")
            o.dump = value();
        else
            throw Failure("usage: antena_pty_bench [--antena PATH] [--idle SECONDS] [--keys N] "
                          "[--starts N] [--chime SECONDS] [--dump FILE]");
    }
    o.antena = std::filesystem::absolute(o.antena).string();
    return o;
}

// The caller's environment with a known terminal type and no sound; the launched companion
// is a no-op. Colours in 16-colour mode unless the caller asks for 24-bit in COLORTERM.
std::vector<std::string> childEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string_view v = *e;
        if (v.starts_with("TERM=") || v.starts_with("ANTENA_MUTE=") || v.starts_with("COMSPEC=") ||
            v.starts_with("NO_COLOR=") ||
            (v.starts_with("COLORTERM=") && !std::getenv("ANTENA_BENCH_COLORTERM")))
            continue;
        env.emplace_back(v);
    }
    env.emplace_back("TERM=xterm-256color");
    env.emplace_back("ANTENA_MUTE=1");
    env.emplace_back("COMSPEC=/bin/true");
    if (const char* c = std::getenv("ANTENA_BENCH_COLORTERM"))
        env.emplace_back(std::string("COLORTERM=") + c);
    return env;
}

class TempDir {
  public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "antena-pty.XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw Failure("mkdtemp failed");
        path_ = tmpl;
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

constexpr auto frameQuiet = std::chrono::milliseconds(20);
constexpr auto keyQuiet = std::chrono::milliseconds(5);
constexpr auto readLimit = std::chrono::milliseconds(5000);

Burst expect(const Burst& b, std::string_view what) {
    if (b.complete) return b;
    // What the terminal would show, blanks squeezed, so that a fatal report can be read.
    std::string shown;
    for (char c : visibleText(b.bytes))
        if (c != ' ' || (!shown.empty() && shown.back() != ' ')) shown += c;
    if (shown.size() > 200) shown.resize(200);
    throw Failure("no " + std::string(what) + " within " + std::to_string(readLimit.count()) +
                  " ms (" + std::to_string(b.bytes.size()) + " bytes came" +
                  (b.ended ? ", the program ended" : "") + "; text: \"" + shown + "\")");
}

// One start to the first full frame; the frame's bytes and the time of its last byte.
std::pair<std::string, double> startOnce(const Options& o, const std::string& dir,
                                         const std::vector<std::string>& env) {
    PtyChild child({o.antena}, env, dir, false);
    Burst frame =
        expect(readBurst(child.fd(), containing(prompt), frameQuiet, readLimit), "first frame");
    double ms = Millis(frame.last - child.started()).count();
    child.hangUp();
    return {frame.bytes, ms};
}

double catOnce(const std::string& file, std::size_t bytes, const std::string& dir,
               const std::vector<std::string>& env) {
    PtyChild child({"/bin/cat", file}, env, dir, true);
    Burst all = expect(readBurst(child.fd(), atLeast(bytes), frameQuiet, readLimit), "cat output");
    double ms = Millis(all.last - child.started()).count();
    child.reap(std::chrono::milliseconds(2000));
    return ms;
}

int run(const Options& o) {
    if (access(o.antena.c_str(), X_OK) != 0) throw Failure("not executable: " + o.antena);
    TempDir dir;
    const auto env = childEnvironment();
    std::printf("program: %s (pty 80x25, TERM=xterm-256color, ANTENA_MUTE=1)\n", o.antena.c_str());

    // The dialogue, with the measurements made at the places a user would be.
    PtyChild child({o.antena}, env, dir.path(), false);
    const int fd = child.fd();
    std::size_t sessionBytes = 0;
    auto take = [&](Burst b, std::string_view what) {
        expect(b, what);
        sessionBytes += b.bytes.size();
        return b;
    };

    Burst frame = take(readBurst(fd, containing(prompt), frameQuiet, readLimit), "first frame");
    const double firstFrameMs = Millis(frame.last - child.started()).count();
    std::printf("start to first full frame: %.3f ms (%zu bytes)\n", firstFrameMs,
                frame.bytes.size());
    std::printf("bytes, first frame: %zu\n", frame.bytes.size());
    if (!o.dump.empty()) std::ofstream(o.dump, std::ios::binary) << frame.bytes;

    auto key = [&](std::string_view k, std::chrono::milliseconds quiet) {
        child.type(k);
        return take(readBurst(fd, atLeast(1), quiet, readLimit), "echo");
    };
    Burst one = key("1", frameQuiet);
    std::printf("bytes, one echoed key: %zu\n", one.bytes.size());
    Burst erase = key("\x7f", frameQuiet);
    std::printf("bytes, one erased key: %zu\n", erase.bytes.size());

    // Typed key to its echo: time from the write to the last byte of the burst that answers
    // it (the next key goes only once the terminal has been quiet for a moment).
    std::vector<double> echoUs, eraseUs;
    std::size_t loopBytes = 0;
    int wrongEchoes = 0;
    for (int i = 0; i < o.keys; ++i) {
        const char digit = static_cast<char>('0' + i % 10);
        auto t0 = Clock::now();
        child.type(std::string_view(&digit, 1));
        Burst e = take(readBurst(fd, atLeast(1), keyQuiet, readLimit), "echo");
        echoUs.push_back(Micros(e.last - t0).count());
        if (visibleText(e.bytes) != std::string(1, digit)) ++wrongEchoes;
        t0 = Clock::now();
        child.type("\x7f");
        Burst b = take(readBurst(fd, atLeast(1), keyQuiet, readLimit), "erase");
        eraseUs.push_back(Micros(b.last - t0).count());
        if (visibleText(b.bytes) != " ") ++wrongEchoes;
        loopBytes += e.bytes.size() + b.bytes.size();
    }
    std::printf("typed key to echo: median %.1f us, p90 %.1f us (%d keys%s)\n", median(echoUs),
                percentile(echoUs, 90), o.keys,
                wrongEchoes ? ", SOME ANSWERS NOT AS EXPECTED" : "");
    std::printf("backspace to erase: median %.1f us, p90 %.1f us (%d keys)\n", median(eraseUs),
                percentile(eraseUs, 90), o.keys);

    // Waiting for a key at the prompt.
    const CpuSample before = sampleCpu(child.pid());
    Burst idle = readBurst(
        fd, [](const std::string&) { return false; }, frameQuiet,
        std::chrono::milliseconds(static_cast<long>(o.idleSeconds * 1000)));
    if (idle.ended) throw Failure("the program ended while waiting for a key");
    const CpuSample after = sampleCpu(child.pid());
    sessionBytes += idle.bytes.size();
    std::printf("processor time waiting for a key, %.1f s: %.3f s (utime+stime)\n", o.idleSeconds,
                after.statSeconds - before.statSeconds);
    if (after.scheduled)
        std::printf("processor time waiting for a key, %.1f s, scheduler: %.6f s, %lld wake-ups, "
                    "%zu bytes written\n",
                    o.idleSeconds, after.scheduledSeconds - before.scheduledSeconds,
                    after.wakeups - before.wakeups, idle.bytes.size());

    // The rest of a 14.2 MHz dialogue.
    std::size_t dialogueBytes = frame.bytes.size();
    for (char c : std::string_view("14.2"))
        dialogueBytes += key(std::string_view(&c, 1), frameQuiet).bytes.size();
    auto t0 = Clock::now();
    child.type("\r");
    Burst results = take(readBurst(fd, atLeast(1), frameQuiet, readLimit), "results");
    std::printf("bytes, results of one entry: %zu (last byte %.3f ms after Enter)\n",
                results.bytes.size(), Millis(results.last - t0).count());
    Burst chime = readBurst(
        fd, [](const std::string&) { return false; }, frameQuiet,
        std::chrono::milliseconds(static_cast<long>(o.chimeSeconds * 1000)));
    sessionBytes += chime.bytes.size();
    std::printf("bytes, during the chime (%.1f s): %zu\n", o.chimeSeconds, chime.bytes.size());
    child.type("x");
    Burst offer = take(readBurst(fd, containing(choice), frameQuiet, readLimit), "choice prompt");
    std::printf("bytes, any key to the choice prompt: %zu\n", offer.bytes.size());

    const long hwm = statusKb(child.pid(), "VmHWM");
    const long rss = statusKb(child.pid(), "VmRSS");
    std::printf("peak memory, interactive (VmHWM at the choice prompt): %ld kB (%.2f MB), VmRSS "
                "%ld kB\n",
                hwm, static_cast<double>(hwm) / 1024.0, rss);

    child.type("T");
    Burst end = readBurst(fd, containing(farewell), frameQuiet, readLimit);
    if (!end.ended) { // the farewell came; now until the slave side closes
        Burst rest = readBurst(
            fd, [](const std::string&) { return false; }, frameQuiet, readLimit);
        end.bytes += rest.bytes;
        end.ended = rest.ended;
    }
    if (end.bytes.find(farewell) == std::string::npos) throw Failure("no farewell line");
    sessionBytes += end.bytes.size();
    const auto status = child.reap(std::chrono::milliseconds(5000));
    std::printf("bytes, T to the end: %zu\n", end.bytes.size());
    dialogueBytes +=
        results.bytes.size() + chime.bytes.size() + offer.bytes.size() + end.bytes.size();
    std::printf("bytes, whole 14.2 MHz dialogue: %zu\n", dialogueBytes);
    std::printf("bytes, whole session (with the %d typed and erased keys, %zu bytes): %zu\n",
                o.keys, loopBytes, sessionBytes);
    if (!status) throw Failure("the program did not end after T");
    std::printf("exit status: %d\n",
                WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status));

    // Starts again, and cat writing the same first frame, the same way.
    std::vector<double> startsMs{firstFrameMs}, catMs;
    for (int i = 1; i < o.starts; ++i) startsMs.push_back(startOnce(o, dir.path(), env).second);
    const std::string file = dir.path() + "/first-frame.bin";
    std::ofstream(file, std::ios::binary) << frame.bytes;
    for (int i = 0; i < std::max(1, o.starts); ++i)
        catMs.push_back(catOnce(file, frame.bytes.size(), dir.path(), env));
    std::printf("start to first full frame, %zu starts: median %.3f ms, min %.3f ms\n",
                startsMs.size(), median(startsMs), minimum(startsMs));
    std::printf("cat of the same %zu bytes, %zu runs: median %.3f ms, min %.3f ms\n",
                frame.bytes.size(), catMs.size(), median(catMs), minimum(catMs));
    std::printf("start to first full frame / cat: %.2f (medians)\n",
                median(startsMs) / median(catMs));
    return 0;
}

} // namespace
} // namespace antena

int main(int argc, char** argv) {
    // Each figure as soon as it is known, so that a run cut short keeps what it measured.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    try {
        return antena::run(antena::parse(argc, argv));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "antena_pty_bench: %s\n", e.what());
        return 1;
    }
}
