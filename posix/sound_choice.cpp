/*
 * Tries the SDL2 device first; a null result, or mute skipping that step, falls through to the
 * timer-driven sound.
 */
#include "posix/sound_choice.h"

#include "portable/timer_sound.h"
#include "posix/sdl_audio_sound.h"
#include "posix/thread_signals.h"

namespace antena {

std::unique_ptr<HostSound> chooseSound(bool mute, SoundListener* listener) {
    if (!mute)
        if (std::unique_ptr<HostSound> device = makeSdlAudioSound(listener)) return device;
    return std::make_unique<TimerSound>(mute, listener, &blockSignalsInThisThread);
}

} // namespace antena
