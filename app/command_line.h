// Command-line options of antena, read through the option table (option_table.h).
#pragma once

#include "app/analysis_request.h"
#include "app/option_table.h"

#include <string>
#include <string_view>
#include <vector>

namespace antena {

struct CommandLine {
    enum class Mode { Interactive, PrintScreens, PrintCsv, Help, Version, Invalid, Analysis };
    Mode mode = Mode::Interactive;
    bool mute = false;
    bool noColor = false;                  // --no-color: as NO_COLOR
    bool ascii = false;                    // --ascii: box drawing, arrows and shading in ASCII
    std::vector<std::string_view> entries; // frequencies as typed, into the arguments
    std::string problem;                   // for Invalid: the one-line message
    AnalysisRequest analysis;              // --nec, --analyze and their options
    bool csv = false;
    bool help = false, version = false; // asked for, whatever else is
};

// Options come before or among the frequencies; "-14.2" and "-.5" are frequencies, and
// everything after "--" is one.
// The arguments must outlive the result.
CommandLine parseCommandLine(const std::vector<std::string_view>& arguments);

// --version: the name, the number and the licence.
extern const char* const versionText;

} // namespace antena
