// The web edition's entry: the program assembled from the page's adapters, run again and
// again. Every wait suspends the program and returns the page to its event loop.

#include "calc/program_flow.h"
#include "web/page_console.h"
#include "web/page_files.h"
#include "web/page_launch.h"
#include "web/page_sound.h"

#include <emscripten.h>

#include <memory>

namespace antena {
namespace {

PageFiles files;

// Everything one run of the program holds.
struct Program {
    Program()
        : keyboard(keys, screen, &display), launcher(pageEnvironment(), runner, handover, screen),
          flow({screen, keyboard, pageSound.sound(), runTime, format, files, launcher}, vars) {
        screen.setBell(&pageSound.sound());
        pageSound.sound().setWaitHook([this] { display.present(screen); });
    }
    PageSound pageSound;
    TextScreen screen;
    PageDisplay display;
    PageKeys keys;
    Keyboard keyboard;
    RunTime runTime;
    FieldFormat format;
    PageHandover handover;
    PageRunner runner;
    CommandLauncher launcher;
    ProgramVariables vars;
    ProgramFlow flow;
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
        auto program = std::make_unique<Program>();
        shown = &program->screen;
        program->flow.run();
        program->display.present(program->screen);
        announceEndAndWait();
        shown = nullptr;
    }
}
