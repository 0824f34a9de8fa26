/*
 * Brings the console up to date with a text screen by comparing each cell with a remembered copy
 * and writing only the runs that changed. The cursor is remembered too, so an unchanged frame
 * makes no console call.
 */
#include "windows/console_writer.h"

#include "portable/cp437.h"

namespace antena {

ConsoleCell consoleCell(ScreenCell cell) {
    // Every glyph of code page 437 lies in the BMP.
    return {static_cast<char16_t>(cp437ToUnicode(cell.character)), cell.attribute};
}

void ConsoleWriter::forgetScreen() {
    shown_.forget();
    forgetCursor();
}

void ConsoleWriter::forgetCursor() {
    // An empty optional differs from both true and false, and row 0 from any row counted from 1,
    // so the next frame sends the cursor's look again, and its place if it is visible.
    cursorShown_.reset();
    cursorRow_ = cursorColumn_ = 0;
}

void ConsoleWriter::frame(const TextScreen& screen, ConsoleCells& console) {
    std::array<ConsoleCell, TextScreen::columns> run{};
    for (int row = 1; row <= TextScreen::rows; ++row) {
        const int base = (row - 1) * TextScreen::columns;
        int column = 1;
        while (column <= TextScreen::columns) {
            if (!shown_.differs(screen, base + column - 1)) {
                ++column;
                continue;
            }
            const int first = column;
            std::size_t length = 0;
            while (column <= TextScreen::columns && shown_.differs(screen, base + column - 1)) {
                shown_.take(screen, base + column - 1);
                run[length++] = consoleCell(screen.cell(row, column));
                ++column;
            }
            // If columns 3 to 5 changed, this is one call at column 3 with three cells. A run ends
            // with its row, so it fits the array.
            console.writeCells(row, first, std::span(run.data(), length));
        }
    }
    const bool visible = screen.cursorVisible();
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
