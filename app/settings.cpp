#include "app/settings.h"

#ifdef _WIN32
#include "windows/files.h"
#else
#include "posix/locale_charset.h"
#include "posix/process_runner.h"
#include "posix/terminal.h"
#include "posix/terminal_capabilities.h"
#endif

#include <cstdlib>
#include <cstring>

namespace antena {

Settings readSettings(const SettingOptions& options) {
    Settings settings;
    const char* mute = std::getenv("ANTENA_MUTE");
    settings.mute =
        options.mute || (mute != nullptr && mute[0] != '\0' && std::strcmp(mute, "0") != 0);
    const char* noColor = std::getenv("NO_COLOR");
    settings.noColor = options.noColor || (noColor != nullptr && noColor[0] != '\0');
#ifdef _WIN32
    // A console that reads SGR sequences (Windows Terminal) announces 24-bit colour the same way.
    const char* colorterm = std::getenv("COLORTERM");
    settings.truecolor = colorterm != nullptr && (std::strcmp(colorterm, "truecolor") == 0 ||
                                                  std::strcmp(colorterm, "24bit") == 0);
    settings.environment = windowsEnvironment();
    // The console writes UTF-8 (print mode) and wide characters (the screen).
    if (options.ascii) settings.charset = OutputCharset::utf8(true);
#else
    const TerminalCapabilities terminal = readTerminalCapabilities(std::getenv("TERM"));
    settings.cursorAddressing = terminal.cursorAddressing;
    settings.terminalColors = terminal.colors;
    settings.charset = outputCharsetFor(localeCodeset(), options.ascii);
    settings.truecolor = Terminal::announcesTruecolor(std::getenv("COLORTERM"));
    settings.environment = hostEnvironment();
#endif
    settings.startup = readStartupSettings(std::getenv("87"), std::getenv("CGASNOWCHK"));
    return settings;
}

std::optional<ColorMode> printColors(const Settings& settings, bool outputIsTerminal) {
    if (!outputIsTerminal || !settings.cursorAddressing || settings.terminalColors < 8 ||
        settings.noColor)
        return std::nullopt;
    return settings.truecolor ? ColorMode::truecolor : ColorMode::ansi16;
}

ColorMode screenColors(const Settings& settings) {
    if (settings.noColor || settings.terminalColors < 8) return ColorMode::monochrome;
    return settings.truecolor ? ColorMode::truecolor : ColorMode::ansi16;
}

} // namespace antena
