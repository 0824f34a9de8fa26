#include "posix/terminal_signals.h"

#include "posix/terminal_raw_mode.h"

#include <cerrno>
#include <ctime>
#include <iterator>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace antena {

namespace {

// The one terminal whose signal handlers are installed; a handler can reach nothing else.
std::atomic<TerminalShared*> active{nullptr};

sigset_t heldSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : heldSignals) sigaddset(&set, s);
    return set;
}

bool isFault(int sig) {
    for (int f : faultSignals)
        if (f == sig) return true;
    return false;
}

void notePending(TerminalShared& s, int sig) {
    s.pending.store(sig);
    if (s.signalWrite >= 0) {
        char byte = 'S';
        ssize_t ignored = ::write(s.signalWrite, &byte, 1); // a full pipe has the news already
        (void)ignored;
    }
}

void drainSignalPipe(const TerminalShared& s) {
    char buffer[64];
    while (s.signalRead >= 0 && ::read(s.signalRead, buffer, sizeof buffer) > 0) {
    }
}

void wake(TerminalShared& s, char why) {
    if (s.wakeWrite >= 0) {
        ssize_t ignored = ::write(s.wakeWrite, &why, 1); // a full pipe has the news already
        (void)ignored;
    }
}

void onSignal(int sig);

void setHandler(int sig, void (*handler)(int)) {
    struct sigaction a {};
    a.sa_handler = handler;
    a.sa_mask = heldSet();
    a.sa_flags = SA_RESTART;
    sigaction(sig, &a, nullptr);
}

// The terminal as it was found; then the signal's own action. Runs in a handler, or in the
// writer right after a frame for a signal that came meanwhile; either way owned by `handler`.
void giveBackAndAct(TerminalShared& s, int sig) {
    bool wasRaw = s.rawMode.exchange(false);
    if (wasRaw) {
        const long long deadline = nowMilliseconds() + restoreMilliseconds;
        // A frame stopped inside an escape sequence: CAN ends it before anything else.
        if (s.frameCut.exchange(false)) writeUntil(s.tty, "\x18", 1, deadline);
        if (sig == SIGTSTP)
            writeUntil(s.tty, s.restoreBytes.data(), s.restoreLength, deadline);
        else
            writeUntil(s.tty, s.endingBytes.data(), s.endingLength, deadline);
        tcsetattr(s.tty, TCSANOW, &s.saved);
    }
    if (sig != SIGTSTP) showHeldErrors(s, nowMilliseconds() + giveBackMilliseconds);
    setHandler(sig, SIG_DFL);
    sigset_t only, old;
    sigemptyset(&only);
    sigaddset(&only, sig);
    pthread_sigmask(SIG_UNBLOCK, &only, &old);
    raise(sig);
    if (sig != SIGTSTP) _exit(128 + sig); // not reached: the default action ends the program
    // Resumed after the stop.
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    setHandler(SIGTSTP, onSignal);
    if (wasRaw) enterRawMode(s);
    wake(s, 'C');
    s.owner.store(TerminalShared::nobody);
    if (int later = s.pending.exchange(0); later != 0) {
        int expected = TerminalShared::nobody;
        if (s.owner.compare_exchange_strong(expected, TerminalShared::handler))
            giveBackAndAct(s, later);
    }
}

void onSignal(int sig) {
    int savedErrno = errno;
    TerminalShared* s = active.load();
    if (s == nullptr) {
        setHandler(sig, SIG_DFL);
        raise(sig);
    } else if (sig == SIGWINCH || sig == SIGCONT) {
        wake(*s, sig == SIGWINCH ? 'W' : 'C');
    } else if (isFault(sig)) {
        // No waiting and no way back: whoever was writing, the terminal is given back now.
        int expected = TerminalShared::nobody;
        if (!s->owner.compare_exchange_strong(expected, TerminalShared::handler) &&
            expected == TerminalShared::frameWriter)
            s->frameCut.store(true);
        giveBackAndAct(*s, sig);
    } else {
        int expected = TerminalShared::nobody;
        bool mine = s->owner.compare_exchange_strong(expected, TerminalShared::handler);
        if (!mine) {
            // A frame is being written on another thread, or a stop is being resumed from:
            // whoever holds the terminal acts on the signal when done, unless done just now.
            notePending(*s, sig);
            expected = TerminalShared::nobody;
            mine = s->owner.compare_exchange_strong(expected, TerminalShared::handler);
            if (mine) {
                int p = sig;
                s->pending.compare_exchange_strong(p, 0);
            }
        }
        if (mine) giveBackAndAct(*s, sig);
    }
    errno = savedErrno;
}

// The signals with a disposition of ours, in the order of TerminalShared::dispositions.
int handledSignal(std::size_t i) {
    return i < heldSignals.size() ? heldSignals[i] : faultSignals[i - heldSignals.size()];
}
constexpr std::size_t handledCount = heldSignals.size() + faultSignals.size();

// Where `signal` stands among the handled signals; handledCount when it is not there.
std::size_t handledIndex(int signal) {
    std::size_t i = 0;
    while (i < handledCount && handledSignal(i) != signal) ++i;
    return i;
}

} // namespace

long long nowMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void showHeldErrors(TerminalShared& s, long long deadline) {
    const int held = s.heldErrors.exchange(-1);
    if (held < 0) return;
    ::dup2(s.realStandardError, STDERR_FILENO);
    ::lseek(held, 0, SEEK_SET);
    char buffer[512];
    ssize_t n;
    while ((n = ::read(held, buffer, sizeof buffer)) > 0)
        writeUntil(STDERR_FILENO, buffer, static_cast<std::size_t>(n), deadline);
    ::close(held);
}

