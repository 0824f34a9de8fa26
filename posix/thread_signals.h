// Signals on the program's helper threads (the timer player, the audio library's threads).
#pragma once

namespace antena {

// Blocks the asynchronous signals in the calling thread, so that they reach the program's
// own thread (and its handlers) rather than a helper thread.
void blockSignalsInThisThread();

} // namespace antena
