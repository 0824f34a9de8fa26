#include "posix/simulation_signals.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <mutex>
#include <pthread.h>
#include <unistd.h>

namespace antena {

namespace {

constexpr std::size_t count = simulationEndingSignals.size();

// What a handler reads: atomics, and the dispositions saved before it was installed.
std::atomic<int> liveRuns{0};
std::atomic<int> caughtSignal{0};
std::atomic<int> wakeRead{-1}, wakeWrite{-1};
struct sigaction previous[count];
bool installed[count];

// Taken by the runs (never by a handler): starting and ending runs, the dispositions.
std::mutex runsMutex;

static_assert(std::atomic<int>::is_always_lock_free);

// The signal's disposition as it was found, then the signal again. Async-signal-safe.
void actOn(int signal) {
    const std::size_t i = endingSignalIndex(signal);
    if (i < count && installed[i]) sigaction(signal, &previous[i], nullptr);
    raiseAgain(signal);
}

extern "C" void onEndingSignal(int signal) {
    const int savedErrno = errno;
    int none = 0;
    caughtSignal.compare_exchange_strong(none, signal);
    if (const int fd = wakeWrite.load(); fd >= 0) {
        const char byte = 'S';
        ssize_t ignored = ::write(fd, &byte, 1); // never read: it stays readable for every run
        (void)ignored;
    }
    // No run to end (the last has just finished, or none has started its files yet).
    if (liveRuns.load() == 0) actOn(signal);
    errno = savedErrno;
}

void makeWakePipe() {
    if (wakeRead.load() >= 0) {
        char buffer[64];
        while (::read(wakeRead.load(), buffer, sizeof buffer) > 0) {
        }
        return;
    }
    int ends[2];
    if (::pipe(ends) != 0) return;
    for (int fd : ends) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    wakeRead.store(ends[0]);
    wakeWrite.store(ends[1]);
}

} // namespace

std::size_t endingSignalIndex(int signal) {
    std::size_t i = 0;
    while (i < simulationEndingSignals.size() && simulationEndingSignals[i] != signal) ++i;
    return i;
}

void raiseAgain(int signal) {
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
}

SimulationSignals::SimulationSignals() {
    const std::lock_guard<std::mutex> lock(runsMutex);
    if (liveRuns.load() == 0) {
        makeWakePipe();
        caughtSignal.store(0);
        struct sigaction note {};
        note.sa_handler = onEndingSignal;
        sigemptyset(&note.sa_mask);
        for (int s : simulationEndingSignals) sigaddset(&note.sa_mask, s);
        for (std::size_t i = 0; i < count; ++i) {
            installed[i] = false;
            if (sigaction(simulationEndingSignals[i], nullptr, &previous[i]) != 0) continue;
            // Ignored by whoever started us (nohup, a background job): it stays so, and the
            // child inherits it.
            if (previous[i].sa_handler == SIG_IGN) continue;
            installed[i] = true;
            sigaction(simulationEndingSignals[i], &note, nullptr);
        }
    }
    liveRuns.fetch_add(1);
}

SimulationSignals::~SimulationSignals() {
    int signal = 0;
    {
        const std::lock_guard<std::mutex> lock(runsMutex);
        if (liveRuns.fetch_sub(1) == 1) {
            for (std::size_t i = 0; i < count; ++i)
                if (installed[i]) sigaction(simulationEndingSignals[i], &previous[i], nullptr);
            signal = caughtSignal.exchange(0);
        }
    }
    // The dispositions are as they were found: the signal now has its usual effect.
    if (signal != 0) raiseAgain(signal);
}

bool SimulationSignals::caught() {
    return caughtSignal.load() != 0;
}

int SimulationSignals::wakeDescriptor() {
    return wakeRead.load();
}

} // namespace antena
