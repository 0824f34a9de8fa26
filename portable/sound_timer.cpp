#include "portable/sound_timer.h"

#include <algorithm>

namespace antena {

std::chrono::nanoseconds playerTicksDuration(std::uint64_t ticks) {
    constexpr std::uint64_t nanosPerTickNumerator = 2048ull * 1000000000ull; // over 1193182
    constexpr std::uint64_t hz = toneClockHz;
    const std::uint64_t whole = ticks / hz;
    const std::uint64_t part = ticks % hz;
    return std::chrono::nanoseconds(whole * nanosPerTickNumerator +
                                    part * nanosPerTickNumerator / hz);
}

SoundTimer::SoundTimer(Sound& sound, void (*threadSetup)())
    : sound_(sound), threadSetup_(threadSetup) {}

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

void SoundTimer::handOff() {
    std::unique_lock lock(mutex_);
    enabled_ = false;
    wake_.notify_all();
    parked_.wait(lock, [this] { return !busy_; });
}

void SoundTimer::resume() {
    {
        const std::lock_guard lock(mutex_);
        enabled_ = true;
        started_ = started_ || sound_.playing();
        if (started_ && !thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    wake_.notify_all();
}

void SoundTimer::run() {
    if (threadSetup_ != nullptr) threadSetup_();
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(mutex_);
    // Moves the player outside the lock; handOff() waits for it.
    auto unlocked = [&](auto step) {
        busy_ = true;
        lock.unlock();
        auto result = step();
        lock.lock();
        busy_ = false;
        parked_.notify_all();
        return result;
    };
    while (true) {
        wake_.wait(lock, [this] { return quit_ || (started_ && enabled_); });
        if (quit_) return;
        // A fresh start: the tick grid begins now, the first tick one tick later.
        started_ = false;
        Clock::time_point origin = Clock::now();
        std::uint64_t ticksSoFar = 0;
        while (true) {
            const std::uint64_t ahead = unlocked([&] { return sound_.ticksToBoundary(); });
            if (quit_) return;
            if (ahead == 0) break; // idle: sleep until the next start
            const Clock::time_point deadline = origin + playerTicksDuration(ticksSoFar + ahead);
            if (wake_.wait_until(lock, deadline,
                                 [this] { return quit_ || started_ || !enabled_; })) {
                if (quit_) return;
                if (!enabled_) {
                    // Handed off within a note: the ticks real time has already passed are
                    // played out here, the rest is the newcomer's.
                    std::uint64_t passed = 0;
                    while (passed < ahead &&
                           origin + playerTicksDuration(ticksSoFar + passed + 1) <= Clock::now())
                        ++passed;
                    while (passed > 0) {
                        const std::uint64_t moved =
                            unlocked([&] { return sound_.advancePlayer(passed); });
                        if (moved == 0) break;
                        passed -= std::min(moved, passed);
                    }
                    break; // parked until resume()
                }
                // Stopped and started again meanwhile: count from the new start.
                started_ = false;
                origin = Clock::now();
                ticksSoFar = 0;
                continue;
            }
            unlocked([&] { return sound_.advancePlayer(ahead); });
            ticksSoFar += ahead;
        }
    }
}

} // namespace antena
