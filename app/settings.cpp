#include "app/settings.h"

#include "platform/process_runner.h"
#include "platform/terminal.h"

#include <cstdlib>
#include <cstring>

namespace antena {

Settings readSettings(bool muteOption) {
    Settings settings;
    const char* mute = std::getenv("ANTENA_MUTE");
    settings.mute =
        muteOption || (mute != nullptr && mute[0] != '\0' && std::strcmp(mute, "0") != 0);
    settings.truecolor = Terminal::announcesTruecolor(std::getenv("COLORTERM"));
    settings.noColor = std::getenv("NO_COLOR") != nullptr;
    settings.environment = hostEnvironment();
    settings.startup = readStartupSettings(std::getenv("87"), std::getenv("CGASNOWCHK"));
    return settings;
}

} // namespace antena
