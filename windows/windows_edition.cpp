// The interactive calculator in a Windows console: the same program as on the terminal,
// with the console, waveOut sound, files beside the executable and the companion program
// through the command interpreter.
#include "windows/windows_edition.h"

#include "portable/edition_runner.h"
#include "windows/files.h"
#include "windows/process_runner.h"
#include "windows/sound_choice.h"
#include "windows/windows_console.h"

#include <cstdio>
#include <memory>

namespace antena {

int runWindowsEdition(const Settings& settings) {
    std::unique_ptr<WindowsConsole> console;
    try {
        console = std::make_unique<WindowsConsole>();
    } catch (const ConsoleUnavailable& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    WindowsFileReader files(executableDirectory());
    WindowsProcessRunner processes(console.get());
    EditionRunner runner(
        {.console = *console,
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
