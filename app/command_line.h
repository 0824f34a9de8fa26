// Command-line options of antena.
#pragma once

#include "app/analysis_mode.h"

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
};

// Options come before or among the frequencies; "-14.2" and "-.5" are frequencies, and
// everything after "--" is one.
// The arguments must outlive the result.
CommandLine parseCommandLine(const std::vector<std::string_view>& arguments);

// --help: every option of this edition once, the environment, the exit statuses.
extern const char* const usageText;
// --version: the name, the number and the licence.
extern const char* const versionText;

} // namespace antena
