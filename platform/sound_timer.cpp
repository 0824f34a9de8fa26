#include "platform/sound_timer.h"

#include <csignal>
#include <pthread.h>

namespace antena {

std::chrono::nanoseconds playerTicksDuration(std::uint64_t ticks) {
    constexpr std::uint64_t nanosPerTickNumerator = 2048ull * 1000000000ull; // over 1193182
    constexpr std::uint64_t hz = toneClockHz;
    const std::uint64_t whole = ticks / hz;
    const std::uint64_t part = ticks % hz;
    return std::chrono::nanoseconds(whole * nanosPerTickNumerator +
                                    part * nanosPerTickNumerator / hz);
}

void blockSignalsInThisThread() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

SoundTimer::SoundTimer(Sound& sound) : sound_(sound) {}

SoundTimer::~SoundTimer() {
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void SoundTimer::playerStarted() {
    {
        const std::lock_guard lock(mutex_);
        started_ = true;
        // The thread comes with the first note, so that a program that never sounds one
        // (and its first screen) never waits for it.
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    wake_.notify_all();
}

void SoundTimer::run() {
    blockSignalsInThisThread();
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return quit_ || started_; });
        if (quit_) return;
        // A fresh start: the tick grid begins now, the first tick one tick later.
        started_ = false;
        Clock::time_point origin = Clock::now();
        std::uint64_t ticksSoFar = 0;
        while (true) {
            lock.unlock();
            const std::uint64_t ahead = sound_.ticksToBoundary();
            lock.lock();
            if (quit_) return;
            if (ahead == 0) break; // idle: sleep until the next start
            const Clock::time_point deadline = origin + playerTicksDuration(ticksSoFar + ahead);
            if (wake_.wait_until(lock, deadline, [this] { return quit_ || started_; })) {
                if (quit_) return;
                // Stopped and started again meanwhile: count from the new start.
                started_ = false;
                origin = Clock::now();
                ticksSoFar = 0;
                continue;
            }
            lock.unlock();
            sound_.advancePlayer(ahead);
            lock.lock();
            ticksSoFar += ahead;
        }
    }
}

} // namespace antena
