/*
 * Converts a screen between its editable text and the binary image file, with Screen as the form
 * in the middle. parseSource and buildImage lead from text to file, readImage and writeSource from
 * file back to text. Parsing first collects the palette and both grids with their line numbers and
 * joins them into cells only once the whole text is read, because the sections may come in any
 * order. Faults in a source are thrown as SourceError, those of an image as ImageError.
 */
#include "tools/cdr_source.h"

#include "portable/cp437.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace antena::cdr {
namespace {

// Both parseSource and writeSource use these markers, so what is written can be read back.
constexpr std::string_view paletteMarker = "@palette";
constexpr std::string_view textMarker = "@text";
constexpr std::string_view attributesMarker = "@attributes";

// Keys handed out by writeSource: the readable ones first.
constexpr std::string_view keyOrder = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUV"
                                      "WXYZ.:-+=*%&$!?~^_/\\<>()[]{},;'\"`";

// The mask keeps the result at two digits whatever is passed in.
std::string hexByte(unsigned value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02X", value & 0xFFu);
    return buffer;
}

std::string describe(char32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    std::string out = buffer;
    // Control characters are shown by number only, since printing one could break up the message:
    // a tab gives just U+0009.
    if (c >= 0x20 && c != 0x7F) {
        out += " '";
        appendUtf8(out, c);
        out += "'";
    }
    return out;
}

// Decodes one line; throws on malformed UTF-8 (overlong forms and surrogates included).
std::u32string decodeUtf8(std::string_view bytes, int line) {
    std::u32string out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        int extra = 0;
        char32_t c = 0;
        // The smallest code point that needs a sequence of this length. It exposes overlong forms:
        // C0 80 decodes to 0, which is below 0x80 and so is refused.
        char32_t minimum = 0;
        if (lead < 0x80) {
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, c = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, c = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, c = lead & 0x07, minimum = 0x10000;
        } else {
            throw SourceError(line, "invalid UTF-8 byte " + hexByte(lead) + " hex");
        }
        // i + extra is the index of the sequence's last byte, so this check covers all the reads
        // in the loop below.
        if (i + static_cast<std::size_t>(extra) >= bytes.size())
            throw SourceError(line, "UTF-8 sequence cut short");
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) throw SourceError(line, "invalid UTF-8 sequence");
            // Each further byte adds six bits: for C3 B1 the lead leaves 3, and 3 * 64 + 0x31
            // gives U+00F1.
            c = (c << 6) | (next & 0x3F);
        }
        if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            throw SourceError(line, "invalid UTF-8 sequence");
        out += c;
        i += 1 + static_cast<std::size_t>(extra);
    }
    return out;
}

// Empty lines are kept, so an index plus one is the line number in the source; a final newline
// adds no extra line. The views point into text, which must outlive them.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// A '#' counts only as the very first character; after a blank it is ordinary text.
bool isComment(std::string_view line) {
    return line.empty() || line.front() == '#' ||
           line.find_first_not_of(" \t") == std::string_view::npos;
}

// The three excluded characters already mean something at the start of a line: comment, section
// marker and grid bar. Bytes of 0x80 and above fail whether char is signed or not.
bool isKeyCharacter(char c) {
    return c > ' ' && c < 0x7F && c != '#' && c != '@' && c != '|';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

enum class Section { none, palette, text, attributes };

// Keeps the source line with the cells, so that a fault found after all the lines are read can
// still name it.
struct GridRow {
    int line;
    std::u32string cells;
};

// The characters between the bars of one grid row.
std::u32string gridCells(std::string_view raw, int line, std::string_view section, int row) {
    const std::string name = std::string(section) + " row " + std::to_string(row);
    // Decoding comes before the width check, so columns are counted in characters: a box-drawing
    // character is three bytes but one cell.
    std::u32string text = decodeUtf8(raw, line);
    // The length test keeps a lone bar from passing as both the opening and the closing one.
    if (text.size() < 2 || text.front() != U'|' || text.back() != U'|')
        throw SourceError(line, name + " must be written as |...|");
    text = text.substr(1, text.size() - 2);
    if (text.size() != columns)
        throw SourceError(line, name + " has " + std::to_string(text.size()) +
                                    " characters between the bars, expected " +
                                    std::to_string(columns));
    return text;
}

// Takes a row counted from 1 but a column counted from 0.
std::string location(int row, std::size_t column) {
    return "row " + std::to_string(row) + ", column " + std::to_string(column + 1);
}

} // namespace

SourceError::SourceError(int line, const std::string& message)
    : std::runtime_error(line > 0 ? "line " + std::to_string(line) + ": " + message : message),
      line_(line) {}

