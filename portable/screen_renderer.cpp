/*
 * Turns a screen of character and attribute cells into terminal escape sequences, sending little
 * more than what differs from the previous frame. frame() compares the wanted cells with shown_,
 * paints row by row through paintRow(), and places the cursor last. setAttribute(), put() and
 * moveTo() append bytes and at once update attribute_, shown_ and cursor_ to match, so the bytes
 * must reach the terminal complete and in order. When the terminal's state is no longer known,
 * forgetScreen() makes the next frame clear it and start afresh. The text functions at the end
 * write whole rows as lines and use none of that state.
 */
#include "portable/screen_renderer.h"

#include "portable/cp437.h"
#include "portable/palette.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace antena {

// A null pointer, as getenv gives for an unset variable, counts as no. The match is exact and
// case-sensitive.
bool announcesTruecolor(const char* colorterm) {
    return colorterm != nullptr &&
           (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0);
}

// The checks run in order of strength: colours turned off, or a terminal with fewer than 8 (a
// negative "unknown" count included), give monochrome even when truecolor is set.
ColorMode colorModeFor(bool colorOff, int terminalColors, bool truecolor) {
    if (colorOff || terminalColors < 8) return ColorMode::monochrome;
    return truecolor ? ColorMode::truecolor : ColorMode::ansi16;
}

