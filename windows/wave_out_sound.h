// Sound through a waveOut device, opened in the background once it is first asked for (the
// first screen is out, or a note comes), so that neither the multimedia library nor the
// device delays any start; where there is none the timer thread drives the same note player
// in real time.
#pragma once

#include "portable/host_sound.h"
#include "windows/wave_out.h"

#include <memory>

namespace antena {

// What opens the device, on the sound's own thread: WaveOut::open with the system's library,
// or a test's stand-in. Empty means no device.
using WaveOutOpener = std::unique_ptr<WaveOut> (*)();
std::unique_ptr<WaveOut> openSystemWaveOut();

// The listener (may be null) hears the sound's events and must outlive the result.
// Destroying the result stops everything it started.
std::unique_ptr<HostSound> makeWaveOutSound(SoundListener* listener = nullptr,
                                            WaveOutOpener open = &openSystemWaveOut);

} // namespace antena