std::optional<std::uint8_t> cp437FromUnicode(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return static_cast<std::uint8_t>(c);
    // Bytes 1 to 31 and 127 are searched by hand, before the general lookup, to find characters
    // drawn as glyphs for these control codes. Byte 0 is left out, so no character maps to it
    // here.
    for (unsigned b = 1; b < 32; ++b)
        if (cp437ToUnicode(static_cast<std::uint8_t>(b)) == c) return static_cast<std::uint8_t>(b);
    if (cp437ToUnicode(127) == c) return std::uint8_t{127};
    return unicodeToCp437(c);
}

Screen parseSource(std::string_view text) {
    const auto lines = splitLines(text);
    std::map<char, std::uint8_t> palette;
    std::vector<GridRow> textRows;
    std::vector<GridRow> attributeRows;
    bool seenPalette = false, seenText = false, seenAttributes = false;

    Section section = Section::none;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int line = static_cast<int>(i) + 1;
        const std::string_view raw = lines[i];
        if (!raw.empty() && raw.front() == '@') {
            // Blanks after the marker are dropped. The line starts with '@', so the search always
            // finds a character.
            const std::string_view marker = raw.substr(0, raw.find_last_not_of(" \t") + 1);
            // Points at the flag of the section just named, so one test below catches a repeat of
            // any of the three.
            bool* seen = nullptr;
            if (marker == paletteMarker) {
                section = Section::palette, seen = &seenPalette;
            } else if (marker == textMarker) {
                section = Section::text, seen = &seenText;
            } else if (marker == attributesMarker) {
                section = Section::attributes, seen = &seenAttributes;
            } else {
                throw SourceError(line, "unknown section '" + std::string(marker) + "'");
            }
            if (*seen) throw SourceError(line, "section " + std::string(marker) + " given twice");
            *seen = true;
            continue;
        }
        auto grid = [&](std::vector<GridRow>& rowsOf, std::string_view name) {
            // Until the grid is full, every line must be a row: a blank or '#' line in between
            // fails in gridCells. Comments are accepted again after the last row.
            if (rowsOf.size() == rows) {
                if (isComment(raw)) return;
                throw SourceError(line, "line after the " + std::to_string(rows) + " rows of " +
                                            std::string(name));
            }
            rowsOf.push_back(
                {line, gridCells(raw, line, name, static_cast<int>(rowsOf.size()) + 1)});
        };
        switch (section) {
        case Section::none:
            if (!isComment(raw)) throw SourceError(line, "text before the first section");
            break;
        case Section::palette: {
            if (isComment(raw)) break;
            const char key = raw.front();
            if (!isKeyCharacter(key))
                throw SourceError(line, "a palette key is one printable ASCII character other "
                                        "than '#', '@' and '|'");
            // In "a  1F  title" the digits start at index 3. Index 1 would mean no blank after the
            // key. The checks run left to right, so the length is known to suffice before
            // raw[digits + 1] is read, and the two digits must be followed by a blank or the end.
            // The value is 1 * 16 + 15 = 31.
            const std::size_t digits = raw.find_first_not_of(" \t", 1);
            if (digits == 1 || digits == std::string_view::npos || digits + 2 > raw.size() ||
                hexDigit(raw[digits]) < 0 || hexDigit(raw[digits + 1]) < 0 ||
                (digits + 2 < raw.size() && raw[digits + 2] != ' ' && raw[digits + 2] != '\t'))
                throw SourceError(line, "palette line must be: KEY  HH  [comment], with HH two "
                                        "hex digits of the attribute");
            if (palette.contains(key))
                throw SourceError(line, std::string("palette key '") + key + "' given twice");
            palette[key] =
                static_cast<std::uint8_t>(hexDigit(raw[digits]) * 16 + hexDigit(raw[digits + 1]));
            break;
        }
        case Section::text: grid(textRows, textMarker); break;
        case Section::attributes: grid(attributeRows, attributesMarker); break;
        }
    }

    // Missing rows are only noticed when the text ends, so they are reported at its last line.
    const int end = static_cast<int>(lines.size());
    if (!seenPalette) throw SourceError(0, "section @palette is missing");
    if (!seenText) throw SourceError(0, "section @text is missing");
    if (!seenAttributes) throw SourceError(0, "section @attributes is missing");
    if (textRows.size() != rows)
        throw SourceError(end, "@text has " + std::to_string(textRows.size()) + " rows, expected " +
                                   std::to_string(rows));
    if (attributeRows.size() != rows)
        throw SourceError(end, "@attributes has " + std::to_string(attributeRows.size()) +
                                   " rows, expected " + std::to_string(rows));

    // The row counts were checked just above and gridCells checked each width, so the indexes
    // below stay within both grids.
    Screen screen;
    for (int r = 0; r < rows; ++r) {
        const GridRow& t = textRows[static_cast<std::size_t>(r)];
        const GridRow& a = attributeRows[static_cast<std::size_t>(r)];
        for (std::size_t c = 0; c < columns; ++c) {
            Cell& cell = screen[static_cast<std::size_t>(r) * columns + c];
            const auto byte = cp437FromUnicode(t.cells[c]);
            if (!byte)
                throw SourceError(t.line, location(r + 1, c) + ": " + describe(t.cells[c]) +
                                              " is not in code page 437");
            cell.character = *byte;
            const char32_t key = a.cells[c];
            // The test against 0x80 must come before the cast: cut down to a char, U+0141 would
            // become 0x41 and be taken for the key 'A'.
            const auto it = key < 0x80 ? palette.find(static_cast<char>(key)) : palette.end();
            if (it == palette.end())
                throw SourceError(a.line, location(r + 1, c) + ": colour key " + describe(key) +
                                              " is not in the palette");
            cell.attribute = it->second;
        }
    }
    return screen;
}

