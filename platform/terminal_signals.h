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

// Signals that end the program, and the stop signal; all held off while a frame is written.
inline constexpr std::array<int, 5> heldSignals = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP};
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
    termios saved{}, raw{};
    std::atomic<int> owner{nobody};
    std::atomic<int> pending{0}; // a signal that came while a frame was being written
    // The program has the terminal (not handed over, not restored).
    std::atomic<bool> rawMode{false};
    // Written by a handler: attributes reset, the cursor shown where the screen has it.
    std::array<char, 64> restoreBytes{};
    std::size_t restoreLength = 0;
    std::array<Disposition, heldSignals.size()> dispositions{}; // in the order of heldSignals
};

// Writes everything, waiting out a full terminal; gives up when the terminal is gone.
// Async-signal-safe.
void writeAll(int fd, const char* data, std::size_t size);

// Installs the handlers of the held and the wake signals for this terminal; false when
// another terminal has them.
bool installSignalHandlers(TerminalShared& shared);
// Puts the dispositions back as they were found.
void removeSignalHandlers(TerminalShared& shared);
// Whether the handler of `signal` (one of heldSignals) is installed.
bool handlesSignal(const TerminalShared& shared, int signal);

// What the wake pipe has brought since it was last drained.
struct WakeEvents {
    bool resized = false;
    bool resumed = false;
};
WakeEvents drainWakePipe(const TerminalShared& shared);

// The program thread's hold on the terminal while it writes to it or changes its settings:
// one writer at a time, the held signals blocked, and a signal that came meanwhile acted on
// once the hold ends.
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
