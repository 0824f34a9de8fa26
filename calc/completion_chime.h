// The completion chime: forty short notes falling 2999, 2399, 1799, 1199 Hz, ten times over.
// Only queues them; they sound in the background.
#pragma once

#include "console/numeric_types.h"
#include "console/sound.h"

namespace antena {

// The chime's loop counters: program variables, owned by the caller. After a chime they hold
// the values that ended the loops (11 and 2401).
struct ChimeCounters {
    Single chimeRound = 0;
    Single chimeOffset = 0;
};

// The duration of every note, in clock ticks, as the double constant 0.33.
inline constexpr double chimeNoteDuration = 0.33;

void playChime(NoteOutput& sound, ChimeCounters& counters);

} // namespace antena
