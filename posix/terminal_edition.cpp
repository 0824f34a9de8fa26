/*
 * Runs the interactive calculator on the controlling terminal, turning a terminal that cannot be
 * used into one message on standard error and exit status 1. The cursor check comes first, so such
 * a terminal is refused before raw mode is entered. Once the terminal is open, the runner works on
 * references to it and to the local file and process objects, and its result becomes the exit
 * status.
 */
#include "posix/terminal_edition.h"

#include "portable/edition_runner.h"
#include "portable/escaped_text.h"
#include "posix/file_reader.h"
#include "posix/process_runner.h"
#include "posix/sound_choice.h"
#include "posix/terminal.h"

#include <cstdio>
#include <memory>

namespace antena {

// The program on the controlling terminal, with the host's sound, files and processes.
int runTerminalEdition(const Settings& settings, const std::optional<std::string>& terminalType) {
    // A terminal that cannot place the cursor would show the screen's escapes as text.
    if (!settings.cursorAddressing) {
        // TERM may hold control bytes, which are escaped so that the message cannot act on the
        // terminal; unset and empty give the same text.
        const std::string type = !terminalType || terminalType->empty()
                                     ? std::string("TERM is not set")
                                     : "TERM=" + escapeControlBytes(*terminalType);
        std::fprintf(stderr,
                     "antena: this terminal cannot place the cursor (%s); print mode works "
                     "there: antena FREQ...\n",
                     type.c_str());
        return 1;
    }
    // Declared before the runner and what it uses, so it is destroyed last: the terminal is given
    // back only after they are gone.
    std::unique_ptr<Terminal> terminal;
    try {
        const ColorMode colors =
            colorModeFor(settings.noColor, settings.terminalColors, settings.truecolor);
        terminal = std::make_unique<Terminal>(
            TerminalOptions{.truecolor = colors == ColorMode::truecolor,
                            .monochrome = colors == ColorMode::monochrome,
                            .charset = settings.charset,
                            .holdStandardError = true});
    } catch (const TerminalUnavailable& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    HostFileReader files(installedDataDirectories());
    PosixProcessRunner processes;
    EditionRunner runner(
        {.console = *terminal,
         .makeSound =
             [&settings](SoundListener* listener) { return chooseSound(settings.mute, listener); },
         .files = files,
         .processes = processes,
         .messages = stdout,
         .environment = settings.environment,
         .defaultInterpreter = settings.defaultInterpreter});
    return runner.run();
}

} // namespace antena