namespace {

constexpr int width = TextScreen::columns;

constexpr const auto& palette = textPalette;

void appendNumber(std::string& out, int value) {
    // Room for the longest int, the 11 characters of -2147483648. to_chars writes no terminating
    // zero, so the text is appended by its end pointer.
    char buffer[12];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// The PC palette has blue in bit 0 and red in bit 2; ANSI has them the other way round.
int ansiIndex(int pcColor) {
    // Bit 1 stays and bits 0 and 2 trade places: blue 1 becomes 4, and 6 (red and green) becomes
    // 3. Bit 3, the intensity, is dropped; appendColor() expresses it by choosing 30 or 90 as the
    // base.
    return (pcColor & 2) | ((pcColor & 1) << 2) | ((pcColor & 4) >> 2);
}

// Appends bare parameters; the caller supplies the ESC [ before them, the separators between
// groups and the final m. In 16-colour mode foreground 12 is bright, so it gives 90 + ansiIndex(4)
// = 91, while a background has no bright form and must be 0 to 7.
void appendColor(std::string& out, int color, bool background, ColorMode mode) {
    if (mode == ColorMode::truecolor) {
        const Rgb& c = palette[static_cast<std::size_t>(color)];
        out += background ? "48;2;" : "38;2;";
        appendNumber(out, c.r);
        out += ';';
        appendNumber(out, c.g);
        out += ';';
        appendNumber(out, c.b);
    } else if (background) {
        appendNumber(out, 40 + ansiIndex(color));
    } else {
        appendNumber(out, (color < 8 ? 30 : 90) + ansiIndex(color & 7));
    }
}

char32_t glyph(std::uint8_t character) {
    return cp437ToUnicode(character);
}

bool isBlank(std::uint8_t character) {
    return glyph(character) == U' ';
}

// What a cell looks like without colours: bright text bold, a coloured background reversed.
int monochromeLook(int attribute) {
    // A set of flags: 1 bold, 2 reversed, 4 blinking. Attribute 0x1F gives 3; 0x02 and 0x07 both
    // give 0, so a change between them writes nothing.
    return (attribute & 0x08 ? 1 : 0) | ((attribute & 0x70) != 0 ? 2 : 0) |
           (attribute & 0x80 ? 4 : 0);
}

void appendMonochrome(std::string& out, bool known, int was, int to) {
    const int look = monochromeLook(to);
    if (known && monochromeLook(was) == look) return;
    // Starting from a reset means no look has to be switched off by its own code: 0x1F becomes ESC
    // [0;1;7m whatever came before.
    out += "\x1b[0";
    if (look & 1) out += ";1";
    if (look & 2) out += ";7";
    if (look & 4) out += ";5";
    out += 'm';
}

} // namespace

// An empty `from` means the terminal's attribute is unknown: everything is reset and then stated
// in full. Otherwise only the parts that differ are written: 0x07 to 0x1F in 16 colours gives ESC
// [97;44m.
void appendAttributeChange(std::string& out, std::optional<TextAttribute> from, TextAttribute to,
                           ColorMode mode) {
    // The value is taken out once, only when there is one: an empty optional's storage is
    // never read, not even by a comparison the compiler reorders.
    const bool known = from.has_value();
    const int was = known ? *from : 0;
    // This return also keeps the sequence below from having no parameters. Foreground, background
    // and blink cover all eight bits, so unequal values add at least one; a bare ESC [m would
    // reset the terminal's attributes.
    if (known && was == to) return;
    if (mode == ColorMode::monochrome) return appendMonochrome(out, known, was, to);
    out += "\x1b[";
    bool first = true;
    auto separate = [&] {
        if (!first) out += ';';
        first = false;
    };
    if (!known) {
        out += '0';
        first = false;
    }
    int foreground = to & 0x0F, background = (to >> 4) & 0x07;
    bool blink = to & 0x80;
    if (!known || (was & 0x0F) != foreground) {
        separate();
        appendColor(out, foreground, false, mode);
    }
    if (!known || ((was >> 4) & 0x07) != background) {
        separate();
        appendColor(out, background, true, mode);
    }
    // After the reset above blink is already off, so an unknown start needs a code only to turn it
    // on. From a known start, a changed bit 7 writes 5 or 25.
    if (!known ? blink : ((was ^ to) & 0x80) != 0) {
        separate();
        out += blink ? "5" : "25";
    }
    out += 'm';
}

// Row and column count from 1, and values that are the default are left out where possible: 1,1
// gives ESC [H, 5,1 gives ESC [5H and 1,7 gives ESC [1;7H. moveLength() measures this very output,
// so its cost follows any change here.
void appendCursorMove(std::string& out, int row, int column) {
    out += "\x1b[";
    if (row != 1 || column != 1) appendNumber(out, row);
    if (column != 1) {
        out += ';';
        appendNumber(out, column);
    }
    out += 'H';
}

// Only records the size, which decides from the next frame on whether erasing is used to the
// screen's full extent. What is believed shown stays, so a resize that disturbs the contents needs
// forgetScreen() as well.
void ScreenRenderer::setTerminalSize(int columns, int rows) {
    terminalColumns_ = columns;
    terminalRows_ = rows;
}

void ScreenRenderer::forgetScreen() {
    shown_.forget();
    // This asks for a clear at the start of the next frame, which resets the flag.
    cleared_ = true;
    forgetCursorAndAttributes();
}

void ScreenRenderer::forgetCursorAndAttributes() {
    attribute_.reset();
    // Empty differs from both true and false, so the next frame states the cursor's visibility
    // explicitly.
    cursorShown_.reset();
    cursor_ = {};
}

namespace {

TextAttribute attributeAt(const TextScreen& screen, int index) {
    return screen.storage()[static_cast<std::size_t>(2 * index + 1)];
}

// Returns the attribute rather than a yes or no, so runs of like blanks can be found by comparing
// results. Two non-blank cells also compare equal, so callers first check that the value they
// compare against is present.
std::optional<TextAttribute> blankAttribute(const TextScreen& screen, int index) {
    if (!isBlank(screen.storage()[static_cast<std::size_t>(2 * index)])) return std::nullopt;
    return attributeAt(screen, index);
}

std::size_t digits(int n) {
    return n < 10 ? 1 : n < 100 ? 2 : 3;
}

// CSI n <final>, with n left out where it is 1 (the default).
void appendCsi(std::string& out, int n, char final) {
    out += "\x1b[";
    if (n != 1) appendNumber(out, n);
    out += final;
}

// Below this many changed cells a clear of the whole screen is not worth trying.
constexpr int clearWorthCells = 3 * width;

} // namespace

// Everything that paint() and clearWith() change, so that a trial painting can be undone.
// cursorShown_ is not among it, because only frame() itself changes that, after the choice is
// made.
struct ScreenRenderer::State {
    ShownCells shown;
    std::optional<TextAttribute> attribute;
    Cursor cursor;
};

void ScreenRenderer::frame(const TextScreen& screen, int visibleRows, std::string& out) {
    visibleRows = std::clamp(visibleRows, 0, TextScreen::rows);
    // A clear reaches every cell of the terminal; it may stand for the screen's blanks only
    // where the terminal is no larger than the screen.
    const bool clearFits = terminalColumns_ == width && terminalRows_ <= TextScreen::rows;
    // The blank attribute that covers the most visible cells, so a clear in it saves the most.
    // Ties go to the lowest attribute, and with no blank at all the result is 0.
    auto mostCommonBlank = [&] {
        std::array<int, 256> counts{};
        for (int i = 0; i < visibleRows * width; ++i)
            if (auto b = blankAttribute(screen, i)) ++counts[*b];
        return static_cast<TextAttribute>(std::max_element(counts.begin(), counts.end()) -
                                          counts.begin());
    };

    // The cells are built apart from `out` because the number of moves, which decides whether to
    // hide the cursor first, is known only once they are painted.
    std::string cells;
    std::size_t clearBytes = 0; // a clear at the start of `cells`: it moves no cursor
    int moves = 0;
    if (cleared_) {
        cleared_ = false;
        if (clearFits) {
            clearWith(cells, mostCommonBlank(), visibleRows);
        } else {
            cells += "\x1b[0m\x1b[2J";
            attribute_.reset(); // the terminal's default colours match no cell: set them all
        }
        clearBytes = cells.size();
        paint(screen, visibleRows, cells, moves);
    } else {
        const int changed = shown_.countDiffering(screen, visibleRows * width);
        if (clearFits && changed >= clearWorthCells) {
            // Both ways; the shorter is kept.
            const State before{shown_, attribute_, cursor_};
            paint(screen, visibleRows, cells, moves);
            const State painted{shown_, attribute_, cursor_};
            // The second trial must start from the same belief about the terminal as the first,
            // since neither one's bytes have been sent.
            shown_ = before.shown;
            attribute_ = before.attribute;
            cursor_ = before.cursor;
            std::string clearing;
            int clearingMoves = 0;
            clearWith(clearing, mostCommonBlank(), visibleRows);
            const std::size_t clearing0 = clearing.size();
            paint(screen, visibleRows, clearing, clearingMoves);
            // The three members must end up describing the bytes that are kept. After the clearing
            // trial they already do; if the plain painting wins, which includes a tie, its saved
            // state is put back.
            if (clearing.size() < cells.size()) {
                cells.swap(clearing);
                clearBytes = clearing0;
                moves = clearingMoves;
            } else {
                shown_ = painted.shown;
                attribute_ = painted.attribute;
                cursor_ = painted.cursor;
            }
        } else {
            paint(screen, visibleRows, cells, moves);
        }
    }

    // Many moves with a visible cursor would make it jump around the screen.
    out.append(cells, 0, clearBytes);
    // An unknown visibility also compares unequal to false, so the cursor is hidden then too. The
    // hide goes after the clear and before the first move.
    if (moves > 1 && cursorShown_ != false) {
        out += "\x1b[?25l";
        cursorShown_ = false;
    }
    out.append(cells, clearBytes);

    bool wanted = screen.cursorVisible() && screen.cursorRow() <= visibleRows;
    if (wanted) {
        // The final placement is a single move made after the painting, so it has no part in the
        // decision to hide. Moving before showing makes the cursor appear already in its place.
        int ignored = 0;
        moveTo(out, screen.cursorRow(), screen.cursorColumn(), ignored);
        if (cursorShown_ != true) out += "\x1b[?25h";
        cursorShown_ = true;
    } else if (cursorShown_ != false) {
        out += "\x1b[?25l";
        cursorShown_ = false;
    }
}

void ScreenRenderer::clearWith(std::string& out, TextAttribute attribute, int visibleRows) {
    // The attribute has to come first: the cleared cells are recorded as blanks in it, which
    // relies on the terminal filling them with the current background.
    setAttribute(out, attribute);
    out += "\x1b[2J"; // the cursor stays where it is
    shown_.blank(attribute, visibleRows * width);
}

void ScreenRenderer::paint(const TextScreen& screen, int visibleRows, std::string& out,
                           int& moves) {
    for (int row = 0; row < visibleRows; ++row) paintRow(screen, row, out, moves);
}

// Works from the first changed cell to the last, choosing at each stop the cheapest of erasing to
// the line's end, erasing a run of blanks, or writing the glyph. `row` and `c` count from 0, while
// moveTo() counts from 1.
void ScreenRenderer::paintRow(const TextScreen& screen, int row, std::string& out, int& moves) {
    const int base = row * width;
    auto changed = [&](int c) { return shown_.differs(screen, base + c); };
    int lastChanged = width - 1;
    while (lastChanged >= 0 && !changed(lastChanged)) --lastChanged;
    // Besides skipping an unchanged row, this guarantees that the search for the first changed
    // cell below finds one.
    if (lastChanged < 0) return;

    // The row's trailing blanks in one attribute, erased to the end of the line when shorter.
    int tail = width;
    // Afterwards `tail` is the first column of the closing run of like blanks. If the last cell is
    // not blank it stays at `width`, and the erase to the end is never tried.
    if (const auto b = blankAttribute(screen, base + width - 1))
        while (tail > 0 && blankAttribute(screen, base + tail - 1) == b) --tail;
    // Erasing to the end of the line reaches no further than the screen only where the
    // terminal is as wide as the screen; otherwise the count of cells is given.
    const bool lineFits = terminalColumns_ == width;
    // The n cells must be blanks of one attribute, as the erase fills them all with that of the
    // first. Erasing does not advance the cursor, so whatever is written next needs a move.
    auto erase = [&](int c, int n, bool toEnd) {
        moveTo(out, row + 1, c + 1, moves);
        setAttribute(out, attributeAt(screen, base + c));
        if (toEnd && lineFits) {
            out += "\x1b[K";
        } else {
            appendCsi(out, n, 'X');
        }
        for (int k = c; k < c + n; ++k) shown_.take(screen, base + k);
    };

    int c = 0;
    while (!changed(c)) ++c;
    bool following = false; // c comes right after the last cell written: no move is needed
    while (c <= lastChanged) {
        if (c >= tail) {
            // The erase is weighed against one byte for each cell up to the last changed one; move
            // and attribute are left out, as both ways need them. With ESC [K, 4 cells are erased
            // and 3 are written.
            const std::size_t cost = lineFits ? 3 : 3 + digits(width - c);
            if (cost < static_cast<std::size_t>(lastChanged - c + 1)) {
                erase(c, width - c, true);
                return;
            }
        }
        if (const auto b = blankAttribute(screen, base + c)) {
            int last = c;
            // The run may pass over unchanged blanks, but the erase ends at the last changed one,
            // so no bytes are spent on cells beyond it.
            for (int k = c; k < width && blankAttribute(screen, base + k) == b; ++k)
                if (changed(k)) last = k;
            const int n = last - c + 1;
            // The shortest run this accepts is 5 cells: ESC [5X takes 4 bytes, whereas for 4 cells
            // the erase would save nothing.
            if (3 + digits(n) < static_cast<std::size_t>(n)) {
                erase(c, n, false);
                following = false;
                c = last + 1;
                while (c <= lastChanged && !changed(c)) ++c;
                continue;
            }
        }
        if (!following) moveTo(out, row + 1, c + 1, moves);
        put(out, screen, base + c);
        int next = c + 1;
        while (next <= lastChanged && !changed(next)) ++next;
        if (next > lastChanged) return;
        // Rewriting a short unchanged gap in the same attribute is cheaper than a move.
        bool sameAttribute = true;
        std::size_t gapBytes = 0;
        for (int g = c + 1; g < next; ++g) {
            // attribute_ is what put() has just set, so a gap that passes can be rewritten without
            // a colour change.
            sameAttribute = sameAttribute && attributeAt(screen, base + g) == attribute_;
            gapBytes +=
                charset_.word(screen.storage()[static_cast<std::size_t>(2 * (base + g))]) >> 24;
        }
        // With ASCII at column indexes 10 and 13 changed, the gap of 2 bytes beats the 4 of ESC
        // [2C and is rewritten; two box-drawing glyphs of 3 bytes each would be skipped by a move.
        // Adjacent changed cells have an empty gap and need no move.
        following = sameAttribute && gapBytes <= moveLength(row + 1, next + 1);
        if (following)
            for (int g = c + 1; g < next; ++g) put(out, screen, base + g);
        c = next;
    }
}

void ScreenRenderer::setAttribute(std::string& out, TextAttribute attribute) {
    appendAttributeChange(out, attribute_, attribute, mode_);
    attribute_ = attribute;
}

// The cursor must already be at this cell, because nothing here moves it. The glyph's bytes come
// out of the packed word lowest first, with their count in the top byte.
void ScreenRenderer::put(std::string& out, const TextScreen& screen, int index) {
    const auto at = static_cast<std::size_t>(2 * index);
    setAttribute(out, screen.storage()[at + 1]);
    const std::uint8_t character = screen.storage()[at];
    const std::uint32_t word = charset_.word(character);
    const char bytes[3] = {static_cast<char>(word), static_cast<char>(word >> 8),
                           static_cast<char>(word >> 16)};
    out.append(bytes, word >> 24);
    shown_.take(screen, index);
    // A glyph beyond ASCII may be drawn one or two cells wide: its column is no longer
    // known, and once it may have reached past the last column, its row neither. A byte of
    // a single-byte set is one cell.
    const bool ascii = charset_.singleColumn(character);
    // Tested before the column advances: a glyph in the last column leaves the cursor waiting to
    // wrap, where relative moves cannot be relied on. Once lost, the column stays unknown until
    // the next moveTo().
    cursor_.columnKnown = cursor_.columnKnown && ascii && cursor_.column < width;
    ++cursor_.column;
    // `reach` is the furthest column the cursor may have got to, counting 2 for a glyph of
    // uncertain width. Up to width + 1 it cannot have wrapped, so the row still holds and a move
    // by column number remains possible.
    cursor_.reach += ascii ? 1 : 2;
    cursor_.rowKnown = cursor_.rowKnown && cursor_.reach <= width + 1;
}

// The byte count of the shortest move, or 0 if the cursor is known to be there. A known row allows
// a move to a column number even when the current column is lost; steps forward or back need both.
// From column 20 to 18, two backspaces beat the 5 bytes of ESC [18G.
std::size_t ScreenRenderer::moveLength(int row, int column) const {
    const Cursor& k = cursor_;
    if (k.rowKnown && k.columnKnown && k.row == row && k.column == column) return 0;
    std::string best;
    appendCursorMove(best, row, column);
    std::size_t length = best.size();
    if (k.rowKnown && k.row == row) {
        length = std::min(length, 3 + (column == 1 ? 0 : digits(column))); // CHA
        if (k.columnKnown) {
            const int d = column - k.column;
            if (d > 0) length = std::min(length, 3 + (d == 1 ? 0 : digits(d))); // CUF
            if (d < 0) length = std::min(length, static_cast<std::size_t>(-d)); // BS
        }
    }
    return length;
}

void ScreenRenderer::moveTo(std::string& out, int row, int column, int& moves) {
    const Cursor& k = cursor_;
    const std::size_t length = moveLength(row, column);
    if (length == 0) return;
    std::string absolute;
    appendCursorMove(absolute, row, column);
    // Finds the form that gave the length by testing them in turn, so the costs here and in
    // moveLength() must change together. With another or an unknown row the length is that of the
    // absolute move, which is why the later branches need not check the row.
    if (absolute.size() == length) {
        out += absolute;
    } else if (k.columnKnown && column < k.column &&
               static_cast<std::size_t>(k.column - column) == length) {
        out.append(static_cast<std::size_t>(k.column - column), '\b');
    } else if (k.columnKnown && column > k.column &&
               3 + (column - k.column == 1 ? 0 : digits(column - k.column)) == length) {
        appendCsi(out, column - k.column, 'C');
    } else {
        appendCsi(out, column, 'G');
    }
    // Counted only when bytes were written; a cursor already in place returned above.
    ++moves;
    cursor_ = {row, column, true, true, column};
}

void appendScreenRowText(std::string& out, const TextScreen& screen, int row,
                         std::optional<ColorMode> colors, const OutputCharset& charset) {
    auto blank = [](std::uint8_t ch) { return ch == 0 || ch == ' '; }; // the blank glyphs
    const std::uint8_t* cells =
        screen.storage().data() + static_cast<std::ptrdiff_t>((row - 1) * 2 * width);
    auto character = [&](int c) { return cells[2 * c]; };
    auto attribute = [&](int c) { return static_cast<TextAttribute>(cells[2 * c + 1]); };
    int last = width;
    while (last > 0) {
        const bool blackBackground = (attribute(last - 1) & 0x70) == 0;
        // Trailing blanks are dropped unless colours are wanted and the background is not black,
        // since such a blank is visible. Without colours the background does not count.
        if (!blank(character(last - 1)) || (colors && !blackBackground)) break;
        --last;
    }
    if (!colors) {
        // Room for the longest glyphs, a whole word written at a time.
        const std::size_t at = out.size();
        // Each cell stores 4 bytes but advances by at most 3, so the last store can run one byte
        // past last * 3. The 4 extra cover that and the newline, and the final resize cuts off
        // what was not used.
        out.resize(at + static_cast<std::size_t>(last) * 3 + 4);
        char* p = out.data() + at;
        for (int c = 0; c < last; ++c) {
            const std::uint32_t word = charset.word(character(c));
            const char bytes[4] = {static_cast<char>(word), static_cast<char>(word >> 8),
                                   static_cast<char>(word >> 16), 0};
            std::memcpy(p, bytes, 4);
            p += word >> 24;
        }
        *p++ = '\n';
        out.resize(static_cast<std::size_t>(p - out.data()));
        return;
    }
    // Starting empty makes the first cell state its attribute in full, so a row does not depend on
    // what was printed before it.
    std::optional<TextAttribute> current;
    for (int c = 0; c < last; ++c) {
        appendAttributeChange(out, current, attribute(c), *colors);
        current = attribute(c);
        const std::uint32_t word = charset.word(character(c));
        const char bytes[3] = {static_cast<char>(word), static_cast<char>(word >> 8),
                               static_cast<char>(word >> 16)};
        out.append(bytes, word >> 24);
    }
    // The reset comes before the newline to keep the row's colours from spilling into the next
    // line. A row with nothing left after trimming is just the newline.
    if (current) out += "\x1b[0m";
    out += '\n';
}

void appendScreenText(std::string& out, const TextScreen& screen, std::optional<ColorMode> colors,
                      const OutputCharset& charset) {
    for (int row = 1; row <= TextScreen::rows; ++row)
        appendScreenRowText(out, screen, row, colors, charset);
}

std::string renderScreenText(const TextScreen& screen, std::optional<ColorMode> colors,
                             const OutputCharset& charset) {
    std::string out;
    appendScreenText(out, screen, colors, charset);
    return out;
}

} // namespace antena
