#include "app/settings.h"

#ifdef _WIN32
#include "windows/files.h"
#else
#include "posix/process_runner.h"
#include "posix/terminal.h"
#endif

#include <cstdlib>
#include <cstring>

namespace antena {

Settings readSettings(bool muteOption) {
    Settings settings;
    const char* mute = std::getenv("ANTENA_MUTE");
    settings.mute =
        muteOption || (mute != nullptr && mute[0] != '\0' && std::strcmp(mute, "0") != 0);
    const char* noColor = std::getenv("NO_COLOR");
    settings.noColor = noColor != nullptr && noColor[0] != '\0';
#ifdef _WIN32
    // A console that reads SGR sequences (Windows Terminal) announces 24-bit colour the same way.
    const char* colorterm = std::getenv("COLORTERM");
    settings.truecolor = colorterm != nullptr && (std::strcmp(colorterm, "truecolor") == 0 ||
                                                  std::strcmp(colorterm, "24bit") == 0);
    settings.environment = windowsEnvironment();
#else
    settings.truecolor = Terminal::announcesTruecolor(std::getenv("COLORTERM"));
    settings.environment = hostEnvironment();
#endif
    settings.startup = readStartupSettings(std::getenv("87"), std::getenv("CGASNOWCHK"));
    return settings;
}

} // namespace antena
