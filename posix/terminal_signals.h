// What the signal handlers of the terminal see, and the handlers themselves: the terminal is
// given back as it was found when a signal ends or stops the program, and a resize or a
// resume wakes the program's wait through a pipe.
//
// The signal-safe rules, for everything a handler reaches (the handler and giveBackAndAct):
// - it reaches only the TerminalShared of the one active terminal, through an atomic pointer;
// - it touches only atomics and what was prepared before the signal could come (the restore
//   bytes, the terminal settings, the saved dispositions), and calls only async-signal-safe
//   functions (write, poll, tcsetattr, sigaction, pthread_sigmask, raise, _exit);
// - it allocates nothing, takes no lock, uses no stdio, and leaves errno as it found it.
// The program's side of the bargain: it writes to the terminal or changes its settings only
// while it holds a TerminalOwnership, so a handler never interleaves its bytes with a frame.
#pragma once

#include <array>
#include <atomic>
#include <csignal>
#include <cstddef>
#include <mutex>
#include <termios.h>

namespace antena {

// Signals that end the program, and the stop signal. Each one that comes while a frame is
// being written waits until the frame reaches the end of an escape sequence or a character.
inline constexpr std::array<int, 11> heldSignals = {SIGINT,  SIGQUIT, SIGTERM, SIGHUP,
                                                    SIGTSTP, SIGUSR1, SIGUSR2, SIGALRM,
                                                    SIGPIPE, SIGXCPU, SIGXFSZ};
// Faults and abort: the program cannot go on, so the terminal is given back at once, even in
// the middle of a frame (a CAN ends a cut escape sequence), and the signal is raised again
// with its default action, so a crash still dumps core and reports its signal.
inline constexpr std::array<int, 5> faultSignals = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
// How long a frame cut short by an ending signal may take to reach a safe end (well within
// the 100 ms an ending signal may take to act), and how long held errors may wait for room.
inline constexpr int giveBackMilliseconds = 40;
// How long a handler waits for a terminal that takes nothing to take the restore bytes (a
// CAN for a cut frame, attributes reset, the cursor shown): longer than a frame's wait, so
// that a terminal that has only paused still gets its colours back, and the most an ending
// signal's effect is held by a terminal that never reads again.
inline constexpr int restoreMilliseconds = 500;
// Signals that only wake the program: a resize, a resume.
inline constexpr std::array<int, 2> wakeSignals = {SIGWINCH, SIGCONT};

struct TerminalShared {
    enum Owner : int {
        nobody = 0,
        frameWriter = 1, // the program is writing to the terminal
        handler = 2,     // a signal handler is giving the terminal back
    };
    struct Disposition {
        struct sigaction previous {};
        bool installed = false; // false: ignored by whoever started us, left alone
    };

    int tty = -1;
    int wakeRead = -1, wakeWrite = -1;
    // A byte here says an ending signal is pending: it wakes a frame writer waiting for room.
    int signalRead = -1, signalWrite = -1;
    termios saved{}, raw{};
    std::atomic<int> owner{nobody};
    std::atomic<int> pending{0}; // a signal that came while a frame was being written
    // The last frame was stopped inside an escape sequence or a character.
    std::atomic<bool> frameCut{false};
    // The program has the terminal (not handed over, not restored).
    std::atomic<bool> rawMode{false};
    // Written by a handler: attributes reset, the cursor shown where the screen has it (for
    // a stop, and the orderly end)...
    std::array<char, 64> restoreBytes{};
    std::size_t restoreLength = 0;
    // ...or, for a signal that ends the program, at the start of the line below the screen,
    // so that what the shell writes next starts on a line of its own.
    std::array<char, 64> endingBytes{};
    std::size_t endingLength = 0;
    // Standard error while it is held: the file that takes it, and the real one (-1: not held).
    std::atomic<int> heldErrors{-1};
    int realStandardError = -1;
    // In the order of heldSignals, then faultSignals.
    std::array<Disposition, heldSignals.size() + faultSignals.size()> dispositions{};
};

// Puts the real standard error back and writes to it what was held meanwhile, giving up at
// `deadline` (monotonic milliseconds; -1: none) on a terminal that does not read.
// Async-signal-safe.
void showHeldErrors(TerminalShared& shared, long long deadline = -1);

// Monotonic milliseconds. Async-signal-safe.
long long nowMilliseconds();

// Writes as much as the terminal takes until `deadline` (monotonic milliseconds; the
// terminal's descriptor does not block); gives up when the terminal is gone.
// Async-signal-safe.
void writeUntil(int fd, const char* data, std::size_t size, long long deadline);

// The program's writes to the terminal, while it holds a TerminalOwnership: waits for room as
// long as needed, but when an ending signal is pending it stops at the next end of an escape
// sequence or a character (waiting at most giveBackMilliseconds for it), so that the signal
// is acted on at once. Returns the bytes written.
std::size_t writeWatchingSignals(TerminalShared& shared, const char* data, std::size_t size);

// The end of the escape sequence or UTF-8 character that the byte at `at` belongs to, or
// `at` itself when a new one starts there; scanning starts at `from`, a known such end.
std::size_t safeEnd(const char* data, std::size_t size, std::size_t from, std::size_t at);

// Installs the handlers of the held and the wake signals for this terminal; false when
// another terminal has them.
bool installSignalHandlers(TerminalShared& shared);
// Puts the dispositions back as they were found.
void removeSignalHandlers(TerminalShared& shared);
// Whether the handler of `signal` (one of heldSignals or faultSignals) is installed.
bool handlesSignal(const TerminalShared& shared, int signal);

// What the wake pipe has brought since it was last drained.
struct WakeEvents {
    bool resized = false;
    bool resumed = false;
};
WakeEvents drainWakePipe(const TerminalShared& shared);

// The program thread's hold on the terminal while it writes to it or changes its settings:
// one writer at a time; a held signal that comes meanwhile is noted (and wakes the writer),
// and acted on once the hold ends.
class TerminalOwnership {
  public:
    TerminalOwnership(std::mutex& writers, TerminalShared& shared);
    ~TerminalOwnership();
    TerminalOwnership(const TerminalOwnership&) = delete;
    TerminalOwnership& operator=(const TerminalOwnership&) = delete;

  private:
    std::lock_guard<std::mutex> writer_;
    TerminalShared& shared_;
    sigset_t previousMask_{};
};

} // namespace antena
