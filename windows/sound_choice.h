// The Windows edition's sound, chosen when the run starts.
#pragma once

#include "windows/wave_out_sound.h"

#include <memory>

namespace antena {

// Silence asked for (`mute`): the timer alone, and neither the multimedia library nor a
// device is ever asked for. Otherwise waveOut, which plays on the timer until the device
// opens (and for good where there is none). The listener (may be null) hears the sound's
// events and must outlive the result.
std::unique_ptr<HostSound> chooseSound(bool mute, SoundListener* listener = nullptr,
                                       WaveOutOpener open = &openSystemWaveOut);

} // namespace antena
