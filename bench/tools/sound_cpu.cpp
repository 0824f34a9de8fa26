// A whole process for timing the player from outside:
//   antena_sound_cpu chime [--mute]       queue the chime and wait for it to end
//   antena_sound_cpu idle SECONDS [--mute] open the sound, stay idle, end
#include "calc/completion_chime.h"
#include "posix/sound_choice.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s chime|idle SECONDS [--mute]\n", argv[0]);
        return 2;
    }
    const bool mute = std::strcmp(argv[argc - 1], "--mute") == 0;
    const auto host = antena::chooseSound(mute);
    if (std::strcmp(argv[1], "chime") == 0) {
        antena::ChimeCounters counters;
        antena::playChime(host->sound(), counters);
    } else if (std::strcmp(argv[1], "idle") == 0 && argc >= 3) {
        std::this_thread::sleep_for(std::chrono::duration<double>(std::atof(argv[2])));
    } else {
        return 2;
    }
    const bool device = host->hasAudioDevice();
    host->sound().waitSoundDone();
    std::printf("audio device: %s\n", device ? "yes" : "no");
    return 0;
}
