// Any file as antena1.cdr, loaded onto the screen and rendered both ways: as differential
// terminal frames and as print mode's text. No byte of the file reaches the terminal as a
// control code: the output holds only the renderer's own CSI sequences, line ends and
// well-formed UTF-8 without C1 controls.
#include "console/run_errors.h"
#include "console/screen_image.h"
#include "fuzz_check.h"
#include "portable/screen_renderer.h"
#include "tests/support/memory_files.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

using namespace antena;

namespace {

// Checks the terminal bytes; newlines are allowed only in print mode's text.
void checkTerminalBytes(const std::string& out, bool newlines) {
    std::size_t i = 0;
    auto at = [&](std::size_t k) { return static_cast<std::uint8_t>(out[k]); };
    while (i < out.size()) {
        std::uint8_t b = at(i);
        if (b == 0x1B) {
            // Only CSI: parameters, then one final byte.
            FUZZ_CHECK(i + 1 < out.size() && out[i + 1] == '[');
            i += 2;
            while (i < out.size() &&
                   ((at(i) >= '0' && at(i) <= '9') || at(i) == ';' || at(i) == '?'))
                ++i;
            FUZZ_CHECK(i < out.size() && at(i) >= 0x40 && at(i) <= 0x7E);
            ++i;
            continue;
        }
        if (b == '\n') {
            FUZZ_CHECK(newlines);
            ++i;
            continue;
        }
        // BS is the renderer's shortest step left; no other C0 control is written.
        FUZZ_CHECK((b >= 0x20 && b != 0x7F) || b == 0x08);
        if (b < 0x80) {
            ++i;
            continue;
        }
        // Well-formed UTF-8 whose character is not a C1 control.
        std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        FUZZ_CHECK(b >= 0xC2 && b <= 0xF4 && i + length <= out.size());
        char32_t c = b & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
        for (std::size_t k = 1; k < length; ++k) {
            FUZZ_CHECK((at(i + k) & 0xC0) == 0x80);
            c = (c << 6) | (at(i + k) & 0x3F);
        }
        FUZZ_CHECK(c >= 0xA0);
        i += length;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TextScreen screen;
    screen.moveCursor(19, 50);
    test::MemoryFiles files;
    files.files["antena1.cdr"].assign(data, data + size);
    files.readLimit = 1000; // short reads, as a pipe or a network file system may give
    try {
        loadScreenImage(screen, files, "antena1.cdr");
    } catch (const RunError& e) {
        FUZZ_CHECK(e.number == errBadFileMode);
        FUZZ_CHECK(size == 0 || data[0] != screenImageTag);
        return 0;
    }
    // The program writes over the drawing, as it does after loading it.
    screen.writeText("Frecuencia en Mhz...? ");
    screen.setCursorVisible(size % 2 == 0);

    for (ColorMode mode : {ColorMode::ansi16, ColorMode::truecolor}) {
        ScreenRenderer renderer(mode);
        std::string out;
        renderer.frame(screen, 25, out);
        renderer.frame(screen, 24, out); // nothing changed: at most cursor bytes
        checkTerminalBytes(out, false);
        out.clear();
        TextScreen changed = screen;
        changed.writeText("14.2");
        renderer.frame(changed, 25, out);
        checkTerminalBytes(out, false);
        checkTerminalBytes(renderScreenText(screen, mode), true);
    }
    checkTerminalBytes(renderScreenText(screen, std::nullopt), true);
    return 0;
}
