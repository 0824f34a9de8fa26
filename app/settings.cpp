#include "app/settings.h"

#include "portable/screen_renderer.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace antena {

Settings readSettings(bool muteOption, std::vector<StringValue> environment,
                      StringValue defaultInterpreter) {
    Settings settings;
    const char* mute = std::getenv("ANTENA_MUTE");
    settings.mute =
        muteOption || (mute != nullptr && mute[0] != '\0' && std::strcmp(mute, "0") != 0);
    const char* noColor = std::getenv("NO_COLOR");
    settings.noColor = noColor != nullptr && noColor[0] != '\0';
    // A Windows console that reads SGR sequences (Windows Terminal) announces 24-bit colour
    // the same way as a terminal does.
    settings.truecolor = announcesTruecolor(std::getenv("COLORTERM"));
    settings.environment = std::move(environment);
    settings.defaultInterpreter = std::move(defaultInterpreter);
    settings.startup = readStartupSettings(std::getenv("87"), std::getenv("CGASNOWCHK"));
    return settings;
}

} // namespace antena
