// The interactive program as a whole process on a pseudo-terminal of 80 x 25, driven like a
// user would: start to the first full frame (against `cat` writing the same bytes), bytes per
// frame, typed key to its echo, processor time while it waits for a key, and peak memory.
//
//   antena_pty_bench [--antena PATH] [--idle SECONDS] [--keys N] [--starts N]
//                    [--dialogues N] [--chime SECONDS] [--dump FILE]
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
#include <map>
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

// The text of some terminal output without its control sequences and control bytes (CSI
// forms only, which is all the program sends).
std::string visibleText(std::string_view bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            i += 2;
            while (i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7e)) ++i;
            continue;
        }
        if (static_cast<unsigned char>(bytes[i]) >= 0x20) text += bytes[i];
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
    std::map<std::string, std::pair<double, long long>> threads; // run time, wake-ups
};

// Between two samples, per thread: a thread that came meanwhile counts from nothing, one that
// ended meanwhile is counted apart (its last figures are gone with it).
struct CpuDelta {
    double scheduledSeconds = 0;
    long long wakeups = 0;
    int ended = 0;
};
CpuDelta delta(const CpuSample& before, const CpuSample& after) {
    CpuDelta d;
    for (const auto& [tid, figures] : after.threads) {
        const auto was = before.threads.find(tid);
        const double run = was == before.threads.end() ? 0 : was->second.first;
        const long long wakeups = was == before.threads.end() ? 0 : was->second.second;
        d.scheduledSeconds += figures.first - run;
        d.wakeups += figures.second - wakeups;
    }
    for (const auto& [tid, figures] : before.threads) d.ended += after.threads.count(tid) == 0;
    return d;
}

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
            s.threads[task.path().filename().string()] = {static_cast<double>(runNs) * 1e-9,
                                                          static_cast<long long>(slices)};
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

double maximum(const std::vector<double>& v) {
    return v.empty() ? NAN : *std::max_element(v.begin(), v.end());
}

// How the program's sound is set up for a run, as a user would have it.
enum class SoundMode {
    muted,    // ANTENA_MUTE=1
    noDevice, // sound on (the default) where the machine has no audio device
    device    // sound on, SDL's disk driver standing in for a device
};
constexpr SoundMode allModes[] = {SoundMode::muted, SoundMode::noDevice, SoundMode::device};

const char* modeName(SoundMode m) {
    switch (m) {
    case SoundMode::muted: return "muted";
    case SoundMode::noDevice: return "sound on, no device";
    case SoundMode::device: return "sound on, device (disk driver)";
    }
    return "";
}

struct Options {
    std::string antena;
    std::string peer;
    double idleSeconds = 10;
    int keys = 200;
    int starts = 100;
    int dialogues = 10; // whole dialogues per mode (and of the peer) for peak memory
    double chimeSeconds = 1.5;
    std::string dump;
    std::vector<SoundMode> modes{std::begin(allModes), std::end(allModes)};
};

std::filesystem::path selfPath(const char* argv0) {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::absolute(argv0) : self;
}

Options parse(int argc, char** argv) {
    Options o;
    const auto self = selfPath(argv[0]);
    o.antena = (self.parent_path().parent_path() / "antena").string();
    o.peer = (self.parent_path() / "antena_ncurses_peer").string();
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw Failure("missing value for " + std::string(a));
            return argv[++i];
        };
        if (a == "--antena")
            o.antena = value();
        else if (a == "--peer")
            o.peer = value();
        else if (a == "--idle")
            o.idleSeconds = std::stod(value());
        else if (a == "--keys")
            o.keys = std::stoi(value());
        else if (a == "--starts")
            o.starts = std::stoi(value());
        else if (a == "--dialogues")
            o.dialogues = std::stoi(value());
        else if (a == "--chime")
            o.chimeSeconds = std::stod(value());
        else if (a == "--dump")
            o.dump = value();
        else if (a == "--modes") {
            o.modes.clear();
            const std::string list = value();
            for (char c : list) {
                if (c == 'm')
                    o.modes.push_back(SoundMode::muted);
                else if (c == 'n')
                    o.modes.push_back(SoundMode::noDevice);
                else if (c == 'd')
                    o.modes.push_back(SoundMode::device);
                else
                    throw Failure("--modes takes letters m, n, d");
            }
        } else
            throw Failure(
                "usage: antena_pty_bench [--antena PATH] [--peer PATH|''] [--idle SECONDS] "
                "[--keys N] [--starts N] [--dialogues N] [--chime SECONDS] [--modes mnd] "
                "[--dump FILE]");
    }
    o.antena = std::filesystem::absolute(o.antena).string();
    if (!o.peer.empty()) o.peer = std::filesystem::absolute(o.peer).string();
    return o;
}

