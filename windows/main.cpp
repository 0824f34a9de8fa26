// The Windows edition's entry: the command-line program on the console, its arguments as
// typed, files beside the executable and the command interpreter; standard output in UTF-8
// for the whole run.
#include "app/command_front.h"
#include "windows/arguments.h"
#include "windows/console_output.h"
#include "windows/console_ownership.h"
#include "windows/files.h"
#include "windows/standard_input.h"
#include "windows/windows_edition.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace antena {
namespace {

class WindowsHost final : public CommandHost {
  public:
    std::vector<StringValue> environment() override { return windowsEnvironment(); }
    // COMSPEC names the interpreter: Windows sets it for every process.
    StringValue defaultInterpreter() override { return {}; }
    // A console takes colours once it is asked to read SGR sequences.
    bool outputTakesColors() override { return output_.enableColors(); }
    std::unique_ptr<FileReader> dataFiles() override {
        return std::make_unique<WindowsFileReader>(executableDirectory());
    }
    // No simulator here, nor a terminal.
    HostFeatures features() override { return 0; }
    Result<std::unique_ptr<AntennaSimulator>> simulator(std::optional<double>) override {
        return Failure{"--analyze needs nec2c, which the Windows edition cannot run; write the "
                       "deck with --nec and open it in a NEC-2 program"};
    }
    std::unique_ptr<StandardInput> standardInput() override {
        return std::make_unique<WindowsStandardInput>();
    }
    int runInteractive(const Settings& settings) override { return runWindowsEdition(settings); }

  private:
    Utf8ConsoleOutput output_;
};

} // namespace
} // namespace antena

// The wide entry point: the arguments as typed, not as the ANSI code page can hold them.
int wmain(int argc, wchar_t** argv) {
    int status = 0;
    {
        const std::vector<std::string> arguments = antena::utf8Arguments(argc, argv);
        antena::WindowsHost host;
        status = antena::runCommandLine(
            std::vector<std::string_view>(arguments.begin(), arguments.end()), host);
    }
    // Started by a double click, the window would close before the last lines are read.
    std::fflush(stdout);
    antena::waitForKeyIfConsoleClosesWithProgram();
    return status;
}
