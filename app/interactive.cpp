#include "app/interactive.h"

#include "calc/program_flow.h"
#include "platform/audio_device.h"
#include "platform/file_reader.h"
#include "platform/process_runner.h"
#include "platform/terminal.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <unistd.h>

namespace antena {
namespace {

// The launched program gets the terminal in its normal mode and leaves its output on it.
class TerminalHandover : public ConsoleHandover {
  public:
    explicit TerminalHandover(Terminal& terminal) : terminal_(terminal) {}
    void handOver(const TextScreen& screen) override { terminal_.handOver(screen); }
    void takeBack(const TextScreen&) override { terminal_.takeBack(); }

  private:
    Terminal& terminal_;
};

// A failed start-up check shows its message where the terminal's cursor stands and ends
// the program with status 0.
int startupFailure(std::string_view message) {
    std::fwrite(message.data(), 1, message.size(), stdout);
    std::fflush(stdout);
    return 0;
}

// Everything the run time takes at start: the fixed areas of the program.
struct Program {
    Program(Terminal& terminal, std::unique_ptr<HostSound> host)
        : hostSound(std::move(host)), keyboard(terminal, screen, &terminal), handover(terminal),
          files(installedDataDirectories()), launcher(hostEnvironment(), runner, handover, screen),
          flow({screen, keyboard, hostSound->sound(), runTime, format, files, launcher}, vars) {
        screen.setBell(&hostSound->sound());
    }
    std::unique_ptr<HostSound> hostSound;
    TextScreen screen;
    Keyboard keyboard;
    RunTime runTime;
    FieldFormat format;
    TerminalHandover handover;
    HostFileReader files;
    PosixProcessRunner runner;
    CommandLauncher launcher;
    ProgramVariables vars;
    ProgramFlow flow;
};

} // namespace

int runInteractive(bool mute) {
    // Read and of no effect here: the arithmetic is the same either way, and a terminal has
    // no retrace to wait for.
    (void)readStartupSettings(std::getenv("87"), std::getenv("CGASNOWCHK"));

    std::unique_ptr<Terminal> terminal;
    try {
        terminal = std::make_unique<Terminal>();
    } catch (const TerminalUnavailable& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }

    std::unique_ptr<Program> program;
    try {
        program = std::make_unique<Program>(*terminal, makeHostSound(mute));
        Sound& sound = program->hostSound->sound();
        TextScreen& screen = program->screen;
        sound.setWaitHook([&terminal, &screen] { terminal->present(screen); });
        if (!program->hostSound->muted()) {
            // Without an audio device a refused key is still noticed: the terminal rings.
            HostSound* host = program->hostSound.get();
            Terminal* term = terminal.get();
            sound.setBeepStartListener([host, term] {
                if (!host->hasAudioDevice()) term->ringBell();
            });
        }
    } catch (const std::bad_alloc&) {
        terminal.reset();
        auto message = failedStartupCheck({.fixedAreasObtained = false});
        return startupFailure(message.value_or(""));
    }

    program->flow.run();
    terminal->present(program->screen);
    terminal->restore();
    return 0;
}

} // namespace antena
