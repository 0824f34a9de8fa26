// The interactive calculator in a Windows console, with sound and the companion program.
#pragma once

#include "app/settings.h"

namespace antena {

// Runs the dialogue to its end; returns the exit status.
int runWindowsEdition(const Settings& settings);

} // namespace antena
