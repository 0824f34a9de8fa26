// Everything the program takes from its surroundings, read once at start and handed down.
#pragma once

#include "console/numeric_types.h"
#include "console/run_errors.h"
#include "portable/output_charset.h"
#include "portable/screen_renderer.h"

#include <optional>

#include <vector>

namespace antena {

struct Settings {
    bool mute = false;      // --mute, or ANTENA_MUTE set to anything but "" or "0"
    bool truecolor = false; // COLORTERM announces 24-bit colour
    bool noColor = false;   // --no-color, or NO_COLOR set and not empty
    // The terminal (TERM, through terminfo) can place the cursor, and has this many colours.
    bool cursorAddressing = true;
    int terminalColors = 16;
    // The glyphs in the locale's character set; box drawing in ASCII with --ascii.
    OutputCharset charset = OutputCharset::utf8();
    // The process's environment ("NAME=value", in the host's order), where the launcher
    // finds the command interpreter (COMSPEC).
    std::vector<StringValue> environment;
    // The interpreter when COMSPEC is not set at all (the host's: on POSIX the shell, as
    // system() has it); empty: none.
    StringValue defaultInterpreter;
    // "87" and CGASNOWCHK: read, and of no effect on this host.
    StartupSettings startup;
};

// The settings from the process's environment variables, with the host's environment list
// and default interpreter.
Settings readSettings(bool muteOption, std::vector<StringValue> environment,
                      StringValue defaultInterpreter, bool noColorOption = false);

// The colours of printed screens: none unless standard output is a terminal that places the
// cursor, has 8 colours or more, and colour is not turned off.
std::optional<ColorMode> printColors(const Settings& settings, bool outputIsTerminal);

} // namespace antena
