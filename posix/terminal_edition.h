// The interactive calculator on the controlling terminal, with sound and the companion
// program.
#pragma once

#include "app/settings.h"

#include <optional>
#include <string>

namespace antena {

// Runs the dialogue to its end; returns the exit status. `terminalType` is TERM as the host
// read it (nothing when it is not set), named when the terminal cannot place the cursor.
int runTerminalEdition(const Settings& settings, const std::optional<std::string>& terminalType);

} // namespace antena
