#include "windows/control_watch.h"

#include <chrono>
#include <cstdio>
#include <windows.h>

namespace antena {

namespace {

// How long a handler waits for the runs: more than any run takes to end its processes and
// remove its folder, less than Windows leaves a closed console's process.
constexpr DWORD runsEndWithin = 4000;

// The held stop, and whether a key has set it.
std::atomic<std::atomic<bool>*> heldStop{nullptr};
std::atomic<bool> keyCame{false};

BOOL WINAPI onControl(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        if (ControlStop::heldOff(event)) return TRUE;
        ControlWatch::process().onEvent(runsEndWithin);
        ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // The system ends the process once the handlers have returned.
        ControlWatch::process().onEvent(runsEndWithin);
        return FALSE;
    default: return FALSE;
    }
}

} // namespace

ControlWatch::ControlWatch() : wake_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

ControlWatch::~ControlWatch() {
    if (wake_ != nullptr) CloseHandle(wake_);
}

bool ControlWatch::enter() {
    const std::lock_guard lock(mutex_);
    if (caught_) return false;
    ++live_;
    return true;
}

void ControlWatch::leave() {
    const std::lock_guard lock(mutex_);
    if (--live_ == 0) allLeft_.notify_all();
}

bool ControlWatch::caught() const {
    const std::lock_guard lock(mutex_);
    return caught_;
}

void ControlWatch::onEvent(unsigned long milliseconds) {
    std::unique_lock lock(mutex_);
    caught_ = true;
    if (wake_ != nullptr) SetEvent(wake_);
    allLeft_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return live_ == 0; });
}

bool ControlStop::heldOff(unsigned long event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return false;
    std::atomic<bool>* const stop = heldStop.load();
    if (stop == nullptr || keyCame.exchange(true)) return false;
    stop->store(true);
    return true;
}

ControlStop::ControlStop(std::atomic<bool>& stop) {
    keyCame.store(false);
    heldStop.store(&stop);
    ControlWatch::process(); // its handler installed now, before any key can come
}

bool ControlStop::takeKey() {
    return keyCame.exchange(false);
}

ControlStop::~ControlStop() {
    heldStop.store(nullptr);
    if (takeKey()) {
        std::fflush(nullptr);
        ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
    }
}

ControlWatch& ControlWatch::process() {
    // Never destroyed: a handler may still run while the process ends.
    static ControlWatch* const watch = [] {
        auto* made = new ControlWatch;
        SetConsoleCtrlHandler(onControl, TRUE);
        return made;
    }();
    return *watch;
}

} // namespace antena
