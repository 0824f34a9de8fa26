// The POSIX terminal edition's entry: the command-line program on this host's terminal,
// files, processes and nec2c.
#include "app/command_front.h"
#include "posix/file_reader.h"
#include "posix/locale_charset.h"
#include "posix/nec2c_simulator.h"
#include "posix/process_runner.h"
#include "posix/standard_descriptors.h"
#include "posix/standard_input.h"
#include "posix/terminal_capabilities.h"
#include "posix/terminal_edition.h"

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>

#include <unistd.h>

namespace antena {
namespace {

class PosixHost final : public CommandHost {
  public:
    std::vector<StringValue> environment() override { return hostEnvironment(); }
    StringValue defaultInterpreter() override { return "/bin/sh"; }
    bool outputTakesColors() override { return ::isatty(STDOUT_FILENO) != 0; }
    std::unique_ptr<FileReader> dataFiles() override {
        return std::make_unique<HostFileReader>(installedDataDirectories());
    }
    HostFeatures features() override {
        return hostSimulates | hostTerminal | hostTemporaryDirectory;
    }
    Result<std::unique_ptr<AntennaSimulator>>
    simulator(std::optional<double> timeLimitSeconds) override {
        return std::unique_ptr<AntennaSimulator>(
            std::make_unique<Nec2cSimulator>("nec2c", timeLimitSeconds));
    }
    // As the signal would have ended the program, had it not been ignored.
    void outputClosed() override {
        std::signal(SIGPIPE, SIG_DFL);
        std::raise(SIGPIPE);
    }
    std::unique_ptr<StandardInput> standardInput() override {
        return std::make_unique<DescriptorInput>();
    }
    void describeOutput(Settings& settings, bool asciiDrawing) override {
        settings.charset = outputCharsetFor(localeCodeset(), asciiDrawing);
    }
    void describeTerminal(Settings& settings) override {
        const TerminalCapabilities terminal =
            readTerminalCapabilities(term_ ? term_->c_str() : nullptr);
        settings.cursorAddressing = terminal.cursorAddressing;
        settings.terminalColors = terminal.colors;
    }
    int runInteractive(const Settings& settings) override {
        return runTerminalEdition(settings, term_);
    }

  private:
    // TERM, read once: what terminfo says of the terminal, and the name in the refusal of one
    // that cannot place the cursor.
    std::optional<std::string> term_ = [] {
        const char* term = std::getenv("TERM");
        return term != nullptr ? std::optional<std::string>(term) : std::nullopt;
    }();
};

} // namespace
} // namespace antena

int main(int argc, char** argv) {
    // Before anything opens a descriptor that could take a closed standard one's number.
    antena::holdClosedStandardDescriptors();
    antena::PosixHost host;
    return antena::runCommandLine(std::vector<std::string_view>(argv + 1, argv + argc), host);
}
