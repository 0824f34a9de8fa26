// The terminal edition's sound, chosen when the run starts.
#pragma once

#include "portable/host_sound.h"

#include <memory>

namespace antena {

// Silence asked for (`mute`): the timer alone, and no audio library is ever loaded.
// Otherwise the SDL2 audio device, which plays on the timer until a device opens (and for
// good where none does); the timer alone in a build without SDL2. The listener (may be null)
// hears the sound's events and must outlive the result.
std::unique_ptr<HostSound> chooseSound(bool mute, SoundListener* listener = nullptr);

} // namespace antena
