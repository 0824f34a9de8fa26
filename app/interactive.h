// The interactive calculator on the controlling terminal, with sound and the companion
// program: the run time wired to the host.
#pragma once

#include "app/settings.h"

namespace antena {

// Runs the dialogue to its end; returns the exit status.
int runInteractive(const Settings& settings);

} // namespace antena
