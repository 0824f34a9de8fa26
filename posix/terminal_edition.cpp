/*
 * Opens the terminal first, because the dialogue cannot run without it: a failure prints its
 * one-line message and returns 1. Otherwise the runner is given the terminal, file reader, process
 * runner and settings, and its result becomes the exit status.
 */
#include "posix/terminal_edition.h"

#include "portable/edition_runner.h"
#include "posix/audio_device.h"
#include "posix/file_reader.h"
#include "posix/process_runner.h"
#include "posix/terminal.h"

#include <cstdio>
#include <memory>

namespace antena {

// The program on the controlling terminal, with the host's sound, files and processes.
int runTerminalEdition(const Settings& settings) {
    // Declared outside the try, which covers the opening alone, and before the runner, so the
    // terminal is given back after the runner is gone.
    std::unique_ptr<Terminal> terminal;
    try {
        terminal = std::make_unique<Terminal>(TerminalOptions{.truecolor = settings.truecolor,
                                                              .monochrome = settings.noColor,
                                                              .holdStandardError = true});
    } catch (const TerminalUnavailable& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    HostFileReader files(installedDataDirectories());
    PosixProcessRunner processes;
    EditionRunner runner({.console = *terminal,
                          .makeSound =
                              [&settings](SoundListener* listener) {
                                  // Called by the runner with its listener; settings is captured
                                  // by reference and outlives the runner.
                                  return makeHostSound(settings.mute, listener);
                              },
                          .files = files,
                          .processes = processes,
                          .environment = settings.environment,
                          .defaultInterpreter = settings.defaultInterpreter});
    return runner.run();
}

} // namespace antena
