// The command-line program on any host: options, then print, CSV, analysis or the
// interactive mode. Each host's entry point hands in what only it knows.
#pragma once

#include "analysis/simulator.h"
#include "app/option_table.h"
#include "app/settings.h"
#include "app/standard_input.h"
#include "calc/result.h"
#include "console/screen_image.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace antena {

class CommandHost {
  public:
    virtual ~CommandHost() = default;
    // The process's environment ("NAME=value", in the host's order).
    virtual std::vector<StringValue> environment() = 0;
    // The interpreter when COMSPEC is not set at all; empty: none.
    virtual StringValue defaultInterpreter() = 0;
    // Whether standard output shows colours (and has been made to take SGR sequences).
    virtual bool outputTakesColors() = 0;
    // Where print mode finds the drawing.
    virtual std::unique_ptr<FileReader> dataFiles() = 0;
    // What this edition can do beyond the calculator (its options and --help follow it).
    virtual HostFeatures features() = 0;
    // The antenna simulator for --analyze, whose every run has this time limit (none: the
    // simulator's own for the deck), or the one line that says why this host has none.
    virtual Result<std::unique_ptr<AntennaSimulator>>
    simulator(std::optional<double> timeLimitSeconds) = 0;
    // A write found that nobody reads the output any more (a closed pipe): the host ends as
    // its convention has it (on POSIX by SIGPIPE, had it been ignored); if it returns, the
    // failure is said as any other.
    virtual void outputClosed() {}
    // Standard input, for the entries that "-" stands for; asked for only by the modes that
    // take entries.
    virtual std::unique_ptr<StandardInput> standardInput() = 0;
    // What the host knows of its locale (the character set), into the settings; --ascii asks
    // for ASCII box drawing. A console that takes UTF-8 has nothing more.
    virtual void describeOutput(Settings& settings, bool asciiDrawing) {
        if (asciiDrawing) settings.charset = OutputCharset::utf8(true);
    }
    // What the host knows of the terminal the program writes to (its capabilities), into the
    // settings. Asked only when there is one: for the interactive calculator, and for printed
    // screens that go to a terminal in colour; never for output to a file, a pipe or a device.
    virtual void describeTerminal(Settings&) {}
    // The interactive calculator; its exit status.
    virtual int runInteractive(const Settings& settings) = 0;
};

// The whole program for the arguments after the program's name; its exit status. Whatever
// escapes is said in one line, status 1.
int runCommandLine(const std::vector<std::string_view>& arguments, CommandHost& host);

} // namespace antena
