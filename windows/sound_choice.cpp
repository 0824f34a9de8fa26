/*
 * Chooses between two sounds and passes the listener to either; when muted, the opener goes
 * unused.
 */
#include "windows/sound_choice.h"

#include "portable/timer_sound.h"

namespace antena {

std::unique_ptr<HostSound> chooseSound(bool mute, SoundListener* listener, WaveOutOpener open) {
    if (mute) return std::make_unique<TimerSound>(true, listener);
    return makeWaveOutSound(listener, open);
}

} // namespace antena