// The caller's environment with a known terminal type; the launched companion is a no-op.
// Colours in 16-colour mode unless the caller asks for 24-bit in ANTENA_BENCH_COLORTERM.
std::vector<std::string> childEnvironment(SoundMode mode) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string_view v = *e;
        if (v.starts_with("TERM=") || v.starts_with("ANTENA_MUTE=") || v.starts_with("COMSPEC=") ||
            v.starts_with("NO_COLOR=") || v.starts_with("COLORTERM=") ||
            v.starts_with("SDL_AUDIODRIVER=") || v.starts_with("SDL_DISKAUDIOFILE=") ||
            v.starts_with("TERMINFO="))
            continue;
        env.emplace_back(v);
    }
    env.emplace_back("TERM=xterm-256color");
    env.emplace_back("COMSPEC=/bin/true");
    if (const char* c = std::getenv("ANTENA_BENCH_COLORTERM"))
        env.emplace_back(std::string("COLORTERM=") + c);
    switch (mode) {
    case SoundMode::muted: env.emplace_back("ANTENA_MUTE=1"); break;
    case SoundMode::noDevice: break;
    case SoundMode::device:
        env.emplace_back("SDL_AUDIODRIVER=disk");
        env.emplace_back("SDL_DISKAUDIOFILE=/dev/null");
        break;
    }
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
std::pair<std::string, double> startOnce(const std::string& program, const std::string& dir,
                                         const std::vector<std::string>& env) {
    PtyChild child({program}, env, dir, false);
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

// Distinct shared objects mapped into the process.
int librariesMapped(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::vector<std::string> names;
    std::string line;
    while (std::getline(maps, line)) {
        auto slash = line.find('/');
        if (slash == std::string::npos) continue;
        std::string path = line.substr(slash);
        if (path.find(".so") != std::string::npos) names.push_back(path);
    }
    std::sort(names.begin(), names.end());
    return static_cast<int>(std::unique(names.begin(), names.end()) - names.begin());
}

struct Frame {
    std::string name;
    std::size_t bytes;
};

struct Dialogue {
    std::vector<Frame> frames; // the 14.2 MHz dialogue, frame by frame
    std::string firstFrame;
    double firstFrameMs = 0;
    std::vector<double> echoUs, eraseUs;
    int wrongEchoes = 0;
    CpuSample idleBefore, idleAfter;
    std::size_t idleBytes = 0, chimeBytes = 0;
    long hwmKb = -1;
    int libraries = -1;
    int exitStatus = -1;
};

// A 14.2 MHz dialogue: first frame, "1" and its erase, then (with `measure`) typed keys and
// their echo and the wait at the prompt, then "14.2", Enter, the chime, any key, T.
Dialogue dialogue(const std::string& program, const std::vector<std::string>& env,
                  const std::string& dir, const Options& o, bool measure) {
    Dialogue d;
    PtyChild child({program}, env, dir, false);
    const int fd = child.fd();
    Burst frame = expect(readBurst(fd, containing(prompt), frameQuiet, readLimit), "first frame");
    d.firstFrameMs = Millis(frame.last - child.started()).count();
    d.firstFrame = frame.bytes;
    d.frames.push_back({"first frame", frame.bytes.size()});

    auto key = [&](std::string_view k, std::string name) {
        child.type(k);
        Burst b = expect(readBurst(fd, atLeast(1), frameQuiet, readLimit), "echo");
        d.frames.push_back({std::move(name), b.bytes.size()});
    };
    key("1", "echo of a key (\"1\")");
    key("\x7f", "backspace");

    if (measure) {
        // Typed key to its echo: from the write to the last byte of its answer (the next key
        // goes once the terminal has been quiet for a moment).
        for (int i = 0; i < o.keys; ++i) {
            const char digit = static_cast<char>('0' + i % 10);
            auto t0 = Clock::now();
            child.type(std::string_view(&digit, 1));
            Burst e = expect(readBurst(fd, atLeast(1), keyQuiet, readLimit), "echo");
            d.echoUs.push_back(Micros(e.last - t0).count());
            if (visibleText(e.bytes) != std::string(1, digit)) ++d.wrongEchoes;
            t0 = Clock::now();
            child.type("\x7f");
            Burst b = expect(readBurst(fd, atLeast(1), keyQuiet, readLimit), "erase");
            d.eraseUs.push_back(Micros(b.last - t0).count());
            if (visibleText(b.bytes) != " ") ++d.wrongEchoes;
        }
        // A moment at the prompt first, as a user would take: whatever the program does
        // once its first screen is out (the audio device coming up and going quiet) is over.
        readBurst(
            fd, [](const std::string&) { return false; }, frameQuiet, std::chrono::seconds(1));
        d.idleBefore = sampleCpu(child.pid());
        Burst idle = readBurst(
            fd, [](const std::string&) { return false; }, frameQuiet,
            std::chrono::milliseconds(static_cast<long>(o.idleSeconds * 1000)));
        if (idle.ended) throw Failure("the program ended while waiting for a key");
        d.idleAfter = sampleCpu(child.pid());
        d.idleBytes = idle.bytes.size();
    }

    for (char c : std::string_view("14.2"))
        key(std::string_view(&c, 1), std::string("echo \"") + c + "\"");
    child.type("\r");
    Burst results = expect(readBurst(fd, atLeast(1), frameQuiet, readLimit), "results");
    d.frames.push_back({"results", results.bytes.size()});
    Burst chime = readBurst(
        fd, [](const std::string&) { return false; }, frameQuiet,
        std::chrono::milliseconds(static_cast<long>(o.chimeSeconds * 1000)));
    d.chimeBytes = chime.bytes.size();
    child.type("x");
    Burst offer = expect(readBurst(fd, containing(choice), frameQuiet, readLimit), "choice line");
    d.frames.push_back({"choice line", offer.bytes.size() + chime.bytes.size()});
    d.hwmKb = statusKb(child.pid(), "VmHWM");
    d.libraries = librariesMapped(child.pid());

    child.type("T");
    Burst end = readBurst(fd, containing(farewell), frameQuiet, readLimit);
    if (!end.ended) { // the farewell came; now until the slave side closes
        Burst rest = readBurst(
            fd, [](const std::string&) { return false; }, frameQuiet, readLimit);
        end.bytes += rest.bytes;
        end.ended = rest.ended;
    }
    if (end.bytes.find(farewell) == std::string::npos) throw Failure("no farewell line");
    d.frames.push_back({"farewell (T to the end)", end.bytes.size()});
    const auto status = child.reap(std::chrono::milliseconds(5000));
    if (!status) throw Failure("the program did not end after T");
    d.exitStatus = WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
    return d;
}

// A private copy of the terminal description without the alternate screen, so that the
// peer, like the program, leaves its last screen in the terminal and pays no bytes for it.
std::string terminfoWithoutAlternateScreen(const std::string& dir) {
    const std::string out = dir + "/terminfo";
    const std::string command = "infocmp -1 -x xterm-256color 2>/dev/null | grep -v "
                                "'^[[:space:]]*[sr]mcup=' | tic -x -o '" +
                                out + "' - >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? out : std::string();
}

struct Spread {
    double min, median, max;
};
Spread spread(const std::vector<double>& v) {
    return {minimum(v), median(v), maximum(v)};
}

std::string fmt(const char* format, double a, double b = 0, double c = 0) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return buffer;
}

