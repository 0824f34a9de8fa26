// The interactive calculator on the controlling terminal, with sound and the companion
// program.
#pragma once

#include "app/settings.h"

namespace antena {

// Runs the dialogue to its end; returns the exit status.
int runTerminalEdition(const Settings& settings);

} // namespace antena
