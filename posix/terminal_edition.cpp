#include "app/interactive.h"

#include "app/escaped_text.h"
#include "calc/program.h"
#include "posix/audio_device.h"
#include "posix/file_reader.h"
#include "posix/process_runner.h"
#include "posix/terminal.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

namespace antena {
namespace {

// The launched program gets the terminal in its normal mode and leaves its output on it.
class TerminalHandover final : public ConsoleHandover {
  public:
    explicit TerminalHandover(Terminal& terminal) : terminal_(terminal) {}
    void handOver(const TextScreen& screen) override { terminal_.handOver(screen); }
    void takeBack(const TextScreen&) override { terminal_.takeBack(); }

  private:
    Terminal& terminal_;
};

// A failed start-up check shows its message where the terminal's cursor stands and ends
// the program with status 1: a run that could not start is no success.
int startupFailure(std::string_view message) {
    std::fwrite(message.data(), 1, message.size(), stdout);
    std::fflush(stdout);
    return 1;
}

// The terminal's keys; the audio device is opened only once the program first waits for one,
// with the first screen written, so that nothing of it delays that screen.
class SoundAfterFirstScreen final : public KeySource {
  public:
    SoundAfterFirstScreen(Terminal& terminal, HostSound& sound)
        : terminal_(terminal), sound_(sound) {}
    std::optional<Key> pollKey() override { return terminal_.pollKey(); }
    Key waitKey() override {
        if (!soundStarted_) sound_.openDevice();
        soundStarted_ = true;
        return terminal_.waitKey();
    }

  private:
    Terminal& terminal_;
    HostSound& sound_;
    bool soundStarted_ = false;
};

// The program on the terminal, with the host's sound, files and processes.
class TerminalEdition final : private SoundListener {
  public:
    TerminalEdition(Terminal& terminal, const Settings& settings)
        : terminal_(terminal), hostSound_(makeHostSound(settings.mute, this)),
          keys_(terminal, *hostSound_), handover_(terminal), files_(installedDataDirectories()),
          program_({keys_, &terminal, hostSound_->sound(), files_, runner_, handover_,
                    settings.environment, settings.defaultInterpreter}) {}

    // The exit status: 1 when the run ended with the fatal report.
    int run() {
        program_.run();
        terminal_.present(program_.screen());
        return program_.endedOnError() ? 1 : 0;
    }

  private:
    // The screen is brought up to date whenever the program is about to wait for the sound.
    void beforeWait() override { terminal_.present(program_.screen()); }
    // Without an audio device a refused key is still noticed: the terminal rings.
    void beepStarted() override {
        if (!hostSound_->muted() && !hostSound_->hasAudioDevice()) terminal_.ringBell();
    }

    Terminal& terminal_;
    std::unique_ptr<HostSound> hostSound_; // its events come only once the program runs
    SoundAfterFirstScreen keys_;
    TerminalHandover handover_;
    HostFileReader files_;
    PosixProcessRunner runner_;
    Program program_;
};

} // namespace

int runInteractive(const Settings& settings) {
    // A terminal that cannot place the cursor would show the screen's escapes as text.
    if (!settings.cursorAddressing) {
        const char* term = std::getenv("TERM");
        const std::string type = term == nullptr || term[0] == '\0'
                                     ? std::string("TERM is not set")
                                     : "TERM=" + escapeControlBytes(term);
        std::fprintf(stderr,
                     "antena: this terminal cannot place the cursor (%s); print mode works "
                     "there: antena FREQ...\n",
                     type.c_str());
        return 1;
    }
    std::unique_ptr<Terminal> terminal;
    try {
        const ColorMode colors = screenColors(settings);
        terminal = std::make_unique<Terminal>(
            TerminalOptions{.truecolor = colors == ColorMode::truecolor,
                            .monochrome = colors == ColorMode::monochrome,
                            .charset = settings.charset,
                            .holdStandardError = true});
    } catch (const TerminalUnavailable& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }

    std::unique_ptr<TerminalEdition> edition;
    try {
        edition = std::make_unique<TerminalEdition>(*terminal, settings);
    } catch (const std::bad_alloc&) {
        terminal.reset();
        auto message = failedStartupCheck({.fixedAreasObtained = false});
        return startupFailure(message.value_or(""));
    }

    const int status = edition->run();
    terminal->restore();
    return status;
}

} // namespace antena
