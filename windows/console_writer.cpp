/*
 * Keeps a copy of what the console shows and sends only the differences. Each frame compares the
 * screen with that copy cell by cell, updates the copy while collecting a run, and then settles
 * the cursor. Forgetting empties the copy, so the next comparison fails and the console is written
 * again.
 */
#include "windows/console_writer.h"

#include "portable/cp437.h"

namespace antena {

ConsoleCell consoleCell(ScreenCell cell) {
    // Every glyph of code page 437 lies in the BMP.
    return {static_cast<char16_t>(cp437ToUnicode(cell.character)), cell.attribute};
}

void ConsoleWriter::forgetScreen() {
    // An empty optional equals no cell, not even a blank one.
    shown_.fill(std::nullopt);
    forgetCursor();
}

void ConsoleWriter::forgetCursor() {
    cursorShown_.reset();
    cursorRow_ = cursorColumn_ = 0;
}

void ConsoleWriter::frame(const TextScreen& screen, ConsoleCells& console) {
    std::array<ConsoleCell, TextScreen::columns> run{};
    for (int row = 1; row <= TextScreen::rows; ++row) {
        int column = 1;
        while (column <= TextScreen::columns) {
            auto at = [&](int c) {
                return static_cast<std::size_t>((row - 1) * TextScreen::columns + (c - 1));
            };
            ConsoleCell cell = consoleCell(screen.cell(row, column));
            if (shown_[at(column)] == cell) {
                ++column;
                continue;
            }
            // If columns 5 to 7 differ and 8 matches, first is 5 and length 3. A run is never
            // empty, since the check above has found a difference, and it ends with its row, so
            // one row of storage is enough.
            const int first = column;
            std::size_t length = 0;
            while (column <= TextScreen::columns) {
                cell = consoleCell(screen.cell(row, column));
                if (shown_[at(column)] == cell) break;
                shown_[at(column)] = cell;
                run[length++] = cell;
                ++column;
            }
            console.writeCells(row, first, std::span(run.data(), length));
        }
    }
    const bool visible = screen.cursorVisible();
    // A hidden cursor is not moved; its place is caught up when it becomes visible, before it is
    // shown.
    if (visible && (cursorRow_ != screen.cursorRow() || cursorColumn_ != screen.cursorColumn())) {
        console.placeCursor(screen.cursorRow(), screen.cursorColumn());
        cursorRow_ = screen.cursorRow();
        cursorColumn_ = screen.cursorColumn();
    }
    if (cursorShown_ != visible) {
        console.showCursor(visible);
        cursorShown_ = visible;
    }
}

} // namespace antena
