// The web edition's entry: the program assembled from the page's adapters, run again and
// again. Every wait suspends the program and returns the page to its event loop.

#include "portable/edition_runner.h"
#include "web/page_display.h"
#include "web/page_files.h"
#include "web/page_launch.h"
#include "web/page_sound.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace antena {
namespace {

PageFiles files;
PageRunner runner;

// The page's canvas and keys as the program's console. A launched command runs nothing, so
// the console is never handed over; the page has no bell and nothing to give back.
class PageConsole final : public HostConsole {
  public:
    void present(const TextScreen& screen) override { display_.present(screen); }
    std::optional<Key> pollKey() override { return keys_.pollKey(); }
    Key waitKey() override { return keys_.waitKey(); }
    void handOver(const TextScreen&) override {}
    void takeBack() override {}
    void restore() override {}

  private:
    PageDisplay display_;
    PageKeys keys_;
};

// The page's sound as an edition's: the audio worklet (or the page's timer, muted) plays
// every note, and it starts with the first gesture, not when the program asks.
class PageHostSound final : public HostSound {
  public:
    explicit PageHostSound(SoundListener* listener) : sound_(listener) {}
    Sound& sound() override { return sound_.sound(); }
    bool hasAudioDevice() const override { return true; }
    bool muted() const override { return false; }
    void openDevice() override {}

  private:
    PageSound sound_;
};

const EditionRunner* shown = nullptr;

} // namespace
} // namespace antena

extern "C" {

// The page hands over the files it fetched before the program starts.
EMSCRIPTEN_KEEPALIVE std::uint8_t* antena_file_buffer(int size) {
    static std::vector<std::uint8_t> buffer;
    buffer.assign(static_cast<std::size_t>(size), 0);
    return buffer.data();
}

EMSCRIPTEN_KEEPALIVE void antena_add_file(const char* name, const std::uint8_t* bytes, int size) {
    antena::files.add(name, std::vector<std::uint8_t>(bytes, bytes + size));
}

// For the page's tests: the cell storage of the running program.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* antena_cell_storage() {
    const antena::TextScreen* screen = antena::shown != nullptr ? antena::shown->screen() : nullptr;
    return screen != nullptr ? screen->storage().data() : nullptr;
}

// The line last typed, as the program took it: its bytes up to `most`, how many written.
EMSCRIPTEN_KEEPALIVE int antena_typed_line(char* out, int most) {
    const antena::Keyboard* keyboard =
        antena::shown != nullptr ? antena::shown->keyboard() : nullptr;
    if (keyboard == nullptr || most <= 0) return 0;
    const antena::StringValue& line = keyboard->typedLine();
    const std::size_t n = std::min(line.size(), static_cast<std::size_t>(most));
    std::copy_n(line.begin(), n, out);
    return static_cast<int>(n);
}
}

int main() {
    using namespace antena;
    PageConsole console;
    for (;;) {
        EditionRunner edition(
            {.console = console,
             .makeSound =
                 [](SoundListener* listener) { return std::make_unique<PageHostSound>(listener); },
             .files = files,
             .processes = runner,
             .messages = stdout,
             .environment = pageEnvironment()});
        shown = &edition;
        edition.run();
        announceEndAndWait();
        shown = nullptr;
    }
}
