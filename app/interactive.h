// The interactive calculator on the controlling terminal, with sound and the companion
// program: the run time wired to the host.
#pragma once

namespace antena {

// Runs the dialogue to its end; returns the exit status.
int runInteractive(bool mute);

} // namespace antena
