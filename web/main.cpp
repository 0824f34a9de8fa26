// The web edition's entry: the program assembled from the page's adapters, run again and
// again. Every wait suspends the program and returns the page to its event loop.

#include "calc/program.h"
#include "web/page_display.h"
#include "web/page_files.h"
#include "web/page_launch.h"
#include "web/page_sound.h"

#include <emscripten.h>

#include <memory>

namespace antena {
namespace {

PageFiles files;

// One run of the program in the page.
class PageEdition final : private SoundListener {
  public:
    PageEdition()
        : sound_(this), program_({keys_, &display_, sound_.sound(), files, runner_, handover_,
                                  pageEnvironment()}) {}

    void run() {
        program_.run();
        display_.present(program_.screen());
    }
    const TextScreen& screen() const { return program_.screen(); }

  private:
    // The screen is brought up to date whenever the program is about to wait for the sound.
    void beforeWait() override { display_.present(program_.screen()); }

    PageDisplay display_;
    PageKeys keys_;
    PageSound sound_;
    PageRunner runner_;
    PageHandover handover_;
    Program program_;
};

const TextScreen* shown = nullptr;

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
    return antena::shown != nullptr ? antena::shown->storage().data() : nullptr;
}
}

int main() {
    using namespace antena;
    for (;;) {
        auto edition = std::make_unique<PageEdition>();
        shown = &edition->screen();
        edition->run();
        announceEndAndWait();
        shown = nullptr;
    }
}
