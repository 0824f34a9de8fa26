// What a console shows, cell by cell, as far as it is known: the one damage record of every
// display that writes only what changed (the terminal renderer, the Windows console writer).
// Two cells look the same when their glyphs and attributes are the same; the two blank glyphs
// (bytes 0 and 32) are one blank.
#pragma once

#include "console/text_screen.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace antena {

class ShownCells {
  public:
    static constexpr int cells = TextScreen::rows * TextScreen::columns;

    ShownCells() { forget(); }

    // Nothing is known of what the console shows: every cell differs from every screen's.
    void forget() { looks_.fill(unknown); }
    // Whether the console's cell `index` (row-major, from 0) differs from the screen's.
    bool differs(const TextScreen& screen, int index) const {
        return looks_[at(index)] != lookOf(screen, index);
    }
    // The console now shows the screen's cell `index`.
    void take(const TextScreen& screen, int index) { looks_[at(index)] = lookOf(screen, index); }
    // The console shows blanks in `attribute` in its first `count` cells (a clear), and what it
    // shows in the others is unknown.
    void blank(TextAttribute attribute, int count);
    // How many of the first `count` cells differ from the screen's.
    int countDiffering(const TextScreen& screen, int count) const;

  private:
    static constexpr std::uint32_t unknown = 0xFFFFFFFF;

    static std::size_t at(int index) { return static_cast<std::size_t>(index); }
    static std::uint32_t lookOf(const TextScreen& screen, int index) {
        const auto& storage = screen.storage();
        const std::uint8_t character = storage[2 * at(index)];
        const std::uint8_t shown = character == 0 ? std::uint8_t{' '} : character;
        return static_cast<std::uint32_t>(shown | storage[2 * at(index) + 1] << 8);
    }

    std::array<std::uint32_t, cells> looks_;
};

} // namespace antena