int run(const Options& o) {
    if (access(o.antena.c_str(), X_OK) != 0) throw Failure("not executable: " + o.antena);
    TempDir dir;
    std::printf("program: %s (pty 80x25, TERM=xterm-256color, %d starts and %d dialogues per "
                "mode, %.0f s idle)\n",
                o.antena.c_str(), o.starts, std::max(1, o.dialogues), o.idleSeconds);
    if (std::filesystem::exists("/dev/snd"))
        std::printf("note: /dev/snd exists; \"no device\" may have found one\n");

    struct ModeResult {
        SoundMode mode;
        Dialogue d;
        std::vector<double> startsMs, catMs;
        std::vector<double> hwmKb; // of every whole dialogue
    };
    // cat writes the same first frame, the same way, one run after each start: on a machine
    // whose load changes, both see the same load.
    const std::string file = dir.path() + "/first-frame.bin";
    const auto catEnv = childEnvironment(SoundMode::muted);
    std::string firstFrame;
    std::vector<ModeResult> results;
    for (SoundMode mode : o.modes) {
        const auto env = childEnvironment(mode);
        ModeResult r{mode, dialogue(o.antena, env, dir.path(), o, true), {}, {}, {}};
        if (firstFrame.empty()) {
            firstFrame = r.d.firstFrame;
            std::ofstream(file, std::ios::binary) << firstFrame;
        }
        r.startsMs.push_back(r.d.firstFrameMs);
        for (int i = 0; i < std::max(1, o.starts); ++i) {
            if (i > 0) r.startsMs.push_back(startOnce(o.antena, dir.path(), env).second);
            r.catMs.push_back(catOnce(file, firstFrame.size(), dir.path(), catEnv));
        }
        // Where the libraries land decides how much of them is mapped around the pages
        // touched: the peak differs from run to run, so it is taken over several.
        r.hwmKb.push_back(static_cast<double>(r.d.hwmKb));
        for (int i = 1; i < o.dialogues; ++i)
            r.hwmKb.push_back(
                static_cast<double>(dialogue(o.antena, env, dir.path(), o, false).hwmKb));
        const Spread s = spread(r.startsMs);
        std::printf("%s: first frame %.3f / %.3f / %.3f ms (min/median/max), cat median %.3f ms, "
                    "idle %lld wake-ups, peak median %.0f kB of %zu, exit status %d\n",
                    modeName(mode), s.min, s.median, s.max, median(r.catMs),
                    delta(r.d.idleBefore, r.d.idleAfter).wakeups, median(r.hwmKb), r.hwmKb.size(),
                    r.d.exitStatus);
        results.push_back(std::move(r));
    }
    if (results.empty()) return 0;
    const Dialogue& first = results.front().d;
    if (!o.dump.empty()) std::ofstream(o.dump, std::ios::binary) << first.firstFrame;

    // The ncurses peer through the same dialogue.
    std::optional<Dialogue> peer;
    std::vector<double> peerHwmKb;
    if (!o.peer.empty() && access(o.peer.c_str(), X_OK) == 0) {
        auto env = childEnvironment(SoundMode::muted);
        const std::string terminfo = terminfoWithoutAlternateScreen(dir.path());
        if (!terminfo.empty())
            env.push_back("TERMINFO=" + terminfo);
        else
            std::printf(
                "note: no private terminfo; the peer's bytes include the alternate screen\n");
        Options quick = o;
        peer = dialogue(o.peer, env, dir.path(), quick, false);
        peerHwmKb.push_back(static_cast<double>(peer->hwmKb));
        for (int i = 1; i < o.dialogues; ++i)
            peerHwmKb.push_back(
                static_cast<double>(dialogue(o.peer, env, dir.path(), quick, false).hwmKb));
    }

    std::printf("\n| Figure |");
    for (const auto& r : results) std::printf(" %s |", modeName(r.mode));
    std::printf("\n|---|");
    for (std::size_t i = 0; i < results.size(); ++i) std::printf("---|");
    std::printf("\n");
    auto row = [&](const char* name, auto cell) {
        std::printf("| %s |", name);
        for (const auto& r : results) std::printf(" %s |", cell(r).c_str());
        std::printf("\n");
    };
    row("start to first full frame, ms (min / median / max)", [](const ModeResult& r) {
        const Spread s = spread(r.startsMs);
        return fmt("%.2f / %.2f / %.2f", s.min, s.median, s.max);
    });
    row("`cat` of the same bytes, run after each start, ms (min / median / max)",
        [](const ModeResult& r) {
            const Spread c = spread(r.catMs);
            return fmt("%.2f / %.2f / %.2f", c.min, c.median, c.max);
        });
    row("starts / median of those `cat` runs (min / median / max)", [](const ModeResult& r) {
        const Spread s = spread(r.startsMs);
        const double cat = median(r.catMs);
        return fmt("%.2f / **%.2f** / %.2f", s.min / cat, s.median / cat, s.max / cat);
    });
    row("starts over 2x that median", [](const ModeResult& r) {
        const double cat = median(r.catMs);
        const auto n = std::count_if(r.startsMs.begin(), r.startsMs.end(),
                                     [&](double ms) { return ms > 2 * cat; });
        return fmt("%.0f of %.0f", static_cast<double>(n), static_cast<double>(r.startsMs.size()));
    });
    // The floor's own tail under the same load: a start over 2x is the program's only where
    // cat has none.
    row("`cat` runs over 2x that median", [](const ModeResult& r) {
        const double cat = median(r.catMs);
        const auto n =
            std::count_if(r.catMs.begin(), r.catMs.end(), [&](double ms) { return ms > 2 * cat; });
        return fmt("%.0f of %.0f", static_cast<double>(n), static_cast<double>(r.catMs.size()));
    });
    row("wake-ups waiting at the prompt (all threads)", [&](const ModeResult& r) {
        const CpuDelta w = delta(r.d.idleBefore, r.d.idleAfter);
        return fmt("%.0f in %.0f s", static_cast<double>(w.wakeups), o.idleSeconds) +
               (w.ended ? fmt(" (%.0f threads ended)", w.ended) : std::string());
    });
    row("processor time waiting: ticks (utime+stime) / scheduler", [&](const ModeResult& r) {
        const double ticks = std::round((r.d.idleAfter.statSeconds - r.d.idleBefore.statSeconds) *
                                        static_cast<double>(sysconf(_SC_CLK_TCK)));
        return fmt("%.0f / %.3f ms", ticks,
                   delta(r.d.idleBefore, r.d.idleAfter).scheduledSeconds * 1e3);
    });
    row("peak memory of the whole dialogue (VmHWM), MB (min / median / max)",
        [](const ModeResult& r) {
            const Spread m = spread(r.hwmKb);
            return fmt("%.2f / %.2f / %.2f", m.min / 1024, m.median / 1024, m.max / 1024);
        });
    if (!peerHwmKb.empty()) {
        const Spread p = spread(peerHwmKb);
        row("the ncurses peer's, same dialogue, MB (min / median / max)", [&](const ModeResult&) {
            return fmt("%.2f / %.2f / %.2f", p.min / 1024, p.median / 1024, p.max / 1024);
        });
        row("antena / the peer, medians",
            [&](const ModeResult& r) { return fmt("**%.2f**", median(r.hwmKb) / p.median); });
    }
    row("shared libraries mapped",
        [](const ModeResult& r) { return fmt("%.0f", static_cast<double>(r.d.libraries)); });
    if (peer)
        row("the ncurses peer's",
            [&](const ModeResult&) { return fmt("%.0f", static_cast<double>(peer->libraries)); });
    row("typed key to echo, us (median / p90)", [](const ModeResult& r) {
        return fmt("%.0f / %.0f", median(r.d.echoUs), percentile(r.d.echoUs, 90));
    });
    row("bytes written while waiting and during the chime", [](const ModeResult& r) {
        return fmt("%.0f, %.0f", static_cast<double>(r.d.idleBytes),
                   static_cast<double>(r.d.chimeBytes));
    });
    std::printf("\nThe first frame is %zu bytes%s.\n", first.firstFrame.size(),
                first.wrongEchoes ? "; SOME ECHOES NOT AS EXPECTED" : "");
    std::printf("\n| Frame of the 14.2 MHz dialogue | antena, bytes |%s\n",
                peer ? " ncurses peer, bytes | antena / ncurses |" : "");
    std::printf("|---|---|%s\n", peer ? "---|---|" : "");
    std::size_t total = 0, peerTotal = 0;
    for (std::size_t i = 0; i < first.frames.size(); ++i) {
        const Frame& f = first.frames[i];
        total += f.bytes;
        std::printf("| %s | %zu |", f.name.c_str(), f.bytes);
        if (peer && i < peer->frames.size()) {
            const std::size_t p = peer->frames[i].bytes;
            peerTotal += p;
            std::printf(" %zu | %.2f |", p,
                        p ? static_cast<double>(f.bytes) / static_cast<double>(p) : NAN);
        }
        std::printf("\n");
    }
    std::printf("| whole dialogue | %zu |", total);
    if (peer)
        std::printf(" %zu | %.2f |", peerTotal,
                    static_cast<double>(total) / static_cast<double>(peerTotal));
    std::printf("\n");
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
