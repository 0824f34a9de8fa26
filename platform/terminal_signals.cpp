#include "platform/terminal_signals.h"

#include "platform/terminal_raw_mode.h"

#include <cerrno>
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
        writeAll(s.tty, s.restoreBytes.data(), s.restoreLength);
        tcsetattr(s.tty, TCSANOW, &s.saved);
    }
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
    } else {
        int expected = TerminalShared::nobody;
        bool mine = s->owner.compare_exchange_strong(expected, TerminalShared::handler);
        if (!mine) {
            // A frame is being written on another thread, or a stop is being resumed from:
            // whoever holds the terminal acts on the signal when done, unless done just now.
            s->pending.store(sig);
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

// Where `signal` stands in heldSignals; heldSignals.size() when it is not there.
std::size_t heldIndex(int signal) {
    std::size_t i = 0;
    while (i < heldSignals.size() && heldSignals[i] != signal) ++i;
    return i;
}

} // namespace

void writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, -1);
                continue;
            }
            return; // the terminal is gone; nothing to restore on it
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

bool installSignalHandlers(TerminalShared& s) {
    TerminalShared* none = nullptr;
    if (!active.compare_exchange_strong(none, &s)) return false;
    for (std::size_t i = 0; i < heldSignals.size(); ++i) {
        TerminalShared::Disposition& d = s.dispositions[i];
        sigaction(heldSignals[i], nullptr, &d.previous);
        if (d.previous.sa_handler == SIG_IGN) continue; // ignored by whoever started us
        setHandler(heldSignals[i], onSignal);
        d.installed = true;
    }
    for (int sig : wakeSignals) setHandler(sig, onSignal);
    return true;
}

void removeSignalHandlers(TerminalShared& s) {
    for (std::size_t i = 0; i < heldSignals.size(); ++i) {
        const TerminalShared::Disposition& d = s.dispositions[i];
        if (d.installed) sigaction(heldSignals[i], &d.previous, nullptr);
    }
    for (int sig : wakeSignals) setHandler(sig, SIG_DFL);
    active.store(nullptr);
}

bool handlesSignal(const TerminalShared& s, int signal) {
    const std::size_t i = heldIndex(signal);
    return i < heldSignals.size() && s.dispositions[i].installed;
}

WakeEvents drainWakePipe(const TerminalShared& s) {
    WakeEvents events;
    char buffer[64];
    ssize_t n;
    while ((n = ::read(s.wakeRead, buffer, sizeof buffer)) > 0) {
        for (ssize_t i = 0; i < n; ++i) (buffer[i] == 'W' ? events.resized : events.resumed) = true;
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
}

TerminalOwnership::~TerminalOwnership() {
    shared_.owner.store(TerminalShared::nobody);
    if (int sig = shared_.pending.exchange(0); sig != 0) {
        int expected = TerminalShared::nobody;
        if (shared_.owner.compare_exchange_strong(expected, TerminalShared::handler))
            giveBackAndAct(shared_, sig);
    }
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

} // namespace antena
