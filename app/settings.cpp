#include "app/settings.h"

#include "portable/screen_renderer.h"

#include <cstring>
#include <string_view>
#include <utility>

namespace antena {
namespace {

// The value of the environment's first entry "NAME=value" for `name`, as the C library's
// getenv finds it; null when there is none. It lasts as long as the entry.
const char* valueOf(const std::vector<StringValue>& environment, std::string_view name) {
    for (const StringValue& entry : environment)
        if (entry.size() > name.size() && entry[name.size()] == '=' && entry.starts_with(name))
            return entry.c_str() + name.size() + 1;
    return nullptr;
}

} // namespace

Settings readSettings(bool muteOption, std::vector<StringValue> environment,
                      StringValue defaultInterpreter, bool noColorOption) {
    Settings settings;
    const char* mute = valueOf(environment, "ANTENA_MUTE");
    settings.mute =
        muteOption || (mute != nullptr && mute[0] != '\0' && std::strcmp(mute, "0") != 0);
    const char* noColor = valueOf(environment, "NO_COLOR");
    settings.noColor = noColorOption || (noColor != nullptr && noColor[0] != '\0');
    // A Windows console that reads SGR sequences (Windows Terminal) announces 24-bit colour
    // the same way as a terminal does.
    settings.truecolor = announcesTruecolor(valueOf(environment, "COLORTERM"));
    settings.startup =
        readStartupSettings(valueOf(environment, "87"), valueOf(environment, "CGASNOWCHK"));
    // Last: the values above point into the entries.
    settings.environment = std::move(environment);
    settings.defaultInterpreter = std::move(defaultInterpreter);
    return settings;
}

std::optional<ColorMode> printColors(const Settings& settings, bool outputIsTerminal) {
    if (!outputIsTerminal || !settings.cursorAddressing) return std::nullopt;
    // Printed text has no monochrome rendering: where the screen would be, it is plain.
    const ColorMode mode =
        colorModeFor(settings.noColor, settings.terminalColors, settings.truecolor);
    if (mode == ColorMode::monochrome) return std::nullopt;
    return mode;
}

} // namespace antena
