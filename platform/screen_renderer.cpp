/*
 * Compares a screen's cells with a remembered copy of what the terminal shows and produces escape
 * sequences and UTF-8 text for the cells that differ. frame() gathers differing cells into runs,
 * and each cell written passes through appendAttributeChange, so colour bytes appear only where
 * the attribute changes. The remembered cells, attribute and cursor are updated while the bytes
 * are built, not when they are sent, so each frame's bytes must reach the terminal in order.
 * renderScreenText uses the same colour and glyph helpers but keeps nothing between calls.
 */
#include "platform/screen_renderer.h"

#include "platform/cp437.h"

#include <algorithm>
#include <charconv>

namespace antena {
namespace {

constexpr int width = TextScreen::columns;

struct Rgb {
    int r, g, b;
};
// Indexed by the four-bit PC colour: bit 0 blue, bit 1 green, bit 2 red, bit 3 bright. Entry 6 has
// half the green, which makes it brown.
constexpr std::array<Rgb, 16> palette = {{{0, 0, 0},
                                          {0, 0, 170},
                                          {0, 170, 0},
                                          {0, 170, 170},
                                          {170, 0, 0},
                                          {170, 0, 170},
                                          {170, 85, 0},
                                          {170, 170, 170},
                                          {85, 85, 85},
                                          {85, 85, 255},
                                          {85, 255, 85},
                                          {85, 255, 255},
                                          {255, 85, 85},
                                          {255, 85, 255},
                                          {255, 255, 85},
                                          {255, 255, 255}}};

void appendNumber(std::string& out, int value) {
    // The longest 32-bit value, -2147483648, takes 11 characters, so the conversion always fits
    // and its error code needs no check.
    char buffer[12];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// The PC palette has blue in bit 0 and red in bit 2; ANSI has them the other way round.
int ansiIndex(int pcColor) {
    // Green keeps its place while red and blue swap: 1 becomes 4, 4 becomes 1, and 6 becomes 3.
    return (pcColor & 2) | ((pcColor & 1) << 2) | ((pcColor & 4) >> 2);
}

// Appends bare parameters; the caller supplies the introducer, the separators and the final m.
// Monochrome is dealt with before this is reached.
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
        // Colour 12 gives 90 + ansiIndex(4) = 91, bright red.
        appendNumber(out, (color < 8 ? 30 : 90) + ansiIndex(color & 7));
    }
}

char32_t glyph(std::uint8_t character) {
    return cp437ToUnicode(character);
}

// Counts the bytes a glyph will take without encoding it, for weighing a gap against a cursor
// move.
std::size_t utf8Length(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

bool isBlank(std::uint8_t character) {
    return glyph(character) == U' ';
}

// What a cell looks like without colours: bright text bold, a coloured background reversed.
int monochromeLook(int attribute) {
    // Bit 0 is bold, bit 1 reverse, bit 2 blink. Attribute 0x1F gives 1 | 2 = 3, written as a
    // reset followed by 1 and 7.
    return (attribute & 0x08 ? 1 : 0) | ((attribute & 0x70) != 0 ? 2 : 0) |
           (attribute & 0x80 ? 4 : 0);
}

void appendMonochrome(std::string& out, bool known, int was, int to) {
    const int look = monochromeLook(to);
    // Different attributes can share one look, such as 0x07 and 0x02, and then no bytes are
    // needed.
    if (known && monochromeLook(was) == look) return;
    out += "\x1b[0";
    if (look & 1) out += ";1";
    if (look & 2) out += ";7";
    if (look & 4) out += ";5";
    out += 'm';
}

} // namespace

void appendAttributeChange(std::string& out, std::optional<TextAttribute> from, TextAttribute to,
                           ColorMode mode) {
    // The value is taken out once, only when there is one: an empty optional's storage is
    // never read, not even by a comparison the compiler reorders.
    const bool known = from.has_value();
    const int was = known ? *from : 0;
    if (known && was == to) return;
    if (mode == ColorMode::monochrome) return appendMonochrome(out, known, was, to);
    // The three fields below cover bits 0 to 7, so attributes that differ there yield at least one
    // parameter; a sequence with none would reset everything. In ansi16, going from 0x07 to 0x1F
    // writes 97;44.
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
    // After the leading 0 blink is already off, so it is written only when wanted; otherwise only
    // a change of bit 7 counts.
    if (!known ? blink : ((was ^ to) & 0x80) != 0) {
        separate();
        out += blink ? "5" : "25";
    }
    out += 'm';
}

void appendCursorMove(std::string& out, int row, int column) {
    out += "\x1b[";
    // Omitted parameters default to 1, so row 1 column 1 needs no number and row 5 column 1 only
    // the 5.
    if (row != 1 || column != 1) appendNumber(out, row);
    if (column != 1) {
        out += ';';
        appendNumber(out, column);
    }
    out += 'H';
}

void ScreenRenderer::forgetScreen() {
    // A packed cell uses only the low 16 bits, so unknownCell equals none of them and every
    // visible cell will differ.
    shown_.fill(unknownCell);
    cleared_ = true;
    forgetCursorAndAttributes();
}

void ScreenRenderer::forgetCursorAndAttributes() {
    attribute_.reset();
    // An empty optional is unequal to both true and false, so the next frame states the cursor's
    // visibility either way.
    cursorShown_.reset();
    cursorRow_ = cursorColumn_ = 0;
}

void ScreenRenderer::frame(const TextScreen& screen, int visibleRows, std::string& out) {
    visibleRows = std::clamp(visibleRows, 0, TextScreen::rows);
    const auto& storage = screen.storage();
    auto packed = [&](int i) {
        auto at = static_cast<std::size_t>(2 * i);
        return static_cast<std::uint32_t>(storage[at] | (storage[at + 1] << 8));
    };
    auto same = [&](int i) { return shown_[static_cast<std::size_t>(i)] == packed(i); };

    // Collected apart from out, because whether the cursor must be hidden first depends on the
    // number of runs, known only at the end.
    std::string cells;
    int runs = 0;
    for (int row = 0; row < visibleRows; ++row) {
        int column = 0;
        while (column < width) {
            if (same(row * width + column)) {
                ++column;
                continue;
            }
            appendCursorMove(cells, row + 1, column + 1);
            ++runs;
            bool plainAscii = true;
            // Writes one cell and records it as shown. Calls must go left to right without
            // skipping a column, since the terminal's own cursor does the advancing.
            auto put = [&](int c) {
                int i = row * width + c;
                std::uint8_t character = storage[static_cast<std::size_t>(2 * i)];
                auto attribute =
                    static_cast<TextAttribute>(storage[static_cast<std::size_t>(2 * i + 1)]);
                appendAttributeChange(cells, attribute_, attribute, mode_);
                attribute_ = attribute;
                appendUtf8(cells, glyph(character));
                plainAscii = plainAscii && character >= 32 && character < 127;
                shown_[static_cast<std::size_t>(i)] = packed(i);
            };
            int last = column;
            put(last);
            for (;;) {
                int next = last + 1;
                while (next < width && same(row * width + next)) ++next;
                if (next >= width) break;
                // Rewriting a short unchanged gap is cheaper than another cursor move.
                bool sameAttribute = true;
                std::size_t gapBytes = 0;
                for (int g = last + 1; g < next; ++g) {
                    auto at = static_cast<std::size_t>(2 * (row * width + g));
                    sameAttribute = sameAttribute && storage[at + 1] == attribute_;
                    gapBytes += utf8Length(glyph(storage[at]));
                }
                std::string move;
                appendCursorMove(move, row + 1, next + 1);
                // Adjacent differing cells have an empty gap and always join. A gap of three ASCII
                // cells costs 3 bytes against 7 for a move to row 5, column 20, so it is rewritten
                // too. A gap in another attribute would need colour sequences as well, so it ends
                // the run.
                if (!sameAttribute || gapBytes > move.size()) break;
                for (int g = last + 1; g <= next; ++g) put(g);
                last = next;
            }
            column = last + 1;
            // After plain ASCII the terminal's cursor is surely just behind the run; after other
            // glyphs its width may differ, and at the last column it waits to wrap.
            if (plainAscii && column < width) {
                cursorRow_ = row + 1;
                cursorColumn_ = column + 1;
            } else {
                cursorRow_ = cursorColumn_ = 0;
            }
        }
    }

    // This must precede the cells, or it would erase them. The reset comes before the clear
    // because many terminals fill erased cells with the current background.
    if (cleared_) {
        out += "\x1b[0m\x1b[2J";
        cleared_ = false; // the attributes were unknown already: the first cell sets them all
    }
    // Many runs with a visible cursor would make it jump around the screen.
    if (runs > 1 && cursorShown_ != false) {
        out += "\x1b[?25l";
        cursorShown_ = false;
    }
    out += cells;

    // A cursor on row 25 is hidden when only 24 rows are visible.
    bool wanted = screen.cursorVisible() && screen.cursorRow() <= visibleRows;
    if (wanted) {
        if (cursorRow_ != screen.cursorRow() || cursorColumn_ != screen.cursorColumn()) {
            appendCursorMove(out, screen.cursorRow(), screen.cursorColumn());
            cursorRow_ = screen.cursorRow();
            cursorColumn_ = screen.cursorColumn();
        }
        if (cursorShown_ != true) out += "\x1b[?25h";
        cursorShown_ = true;
    } else if (cursorShown_ != false) {
        out += "\x1b[?25l";
        cursorShown_ = false;
    }
}

std::string renderScreenText(const TextScreen& screen, std::optional<ColorMode> colors) {
    std::string out;
    for (int row = 1; row <= TextScreen::rows; ++row) {
        int last = width;
        while (last >= 1) {
            ScreenCell c = screen.cell(row, last);
            // The mask leaves out the blink bit, so a blank with attribute 0x87 still counts as
            // black and can be trimmed.
            bool blackBackground = ((c.attribute >> 4) & 0x07) == 0;
            if (!isBlank(c.character) || (colors && !blackBackground)) break;
            --last;
        }
        // Starts empty on each row, so every coloured line sets its attributes in full and can be
        // displayed alone.
        std::optional<TextAttribute> current;
        for (int column = 1; column <= last; ++column) {
            ScreenCell c = screen.cell(row, column);
            if (colors) {
                appendAttributeChange(out, current, c.attribute, *colors);
                current = c.attribute;
            }
            appendUtf8(out, glyph(c.character));
        }
        if (current) out += "\x1b[0m";
        out += '\n';
    }
    return out;
}

} // namespace antena
