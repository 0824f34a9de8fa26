#include "windows/control_watch.h"

#include <chrono>
#include <windows.h>

namespace antena {

namespace {

// How long a handler waits for the runs: more than any run takes to end its processes and
// remove its folder, less than Windows leaves a closed console's process.
constexpr DWORD runsEndWithin = 4000;

BOOL WINAPI onControl(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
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
