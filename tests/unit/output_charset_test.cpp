#include "portable/output_charset.h"

#include "portable/cp437.h"
#include "portable/screen_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace antena {
namespace {

std::string bytesOf(const OutputCharset& set, std::uint8_t cell) {
    const std::uint32_t word = set.word(cell);
    std::string out;
    for (std::uint32_t k = 0; k < (word >> 24); ++k)
        out += static_cast<char>((word >> (8 * k)) & 0xFF);
    return out;
}

struct Sets {
    OutputCharset utf8 = OutputCharset::utf8();
    OutputCharset utf8Ascii = OutputCharset::utf8(true);
    OutputCharset latin1 = OutputCharset::latin1();
    OutputCharset latin9 = OutputCharset::latin9();
    OutputCharset ascii = OutputCharset::ascii();
};

// The expected bytes are those of the character sets' own tables (Unicode's UTF-8, ISO-8859-1
// and -15), for the glyphs of code page 437.
TEST(OutputCharset, GlyphsInEachSet) {
    const Sets s;
    const struct {
        const OutputCharset& set;
        const char* name;
        std::uint8_t cell;
        std::string_view bytes;
    } cases[] = {
        {s.utf8, "utf8", 0xC4, "\xE2\x94\x80"}, // box drawing light horizontal
        {s.utf8, "utf8", 0xA2, "\xC3\xB3"},     // o acute
        {s.utf8, "utf8", 0x1E, "\xE2\x96\xB2"}, // black up-pointing triangle
        {s.utf8Ascii, "utf8+ascii", 0xC4, "-"},
        {s.utf8Ascii, "utf8+ascii", 0xCD, "="}, // double horizontal
        {s.utf8Ascii, "utf8+ascii", 0xBA, "|"}, // double vertical
        {s.utf8Ascii, "utf8+ascii", 0xD7, "+"}, // double vertical and single horizontal
        {s.utf8Ascii, "utf8+ascii", 0x1E, "^"},
        {s.utf8Ascii, "utf8+ascii", 0x1F, "v"},
        {s.utf8Ascii, "utf8+ascii", 0xB1, "#"},        // medium shade
        {s.utf8Ascii, "utf8+ascii", 0xDB, "#"},        // full block
        {s.utf8Ascii, "utf8+ascii", 0xA2, "\xC3\xB3"}, // letters stay
        {s.utf8Ascii, "utf8+ascii", 0xFA, "\xC2\xB7"}, // middle dot stays
        {s.latin1, "latin1", 0xA2, "\xF3"},
        {s.latin1, "latin1", 0xAB, "\xBD"}, // one half
        {s.latin1, "latin1", 0xFA, "\xB7"}, // middle dot
        {s.latin1, "latin1", 0xE1, "\xDF"}, // sharp s
        {s.latin1, "latin1", 0xE6, "\xB5"}, // micro sign
        {s.latin1, "latin1", 0xF8, "\xB0"}, // degree sign
        {s.latin1, "latin1", 0xFF, "\xA0"}, // no-break space
        {s.latin1, "latin1", 0x80, "\xC7"}, // C cedilla
        {s.latin1, "latin1", 0xC4, "-"},
        {s.latin1, "latin1", 0xB3, "|"},
        {s.latin1, "latin1", 0x1F, "v"},
        {s.latin1, "latin1", 0x9E, "P"}, // peseta sign: not in the set
        {s.latin1, "latin1", 0x41, "A"},
        {s.latin9, "latin9", 0xA2, "\xF3"},
        {s.latin9, "latin9", 0xE6, "\xB5"},
        {s.latin9, "latin9", 0xAB, "?"}, // one half: replaced by oe in ISO-8859-15
        {s.latin9, "latin9", 0xAC, "?"}, // one quarter: replaced by OE
        {s.ascii, "ascii", 0xA2, "o"},
        {s.ascii, "ascii", 0xA4, "n"},
        {s.ascii, "ascii", 0xFA, "."},
        {s.ascii, "ascii", 0xC4, "-"},
        {s.ascii, "ascii", 0x00, " "},
        {s.ascii, "ascii", 0x7F, "?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bytesOf(c.set, c.cell), c.bytes) << c.name << " cell " << int(c.cell);
}

// The default set writes exactly what the UTF-8 terminal always got.
TEST(OutputCharset, DefaultIsTheUtf8OfEveryGlyph) {
    for (int c = 0; c < 256; ++c) {
        std::string expected;
        appendUtf8(expected, cp437ToUnicode(static_cast<std::uint8_t>(c)));
        EXPECT_EQ(bytesOf(OutputCharset::utf8(), static_cast<std::uint8_t>(c)), expected) << c;
    }
}

TEST(OutputCharset, SingleByteSetsKeepEveryCellOneByteAndNoControlCode) {
    const Sets s;
    const struct {
        const OutputCharset& set;
        const char* name;
        bool asciiOnly;
    } sets[] = {{s.latin1, "latin1", false}, {s.latin9, "latin9", false}, {s.ascii, "ascii", true}};
    for (const auto& set : sets) {
        EXPECT_FALSE(set.set.isUtf8()) << set.name;
        for (int c = 0; c < 256; ++c) {
            const auto cell = static_cast<std::uint8_t>(c);
            const std::string b = bytesOf(set.set, cell);
            ASSERT_EQ(b.size(), 1u) << set.name << " " << c;
            const auto byte = static_cast<unsigned char>(b[0]);
            EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << set.name << " " << c;
            EXPECT_FALSE(byte >= 0x80 && byte < 0xA0) << set.name << " " << c; // C1 controls
            if (set.asciiOnly) {
                EXPECT_LT(byte, 0x80) << set.name << " " << c;
            }
            EXPECT_TRUE(set.set.singleColumn(cell));
            if (isDrawingGlyph(cell)) {
                EXPECT_NE(std::string_view("-|+=^v#<>").find(b[0]), std::string_view::npos)
                    << set.name << " " << c;
            }
        }
    }
}

TEST(OutputCharset, AsciiDrawingLeavesNoBoxDrawingInUtf8) {
    const OutputCharset set = OutputCharset::utf8(true);
    for (int c = 0; c < 256; ++c) {
        const auto cell = static_cast<std::uint8_t>(c);
        const char32_t glyph = cp437ToUnicode(cell);
        const bool drawing =
            (glyph >= 0x2500 && glyph <= 0x259F) || (glyph >= 0x2190 && glyph <= 0x21FF);
        if (drawing) {
            EXPECT_EQ(bytesOf(set, cell).size(), 1u) << c;
        }
    }
}

// A screen in a single-byte set: one byte per cell, so the columns of the text are those
// of the cells.
TEST(ScreenText, SingleByteSetsWriteOneBytePerCell) {
    TextScreen screen;
    screen.moveCursor(1, 1);
    screen.writeText(std::string("\xC4\xC4\xD2\xC4 Separaci\xA2n \xFA\xFA  4.141  m"));
    const std::string utf8 = renderScreenText(screen, std::nullopt);
    const std::string latin1 = renderScreenText(screen, std::nullopt, OutputCharset::latin1());
    const std::string ascii = renderScreenText(screen, std::nullopt, OutputCharset::ascii());
    const std::string first = latin1.substr(0, latin1.find('\n'));
    EXPECT_EQ(first, "--+- Separaci\xF3n \xB7\xB7  4.141  m");
    EXPECT_EQ(ascii.substr(0, ascii.find('\n')), "--+- Separacion ..  4.141  m");
    EXPECT_NE(utf8.find("\xE2\x94\x80"), std::string::npos);
}

TEST(ScreenRenderer, FramesInASingleByteSet) {
    TextScreen screen;
    screen.moveCursor(3, 10);
    screen.writeText(std::string("\xC4\xA2\x18")); // 18 hex: the up arrow
    ScreenRenderer renderer(ColorMode::ansi16, OutputCharset::latin1());
    std::string out;
    renderer.frame(screen, 25, out);
    EXPECT_NE(out.find("-\xF3^"), std::string::npos);
    for (char c : out) {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_FALSE(byte >= 0x80 && byte < 0xA0) << int(byte);
    }
    EXPECT_EQ(out.find('\xE2'), std::string::npos);
}

} // namespace
} // namespace antena