std::vector<std::uint8_t> buildImage(const Screen& screen, std::uint16_t segment) {
    std::vector<std::uint8_t> out;
    out.reserve(headerBytes + dataBytes + 1);
    // Writes the low byte first: the default segment B800 is stored as 00 B8.
    auto word = [&](std::uint16_t w) {
        out.push_back(static_cast<std::uint8_t>(w & 0xFF));
        out.push_back(static_cast<std::uint8_t>(w >> 8));
    };
    out.push_back(imageTag);
    word(segment);
    word(0);
    word(static_cast<std::uint16_t>(dataBytes));
    for (const Cell& cell : screen) {
        out.push_back(cell.character);
        out.push_back(cell.attribute);
    }
    out.push_back(closingByte);
    return out;
}

LoadedImage readImage(std::span<const std::uint8_t> file) {
    if (file.empty() || file[0] != imageTag)
        throw ImageError("not a screen image: the first byte is not FD hex");
    LoadedImage image;
    auto word = [&](std::size_t at) -> std::uint16_t {
        if (at + 1 >= file.size()) return 0;
        return static_cast<std::uint16_t>(file[at] | (file[at + 1] << 8));
    };
    // A file with the right tag but a header cut short is not an error: it gives the default image
    // with stored at 0.
    if (file.size() < headerBytes) return image;
    image.header = {word(1), word(3), word(5)};
    const std::size_t available = file.size() - headerBytes;
    // The smallest of three limits wins: the length the header claims, the bytes really there and
    // the size of the screen. With a claim of 4000 but 100 bytes present, 100 are stored and fill
    // 50 cells.
    image.stored = std::min({static_cast<std::size_t>(image.header.length), available, dataBytes});
    for (std::size_t i = 0; i < image.stored; ++i) {
        // Even bytes are characters and odd ones attributes, so byte 5 is the attribute of cell 2.
        // An odd count leaves the last cell touched with its default attribute.
        Cell& cell = image.screen[i / 2];
        (i % 2 == 0 ? cell.character : cell.attribute) = file[headerBytes + i];
    }
    return image;
}

std::string writeSource(const Screen& screen) {
    std::map<std::uint8_t, char> keys;
    // The map sorts by attribute value, so the order of first appearance is kept separately for
    // the palette.
    std::vector<std::uint8_t> order;
    for (const Cell& cell : screen) {
        if (keys.contains(cell.attribute)) continue;
        if (keys.size() == keyOrder.size())
            throw ImageError("the image has more than " + std::to_string(keyOrder.size()) +
                             " attributes");
        // The right side is evaluated before the left side inserts, so size() is still the old
        // count and the first attribute gets '0'. The characters of keyOrder must all satisfy
        // isKeyCharacter, or parseSource would refuse the result.
        keys[cell.attribute] = keyOrder[keys.size()];
        order.push_back(cell.attribute);
    }
    std::string out = "# Screen image source.\n\n";
    out += paletteMarker;
    out += '\n';
    for (std::uint8_t attribute : order)
        out += std::string(1, keys[attribute]) + "  " + hexByte(attribute) + '\n';
    out += '\n';
    out += textMarker;
    out += '\n';
    for (int r = 0; r < rows; ++r) {
        out += '|';
        for (int c = 1; c <= columns; ++c) {
            const std::uint8_t byte = cellAt(screen, r + 1, c).character;
            // A blank stands in for byte 0, which has no glyph, and keeps the row at its full
            // width.
            appendUtf8(out, byte == 0 ? U' ' : cp437ToUnicode(byte));
        }
        out += "|\n";
    }
    out += '\n';
    out += attributesMarker;
    out += '\n';
    for (int r = 0; r < rows; ++r) {
        out += '|';
        // The first loop gave a key to every cell's attribute, so this lookup finds one and adds
        // nothing to the map.
        for (int c = 1; c <= columns; ++c) out += keys[cellAt(screen, r + 1, c).attribute];
        out += "|\n";
    }
    return out;
}

} // namespace antena::cdr
