#include "posix/ending_signal_stop.h"

#include "posix/simulation_signals.h"

#include <cerrno>
#include <csignal>
#include <pthread.h>

namespace antena {
namespace {

constexpr std::size_t count = simulationEndingSignals.size();

// What the handler reads: atomics, and the dispositions saved before it was installed.
std::atomic<std::atomic<bool>*> stopFlag{nullptr};
std::atomic<int> firstSignal{0};
struct sigaction previous[count];
bool installed[count];

static_assert(std::atomic<std::atomic<bool>*>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void stopOnEndingSignal(int signal) {
    const int savedErrno = errno;
    int none = 0;
    if (firstSignal.compare_exchange_strong(none, signal)) {
        if (std::atomic<bool>* stop = stopFlag.load()) stop->store(true);
    } else {
        // A second one: at once, as the signal would have it.
        const std::size_t i = endingSignalIndex(signal);
        if (i < count && installed[i]) sigaction(signal, &previous[i], nullptr);
        raiseAgain(signal);
    }
    errno = savedErrno;
}

} // namespace

EndingSignalStop::EndingSignalStop(std::atomic<bool>& stop) {
    firstSignal.store(0);
    stopFlag.store(&stop);
    struct sigaction note {};
    note.sa_handler = stopOnEndingSignal;
    sigemptyset(&note.sa_mask);
    for (int s : simulationEndingSignals) sigaddset(&note.sa_mask, s);
    for (std::size_t i = 0; i < count; ++i) {
        installed[i] = false;
        if (sigaction(simulationEndingSignals[i], nullptr, &previous[i]) != 0) continue;
        // Ignored by whoever started us (nohup, a background job): it stays so.
        if (previous[i].sa_handler == SIG_IGN) continue;
        installed[i] = true;
        sigaction(simulationEndingSignals[i], &note, nullptr);
    }
}

EndingSignalStop::~EndingSignalStop() {
    // Held off while the dispositions go back, so that none comes between.
    sigset_t ending, before;
    sigemptyset(&ending);
    for (int s : simulationEndingSignals) sigaddset(&ending, s);
    pthread_sigmask(SIG_BLOCK, &ending, &before);
    for (std::size_t i = 0; i < count; ++i)
        if (installed[i]) sigaction(simulationEndingSignals[i], &previous[i], nullptr);
    stopFlag.store(nullptr);
    const int signal = firstSignal.exchange(0);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    // The dispositions are as they were found: the signal now has its usual effect.
    if (signal != 0) raiseAgain(signal);
}

int EndingSignalStop::caught() {
    return firstSignal.load();
}

} // namespace antena
