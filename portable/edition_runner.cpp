#include "portable/edition_runner.h"

#include "console/run_errors.h"

#include <cstdio>
#include <new>
#include <string_view>
#include <utility>

namespace antena {
namespace {

// The launched program gets the console in its normal mode and leaves its output on it.
class HandoverToProgram final : public ConsoleHandover {
  public:
    explicit HandoverToProgram(HostConsole& console) : console_(console) {}
    void handOver(const TextScreen& screen) override { console_.handOver(screen); }
    void takeBack(const TextScreen&) override { console_.takeBack(); }

  private:
    HostConsole& console_;
};

// The console's keys; the audio device is opened only once the program first waits for one,
// with the first screen written, so that nothing of it delays that screen.
class SoundAfterFirstScreen final : public KeySource {
  public:
    SoundAfterFirstScreen(HostConsole& console, HostSound& sound)
        : console_(console), sound_(sound) {}
    std::optional<Key> pollKey() override { return console_.pollKey(); }
    Key waitKey() override {
        if (!soundStarted_) sound_.openDevice();
        soundStarted_ = true;
        return console_.waitKey();
    }

  private:
    HostConsole& console_;
    HostSound& sound_;
    bool soundStarted_ = false;
};

// A failed start-up check shows its message where the console's cursor stands and ends the
// program with status 1: a run that could not start is no success.
int startupFailure(std::string_view message, std::FILE* messages) {
    std::fwrite(message.data(), 1, message.size(), messages);
    std::fflush(messages);
    return 1;
}

} // namespace

// The program on the host's console, with the host's sound, files and processes.
class EditionRunner::Edition final : private SoundListener {
  public:
    explicit Edition(EditionHost& host)
        : console_(host.console), hostSound_(host.makeSound(this)), keys_(console_, *hostSound_),
          handover_(console_),
          program_({.keys = keys_,
                    .display = &console_,
                    .sound = hostSound_->sound(),
                    .files = host.files,
                    .processes = host.processes,
                    .handover = handover_,
                    .environment = std::move(host.environment),
                    .defaultInterpreter = std::move(host.defaultInterpreter)}) {}

    // The exit status: 1 when the run ended with the fatal report.
    int run() {
        program_.run();
        console_.present(program_.screen());
        return program_.endedOnError() ? 1 : 0;
    }
    const TextScreen& screen() const { return program_.screen(); }
    Keyboard& keyboard() { return program_.keyboard(); }

  private:
    // The screen is brought up to date whenever the program is about to wait for the sound.
    void beforeWait() override { console_.present(program_.screen()); }
    // Without an audio device a refused key is still noticed: the console rings.
    void beepStarted() override {
        if (!hostSound_->muted() && !hostSound_->hasAudioDevice()) console_.ringBell();
    }

    HostConsole& console_;
    std::unique_ptr<HostSound> hostSound_; // its events come only once the program runs
    SoundAfterFirstScreen keys_;
    HandoverToProgram handover_;
    Program program_;
};

EditionRunner::EditionRunner(EditionHost host) : host_(std::move(host)) {}

EditionRunner::~EditionRunner() = default;

int EditionRunner::run() {
    try {
        edition_ = std::make_unique<Edition>(host_);
    } catch (const std::bad_alloc&) {
        host_.console.restore();
        auto message = failedStartupCheck({.fixedAreasObtained = false});
        return startupFailure(message.value_or(""), host_.messages);
    }
    const int status = edition_->run();
    host_.console.restore();
    return status;
}

const TextScreen* EditionRunner::screen() const {
    return edition_ != nullptr ? &edition_->screen() : nullptr;
}

const Keyboard* EditionRunner::keyboard() const {
    return edition_ != nullptr ? &edition_->keyboard() : nullptr;
}

} // namespace antena
