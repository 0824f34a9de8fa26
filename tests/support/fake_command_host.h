// A host for the command-line front that touches nothing of the machine: its environment,
// standard input and data files are what the test gives it, and the interactive mode records
// the settings it was handed.
#pragma once

#include "app/command_front.h"
#include "tests/support/memory_files.h"
#include "tests/support/scripted_input.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace antena::test {

class FakeCommandHost final : public CommandHost {
  public:
    std::vector<StringValue> environment() override { return environmentEntries; }
    StringValue defaultInterpreter() override { return "/bin/sh"; }
    bool outputTakesColors() override { return false; }
    std::unique_ptr<FileReader> dataFiles() override {
        auto files = std::make_unique<MemoryFiles>();
        files->files = dataFileContents;
        return files;
    }
    std::unique_ptr<StandardInput> standardInput() override {
        ++inputsMade;
        return std::make_unique<ScriptedInput>(inputChunks, inputError);
    }
    int analyze(const std::vector<std::string_view>&, const AnalysisRequest&, bool, std::FILE*,
                std::FILE* err) override {
        std::fputs("antena: no simulator on this host\n", err);
        return 1;
    }
    int runInteractive(const Settings& settings) override {
        interactive = settings;
        return 0;
    }

    std::vector<StringValue> environmentEntries;
    std::vector<std::string> inputChunks;
    int inputError = 0;
    std::map<std::string, std::vector<std::uint8_t>> dataFileContents;
    int inputsMade = 0;
    std::optional<Settings> interactive;
};

} // namespace antena::test