void writeUntil(int fd, const char* data, std::size_t size, long long deadline) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                const long long left = deadline < 0 ? -1 : deadline - nowMilliseconds();
                if (deadline >= 0 && left <= 0) return; // it does not read: the bytes cannot go
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, static_cast<int>(left));
                continue;
            }
            return; // the terminal is gone; nothing to restore on it
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

std::size_t safeEnd(const char* data, std::size_t size, std::size_t from, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(data[i]); };
    std::size_t i = from;
    while (i < at) {
        std::size_t next = i + 1;
        if (byte(i) == 0x1B && next < size) {
            if (byte(next) == '[') {
                ++next;
                while (next < size && byte(next) >= 0x20 && byte(next) <= 0x3F) ++next;
                if (next < size) ++next; // the final byte
            } else {
                ++next;
            }
        } else if (byte(i) >= 0xC0) {
            while (next < size && (byte(next) & 0xC0) == 0x80) ++next;
        }
        i = std::min(next, size);
    }
    return i;
}

std::size_t writeWatchingSignals(TerminalShared& s, const char* data, std::size_t size) {
    std::size_t done = 0;
    std::size_t safe = 0;  // the last end of a sequence or character written so far
    long long stopBy = -1; // once a signal is pending: when to stop regardless
    while (done < size) {
        if (s.pending.load() != 0) {
            safe = safeEnd(data, size, safe, done);
            if (safe == done) break; // at a clean end: the signal is acted on now
            if (stopBy < 0) stopBy = nowMilliseconds() + giveBackMilliseconds;
            if (nowMilliseconds() >= stopBy) {
                s.frameCut.store(true);
                break;
            }
        }
        // Never more than the rest of the current sequence once a signal waits.
        std::size_t chunk = size - done;
        if (s.pending.load() != 0) chunk = safeEnd(data, size, safe, done + 1) - done;
        ssize_t n = ::write(s.tty, data + done, chunk);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd fds[2] = {{s.tty, POLLOUT, 0}, {s.signalRead, POLLIN, 0}};
            int timeout = -1;
            if (stopBy >= 0) timeout = static_cast<int>(std::max(0LL, stopBy - nowMilliseconds()));
            ::poll(fds, s.signalRead >= 0 ? 2 : 1, timeout);
            drainSignalPipe(s);
            continue;
        }
        break; // the terminal is gone
    }
    return done;
}

bool installSignalHandlers(TerminalShared& s) {
    TerminalShared* none = nullptr;
    if (!active.compare_exchange_strong(none, &s)) return false;
    for (std::size_t i = 0; i < handledCount; ++i) {
        TerminalShared::Disposition& d = s.dispositions[i];
        sigaction(handledSignal(i), nullptr, &d.previous);
        if (d.previous.sa_handler == SIG_IGN) continue; // ignored by whoever started us
        setHandler(handledSignal(i), onSignal);
        d.installed = true;
    }
    for (int sig : wakeSignals) setHandler(sig, onSignal);
    return true;
}

void removeSignalHandlers(TerminalShared& s) {
    for (std::size_t i = 0; i < handledCount; ++i) {
        const TerminalShared::Disposition& d = s.dispositions[i];
        if (d.installed) sigaction(handledSignal(i), &d.previous, nullptr);
    }
    for (int sig : wakeSignals) setHandler(sig, SIG_DFL);
    active.store(nullptr);
}

bool handlesSignal(const TerminalShared& s, int signal) {
    const std::size_t i = handledIndex(signal);
    return i < handledCount && s.dispositions[i].installed;
}

WakeEvents drainWakePipe(const TerminalShared& s) {
    WakeEvents events;
    char buffer[64];
    ssize_t n;
    while ((n = ::read(s.wakeRead, buffer, sizeof buffer)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] == 'W') events.resized = true;
            if (buffer[i] == 'C') events.resumed = true;
        }
    }
    return events;
}

TerminalOwnership::TerminalOwnership(std::mutex& writers, TerminalShared& shared)
    : writer_(writers), shared_(shared) {
    const sigset_t held = heldSet();
    pthread_sigmask(SIG_BLOCK, &held, &previousMask_);
    int expected = TerminalShared::nobody;
    // Held by a handler: one on another thread is ending the program, or has just been
    // resumed from a stop and is about to let go.
    while (!shared_.owner.compare_exchange_strong(expected, TerminalShared::frameWriter)) {
        expected = TerminalShared::nobody;
        sched_yield();
    }
    drainSignalPipe(shared_);
    // From here a held signal only notes itself: the writer sees it between two writes and
    // this hold acts on it when it ends. The signals stay deliverable, so that a terminal
    // that takes nothing cannot hold them off.
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

TerminalOwnership::~TerminalOwnership() {
    const sigset_t held = heldSet();
    pthread_sigmask(SIG_BLOCK, &held, nullptr);
    shared_.owner.store(TerminalShared::nobody);
    if (int sig = shared_.pending.exchange(0); sig != 0) {
        int expected = TerminalShared::nobody;
        if (shared_.owner.compare_exchange_strong(expected, TerminalShared::handler))
            giveBackAndAct(shared_, sig);
    }
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

} // namespace antena
