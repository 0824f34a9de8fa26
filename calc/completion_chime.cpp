#include "calc/completion_chime.h"

#include "console/run_errors.h"

#include <cmath>
#include <cstdint>
#include <optional>

namespace antena {

namespace {

Single storeSingle(WorkingReal value) {
    const std::optional<Single> stored = roundToSingle(value);
    if (!stored) raiseRunError(errOverflow);
    return *stored;
}

// A counted loop: limit and step kept from the entry, the test made before every pass, its
// direction chosen by the sign bit of the step.
template <typename Body>
void countedLoop(Single& counter, Single first, Single limit, Single step, Body body) {
    const Single storedLimit = limit;
    const Single storedStep = step;
    counter = first;
    while (std::signbit(storedStep) ? storedLimit <= counter : storedLimit >= counter) {
        body();
        counter = storeSingle(static_cast<WorkingReal>(counter) + storedStep);
    }
}

// Conversion to a 16-bit integer: round to nearest, ties to even; out of range overflows.
int toInteger16(WorkingReal value) {
    const WorkingReal whole = roundHalfEven(value);
    if (!(whole >= INT16_MIN && whole <= INT16_MAX)) raiseRunError(errOverflow);
    return static_cast<int>(whole);
}

} // namespace

void playChime(NoteOutput& sound, ChimeCounters& counters) {
    countedLoop(counters.chimeRound, 1, 10, 1, [&] {
        countedLoop(counters.chimeOffset, 1, 1900, 600, [&] {
            const int frequency =
                toInteger16(3000 - static_cast<WorkingReal>(counters.chimeOffset));
            sound.playNote(frequency, static_cast<WorkingReal>(chimeNoteDuration));
        });
    });
}

} // namespace antena
