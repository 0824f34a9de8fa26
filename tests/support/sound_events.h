// A sound listener for tests: counts the waits and beeps it hears, and runs what a test
// gives it on each.
#pragma once

#include "console/sound.h"

#include <atomic>
#include <functional>

namespace antena::test {

class SoundEvents final : public SoundListener {
  public:
    void beforeWait() override {
        ++waits;
        if (onWait) onWait();
    }
    void beepStarted() override {
        ++beeps;
        if (onBeep) onBeep();
    }

    std::atomic<int> waits{0};
    std::atomic<int> beeps{0}; // standard beeps that started to sound
    // Set before the first note.
    std::function<void()> onWait;
    std::function<void()> onBeep;
};

} // namespace antena::test
