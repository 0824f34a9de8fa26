// The Windows edition's entry: the command-line program on the console, files beside the
// executable and the command interpreter; standard output in UTF-8 for the whole run.
#include "app/command_front.h"
#include "windows/console_output.h"
#include "windows/console_ownership.h"
#include "windows/files.h"
#include "windows/standard_input.h"
#include "windows/windows_edition.h"

#include <cstdio>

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
    std::unique_ptr<StandardInput> standardInput() override {
        return std::make_unique<WindowsStandardInput>();
    }
    int analyze(const std::vector<std::string_view>&, const AnalysisRequest&, bool, std::FILE*,
                std::FILE* err) override {
        std::fprintf(err, "antena: --analyze needs nec2c, which the Windows edition cannot "
                          "run; write the deck with --nec and open it in a NEC-2 program\n");
        return 1;
    }
    int runInteractive(const Settings& settings) override { return runWindowsEdition(settings); }

  private:
    Utf8ConsoleOutput output_;
};

} // namespace
} // namespace antena

int main(int argc, char** argv) {
    int status = 0;
    {
        antena::WindowsHost host;
        status = antena::runCommandLine(std::vector<std::string_view>(argv + 1, argv + argc), host);
    }
    // Started by a double click, the window would close before the last lines are read.
    std::fflush(stdout);
    antena::waitForKeyIfConsoleClosesWithProgram();
    return status;
}
