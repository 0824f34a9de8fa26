// Everything the program takes from its surroundings, read once at start and handed down.
#pragma once

#include "console/numeric_types.h"
#include "console/run_errors.h"

#include <vector>

namespace antena {

struct Settings {
    bool mute = false;      // --mute, or ANTENA_MUTE set to anything but "" or "0"
    bool truecolor = false; // COLORTERM announces 24-bit colour
    bool noColor = false;   // NO_COLOR is set, to anything
    // The process's environment ("NAME=value", in the host's order), where the launcher
    // finds the command interpreter (COMSPEC).
    std::vector<StringValue> environment;
    // "87" and CGASNOWCHK: read, and of no effect on this host.
    StartupSettings startup;
};

Settings readSettings(bool muteOption);

} // namespace antena
