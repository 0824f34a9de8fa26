#include "app/command_front.h"

#include "app/batch_entries.h"
#include "app/command_line.h"
#include "app/print_mode.h"
#include "portable/screen_renderer.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <string>

namespace antena {
namespace {

// The status after standard output has taken everything, or the failure reported: a broken
// pipe ends quietly as the signal would have ended us; any other failure is said, status 1.
int finishOutput(int status, int writeError) {
    if (writeError == 0 && std::fflush(stdout) != 0) writeError = errno != 0 ? errno : EIO;
    if (writeError == 0 && std::ferror(stdout)) writeError = EIO;
    if (writeError == 0) return status;
#ifdef SIGPIPE
    if (writeError == EPIPE) {
        std::signal(SIGPIPE, SIG_DFL);
        std::raise(SIGPIPE);
    }
#endif
    std::fprintf(stderr, "antena: write error: %s\n", std::strerror(writeError));
    return 1;
}

// Text whose every write is checked.
int printText(const std::string& text) {
    int error = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
        error = errno ? errno : EIO;
    return finishOutput(0, error);
}

Settings hostSettings(const CommandLine& cl, CommandHost& host) {
    Settings settings =
        readSettings(cl.mute, host.environment(), host.defaultInterpreter(), cl.noColor);
    host.describeOutput(settings, cl.ascii);
    return settings;
}

int run(const CommandLine& cl, CommandHost& host) {
    switch (cl.mode) {
    case CommandLine::Mode::Invalid: std::fprintf(stderr, "%s\n", cl.problem.c_str()); return 2;
    case CommandLine::Mode::Help: return printText(usageText);
    case CommandLine::Mode::Version: return printText(versionText);
    case CommandLine::Mode::PrintCsv: {
        const std::unique_ptr<StandardInput> input = host.standardInput();
        BatchEntries entries(cl.entries, *input);
        PrintOutcome outcome = printCsv(entries, stdout, stderr);
        return finishOutput(outcome.allPrinted ? 0 : 1, outcome.writeError);
    }
    case CommandLine::Mode::PrintScreens: {
        const Settings settings = hostSettings(cl, host);
        // The host is asked to take colours only when they are wanted.
        const std::optional<ColorMode> colors =
            printColors(settings, !settings.noColor && host.outputTakesColors());
        const std::unique_ptr<FileReader> files = host.dataFiles();
        const std::unique_ptr<StandardInput> input = host.standardInput();
        BatchEntries entries(cl.entries, *input);
        PrintOutcome outcome =
            printScreens(entries, *files, colors, stdout, stderr, settings.charset);
        return finishOutput(outcome.allPrinted ? 0 : 1, outcome.writeError);
    }
    case CommandLine::Mode::Analysis:
        if (cl.analysis.deck) return writeDeck(cl.entries.front(), cl.analysis, stdout, stderr);
        if (!cl.analysis.analyze) {
            const std::unique_ptr<StandardInput> input = host.standardInput();
            BatchEntries entries(cl.entries, *input);
            return writeBuildSheets(entries, cl.analysis, cl.csv, stdout, stderr);
        }
        return host.analyze(cl.entries, cl.analysis, cl.csv, stdout, stderr);
    case CommandLine::Mode::Interactive: break;
    }
    return host.runInteractive(hostSettings(cl, host));
}

} // namespace

int runCommandLine(const std::vector<std::string_view>& arguments, CommandHost& host) {
    // Whatever escapes (a thread that cannot be made, a terminal that went away while
    // hang-ups are ignored): by the time it is caught here the terminal has been given back
    // by the objects that held it; one line says what happened.
    try {
        return run(parseCommandLine(arguments), host);
    } catch (const std::exception& e) {
        std::string what = e.what();
        if (what.rfind("antena: ", 0) != 0) what = "antena: " + what;
        std::fprintf(stderr, "%s\n", what.c_str());
    } catch (...) {
        std::fprintf(stderr, "antena: unexpected failure\n");
    }
    return 1;
}

} // namespace antena
