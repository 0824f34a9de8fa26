// The interactive calculator in a Windows console, with waveOut sound, files beside the
// executable and the companion program through the command interpreter.
#include "app/interactive.h"

#include "calc/program_flow.h"
#include "platform/audio_device.h"
#include "windows/console.h"
#include "windows/files.h"
#include "windows/process_runner.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

namespace antena {
namespace {

// Passes the launcher's two calls on to the console. It keeps only a reference, so the console
// must outlive it; takeBack() has no use for the screen it is given.
class ConsoleHandoverToProgram : public ConsoleHandover {
  public:
    explicit ConsoleHandoverToProgram(WindowsConsole& console) : console_(console) {}
    void handOver(const TextScreen& screen) override { console_.handOver(screen); }
    void takeBack(const TextScreen&) override { console_.takeBack(); }

  private:
    WindowsConsole& console_;
};

// The message is written by its length, as a string_view need not end in a NUL. The 0 becomes
// runInteractive's result, the same as after a normal run.
int startupFailure(std::string_view message) {
    std::fwrite(message.data(), 1, message.size(), stdout);
    std::fflush(stdout);
    return 0;
}

// Members are built in the order they are declared, whatever the initializer list says. flow comes
// last because its constructor is handed the members above it, vars included. hostSound comes
// first, so it is also destroyed last, after the screen that was given its sound as the bell.
struct Program {
    Program(WindowsConsole& console, std::unique_ptr<HostSound> host)
        : hostSound(std::move(host)), keyboard(console, screen, &console), handover(console),
          files(executableDirectory()), runner(&console),
          launcher(windowsEnvironment(), runner, handover, screen),
          flow({screen, keyboard, hostSound->sound(), runTime, format, files, launcher}, vars) {
        screen.setBell(&hostSound->sound());
    }
    std::unique_ptr<HostSound> hostSound;
    TextScreen screen;
    Keyboard keyboard;
    RunTime runTime;
    FieldFormat format;
    ConsoleHandoverToProgram handover;
    WindowsFileReader files;
    WindowsProcessRunner runner;
    CommandLauncher launcher;
    ProgramVariables vars;
    ProgramFlow flow;
};

} // namespace

int runInteractive(bool mute) {
    (void)readStartupSettings(std::getenv("87"), std::getenv("CGASNOWCHK"));
    std::unique_ptr<WindowsConsole> console;
    try {
        console = std::make_unique<WindowsConsole>();
    } catch (const ConsoleUnavailable& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::unique_ptr<Program> program;
    try {
        program = std::make_unique<Program>(*console, makeHostSound(mute));
        TextScreen& screen = program->screen;
        // Both captures are references. console is declared before program and so outlives it, and
        // screen names the object inside the heap-allocated Program, which stays in place after
        // this block ends.
        program->hostSound->sound().setWaitHook([&console, &screen] { console->present(screen); });
    } catch (const std::bad_alloc&) {
        // The console is destroyed before the message goes to standard output.
        console.reset();
        auto message = failedStartupCheck({.fixedAreasObtained = false});
        return startupFailure(message.value_or(""));
    }
    program->flow.run();
    // Shows what the flow wrote last, while the console is still held; restore() has to come after
    // it.
    console->present(program->screen);
    console->restore();
    return 0;
}

} // namespace antena
