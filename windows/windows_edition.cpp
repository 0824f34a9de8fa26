// The interactive calculator in a Windows console: the same program as on the terminal,
// with the console, waveOut sound, files beside the executable and the companion program
// through the command interpreter.
#include "app/interactive.h"

#include "calc/program.h"
#include "windows/files.h"
#include "windows/host_sound.h"
#include "windows/process_runner.h"
#include "windows/windows_console.h"

#include <cstdio>
#include <memory>
#include <new>

namespace antena {
namespace {

// The launched program gets the console in its normal mode and leaves its output on it.
class ConsoleHandoverToProgram final : public ConsoleHandover {
  public:
    explicit ConsoleHandoverToProgram(WindowsConsole& console) : console_(console) {}
    void handOver(const TextScreen& screen) override { console_.handOver(screen); }
    void takeBack(const TextScreen&) override { console_.takeBack(); }

  private:
    WindowsConsole& console_;
};

// A failed start-up check shows its message where the console's cursor stands and ends the
// program with status 1: a run that could not start is no success.
int startupFailure(std::string_view message) {
    std::fwrite(message.data(), 1, message.size(), stdout);
    std::fflush(stdout);
    return 1;
}

class WindowsEdition final : private SoundListener {
  public:
    WindowsEdition(WindowsConsole& console, const Settings& settings)
        : console_(console), hostSound_(makeWindowsSound(settings.mute, this)), handover_(console),
          files_(executableDirectory()), runner_(&console),
          program_({console, &console, hostSound_->sound(), files_, runner_, handover_,
                    settings.environment}) {}

    // The exit status: 1 when the run ended with the fatal report.
    int run() {
        program_.run();
        console_.present(program_.screen());
        return program_.endedOnError() ? 1 : 0;
    }

  private:
    // The screen is brought up to date whenever the program is about to wait for the sound.
    void beforeWait() override { console_.present(program_.screen()); }

    WindowsConsole& console_;
    std::unique_ptr<HostSound> hostSound_; // its events come only once the program runs
    ConsoleHandoverToProgram handover_;
    WindowsFileReader files_;
    WindowsProcessRunner runner_;
    Program program_;
};

} // namespace

int runInteractive(const Settings& settings) {
    std::unique_ptr<WindowsConsole> console;
    try {
        console = std::make_unique<WindowsConsole>();
    } catch (const ConsoleUnavailable& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }

    std::unique_ptr<WindowsEdition> edition;
    try {
        edition = std::make_unique<WindowsEdition>(*console, settings);
    } catch (const std::bad_alloc&) {
        console.reset();
        auto message = failedStartupCheck({.fixedAreasObtained = false});
        return startupFailure(message.value_or(""));
    }

    const int status = edition->run();
    console->restore();
    return status;
}

} // namespace antena
