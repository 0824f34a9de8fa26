#include "app/command_front.h"

#include "analysis/optimiser.h"
#include "app/analysis_mode.h"
#include "app/batch_entries.h"
#include "app/command_line.h"
#include "app/deck_mode.h"
#include "app/output.h"
#include "app/print_mode.h"
#include "portable/screen_renderer.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>

namespace antena {
namespace {

// The exit status once standard output has taken everything, or its failure said in one line
// (after the host's own way with a closed pipe), status 1: every mode ends the same way.
int finished(Output& out, int status, CommandHost& host) {
    if (out.flush()) return status;
    if (out.error() == EPIPE) host.outputClosed();
    std::fprintf(stderr, "antena: write error: %s\n", std::strerror(out.error()));
    return 1;
}

int printText(const std::string& text, CommandHost& host) {
    Output out(stdout);
    out.write(text);
    return finished(out, 0, host);
}

Settings hostSettings(const CommandLine& cl, CommandHost& host) {
    Settings settings =
        readSettings(cl.mute, host.environment(), host.defaultInterpreter(), cl.noColor);
    host.describeOutput(settings, cl.ascii);
    return settings;
}

// What the host can do, and what this build can: the optimiser is the build's.
HostFeatures features(CommandHost& host) {
    return host.features() | (optimiserBuilt() ? hostOptimises : 0u);
}

// --analyze, and --optimize (whose best so far is reported when an ending signal comes: the
// signal takes its effect once the output has it).
int analyze(const CommandLine& cl, CommandHost& host, Output& out) {
    if (cl.analysis.optimize && !optimiserBuilt()) {
        std::fprintf(stderr, "antena: --optimize: this build has no optimiser (it was built "
                             "without NLopt)\n");
        return 1;
    }
    Result<std::unique_ptr<AntennaSimulator>> simulator =
        host.simulator(cl.analysis.timeoutSeconds);
    if (!simulator) {
        std::fprintf(stderr, "antena: %s\n", simulator.message().c_str());
        return 1;
    }
    std::atomic<bool> stop{false};
    AnalysisRun run;
    std::unique_ptr<EndingSignalHold> hold;
    if (cl.analysis.optimize) {
        hold = host.stopOnEndingSignals(stop);
        run.stop = &stop;
        run.progress = host.errorIsTerminal();
    }
    const std::unique_ptr<StandardInput> input = host.standardInput();
    BatchEntries entries(cl.entries, *input);
    const int status = runAnalysis(entries, cl.analysis, cl.csv, **simulator, out, stderr, 0, run);
    const int ended = finished(out, status, host);
    std::fflush(stderr);
    return ended;
}

int run(const CommandLine& cl, CommandHost& host) {
    switch (cl.mode) {
    case CommandLine::Mode::Invalid: std::fprintf(stderr, "%s\n", cl.problem.c_str()); return 2;
    case CommandLine::Mode::Help:
        return printText(usageText(features(host), host.defaultInterpreter()), host);
    case CommandLine::Mode::Version: return printText(versionText, host);
    case CommandLine::Mode::PrintCsv: {
        const std::unique_ptr<StandardInput> input = host.standardInput();
        BatchEntries entries(cl.entries, *input);
        Output out(stdout);
        PrintOutcome outcome = printCsv(entries, out, stderr);
        return finished(out, outcome.allPrinted ? 0 : 1, host);
    }
    case CommandLine::Mode::PrintScreens: {
        Settings settings = hostSettings(cl, host);
        // The host is asked to take colours only when they are wanted, and to describe its
        // terminal only when the screens go to one in colour (plain text needs nothing of it).
        const bool toTerminal = !settings.noColor && host.outputTakesColors();
        if (toTerminal) host.describeTerminal(settings);
        const std::optional<ColorMode> colors = printColors(settings, toTerminal);
        const std::unique_ptr<FileReader> files = host.dataFiles();
        const std::unique_ptr<StandardInput> input = host.standardInput();
        BatchEntries entries(cl.entries, *input);
        Output out(stdout);
        PrintOutcome outcome = printScreens(entries, *files, colors, out, stderr, settings.charset);
        return finished(out, outcome.allPrinted ? 0 : 1, host);
    }
    case CommandLine::Mode::Analysis: {
        Output out(stdout);
        if (cl.analysis.analyze || cl.analysis.optimize) return analyze(cl, host, out);
        int status = 0;
        if (cl.analysis.deck) {
            const std::unique_ptr<StandardInput> input = host.standardInput();
            BatchEntries entries(cl.entries, *input);
            status = writeDeck(entries, cl.analysis, out, stderr);
        } else {
            const std::unique_ptr<StandardInput> input = host.standardInput();
            BatchEntries entries(cl.entries, *input);
            status = writeBuildSheets(entries, cl.analysis, cl.csv, out, stderr);
        }
        return finished(out, status, host);
    }
    case CommandLine::Mode::Interactive: break;
    }
    Settings settings = hostSettings(cl, host);
    host.describeTerminal(settings);
    return host.runInteractive(settings);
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
