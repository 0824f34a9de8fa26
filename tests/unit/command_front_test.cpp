// What the command-line front asks of its host: the terminal's description only when the
// program writes to a terminal, so that output to a file, a pipe or a device never waits on
// (nor pays for) the terminal's database.
#include "app/command_front.h"
#include "tests/support/memory_files.h"
#include "tests/support/scripted_input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace antena {
namespace {

class RecordingHost final : public CommandHost {
  public:
    explicit RecordingHost(bool outputIsTerminal) : outputIsTerminal_(outputIsTerminal) {}
    std::vector<StringValue> environment() override { return {}; }
    StringValue defaultInterpreter() override { return "/bin/sh"; }
    bool outputTakesColors() override { return outputIsTerminal_; }
    std::unique_ptr<FileReader> dataFiles() override {
        return std::make_unique<test::MemoryFiles>();
    }
    std::unique_ptr<StandardInput> standardInput() override {
        return std::make_unique<test::ScriptedInput>();
    }
    HostFeatures features() override { return hostTerminal; }
    Result<std::unique_ptr<AntennaSimulator>> simulator(std::optional<double>) override {
        return Failure{"no simulator on this host"};
    }
    void describeTerminal(Settings& settings) override {
        described = true;
        settings.terminalColors = 256;
    }
    int runInteractive(const Settings& settings) override {
        interactiveColors = settings.terminalColors;
        return 0;
    }

    bool described = false;
    int interactiveColors = 0;

  private:
    bool outputIsTerminal_;
};

// Standard output and error to nowhere for one call (the entries here fail or print).
template <class Call> int quietly(Call call) {
    std::fflush(stdout);
    std::fflush(stderr);
    const int out = ::dup(STDOUT_FILENO), err = ::dup(STDERR_FILENO);
    std::FILE* null = std::fopen("/dev/null", "w");
    ::dup2(::fileno(null), STDOUT_FILENO);
    ::dup2(::fileno(null), STDERR_FILENO);
    const int status = call();
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::close(out);
    ::close(err);
    std::fclose(null);
    return status;
}

TEST(CommandFront, TheTerminalIsDescribedOnlyWhenWrittenTo) {
    const struct {
        std::vector<std::string_view> arguments;
        bool outputIsTerminal, described;
    } cases[] = {
        {{}, false, true}, // the interactive calculator runs on the terminal itself
        {{}, true, true},
        {{"14.2"}, true, true},                // screens in colour to a terminal
        {{"14.2"}, false, false},              // to a file, a pipe, /dev/null
        {{"--no-color", "14.2"}, true, false}, // plain text: nothing of the terminal needed
        {{"--csv", "14.2"}, true, false},      // CSV has no escape sequence at all
        {{"--build-sheet", "14.2"}, true, false},
        {{"--version"}, true, false},
        {{"--no-such-option"}, true, false},
    };
    for (const auto& c : cases) {
        std::string label;
        for (std::string_view a : c.arguments) label.append(a).append(" ");
        label += c.outputIsTerminal ? "(terminal)" : "(no terminal)";
        RecordingHost host(c.outputIsTerminal);
        quietly([&] { return runCommandLine(c.arguments, host); });
        EXPECT_EQ(host.described, c.described) << label;
        if (c.arguments.empty()) {
            EXPECT_EQ(host.interactiveColors, 256) << label;
        }
    }
}

} // namespace
} // namespace antena
