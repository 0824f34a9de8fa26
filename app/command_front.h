// The command-line program on any host: options, then print, CSV, analysis or the
// interactive mode. Each host's entry point hands in what only it knows.
#pragma once

#include "app/analysis_mode.h"
#include "app/settings.h"
#include "app/standard_input.h"
#include "console/screen_image.h"

#include <cstdio>
#include <memory>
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
    // Standard input, for the entries that "-" stands for; asked for only by the modes that
    // take entries.
    virtual std::unique_ptr<StandardInput> standardInput() = 0;
    // --analyze: the simulation's exit status, or the one-line reason why this host has none.
    virtual int analyze(const std::vector<std::string_view>& entries,
                        const AnalysisRequest& request, bool csv, std::FILE* out,
                        std::FILE* err) = 0;
    // What the host knows of its terminal and locale (capabilities, character set), into the
    // settings; --ascii asks for ASCII box drawing. A console that takes UTF-8 has nothing more.
    virtual void describeOutput(Settings& settings, bool asciiDrawing) {
        if (asciiDrawing) settings.charset = OutputCharset::utf8(true);
    }
    // The interactive calculator; its exit status.
    virtual int runInteractive(const Settings& settings) = 0;
};

// The whole program for the arguments after the program's name; its exit status. Whatever
// escapes is said in one line, status 1.
int runCommandLine(const std::vector<std::string_view>& arguments, CommandHost& host);

} // namespace antena
