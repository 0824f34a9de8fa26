// The Windows edition's entry: the command-line program on the console, its arguments as
// typed, files beside the executable, the command interpreter and nec2c.exe; standard output
// in UTF-8 for the whole run.
#include "app/command_front.h"
#include "windows/arguments.h"
#include "windows/console_output.h"
#include "windows/console_ownership.h"
#include "windows/control_watch.h"
#include "windows/files.h"
#include "windows/nec2c_simulator.h"
#include "windows/standard_input.h"
#include "windows/windows_edition.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>
#include <windows.h>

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
    // nec2c.exe beside the program, in the user's temporary folder; no terminal.
    HostFeatures features() override { return hostSimulates | hostTempFolder; }
    Result<std::unique_ptr<AntennaSimulator>>
    simulator(std::optional<double> timeLimitSeconds) override {
        return std::unique_ptr<AntennaSimulator>(
            std::make_unique<Nec2cExeSimulator>(timeLimitSeconds));
    }
    bool errorIsTerminal() override {
        DWORD mode = 0;
        return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
    }
    std::unique_ptr<EndingSignalHold> stopOnEndingSignals(std::atomic<bool>& stop) override {
        return std::make_unique<ControlStop>(stop);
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
