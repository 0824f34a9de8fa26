/*
 * Entry point that parses the arguments and runs the mode they select. Messages for bad usage go
 * to standard error with status 2; the print modes return 1 when an entry was not printed.
 * Interactive alone leaves the switch and runs the dialogue.
 */
#include "app/batch_entries.h"
#include "app/command_line.h"
#include "app/interactive.h"
#include "app/print_mode.h"
#include "app/settings.h"
#include "platform/file_reader.h"
#include "platform/screen_renderer.h"

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

using namespace antena;

int main(int argc, char** argv) {
    // argv[0] is skipped. The views point into argv, which lasts as long as the process.
    CommandLine cl = parseCommandLine(std::vector<std::string_view>(argv + 1, argv + argc));
    switch (cl.mode) {
    case CommandLine::Mode::Invalid: std::fprintf(stderr, "%s\n", cl.problem.c_str()); return 2;
    case CommandLine::Mode::Help: std::fputs(usageText, stdout); return 0;
    case CommandLine::Mode::Version: std::printf("antena %s\n", ANTENA_VERSION); return 0;
    case CommandLine::Mode::PrintCsv: {
        BatchEntries entries(cl.entries, stdin);
        return printCsv(entries, stdout, stderr).allPrinted ? 0 : 1;
    }
    case CommandLine::Mode::PrintScreens: {
        const Settings settings = readSettings(cl.mute);
        std::optional<ColorMode> colors;
        // An empty colors means plain text, as when the output goes to a pipe or a file.
        if (::isatty(STDOUT_FILENO) && !settings.noColor)
            colors = settings.truecolor ? ColorMode::truecolor : ColorMode::ansi16;
        HostFileReader files(installedDataDirectories());
        BatchEntries entries(cl.entries, stdin);
        return printScreens(entries, files, colors, stdout, stderr).allPrinted ? 0 : 1;
    }
    case CommandLine::Mode::Interactive: break;
    }
    return runInteractive(readSettings(cl.mute));
}
