/*
 * Exercises the text form of a screen drawing, its binary image form and the conversions between
 * them. A Fixture holds the palette and both grids as editable parts, and source() joins them into
 * one text, so a test can spoil a single part and pass the result to parseSource. busyScreen
 * supplies a varied Screen for the round trips through writeSource and buildImage. The malformed
 * sources sit in one table, whose expected line numbers depend on the exact layout that source()
 * produces.
 */
#include "tools/cdr_source.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace antena::cdr {
namespace {

// The closing bar marks where a row ends, so trailing blanks still count towards its width. The
// newline is part of the result, so rows can simply be appended to each other.
std::string bar(const std::string& inner) {
    return "|" + inner + "|\n";
}

// A valid source: row 1 starts "Hé═▲", everything else blank; one cell of row 2 in key 'x'.
struct Fixture {
    // The words after the hex digits are free text that the parser has to accept. The block is
    // three lines long and the line numbers in badSources count on that, so a case that replaces
    // it must keep three lines.
    std::string palette = "@palette\n.  07  blank\nx  1E  yellow on blue\n";
    std::vector<std::string> text;
    std::vector<std::string> attributes;

    Fixture() {
        text.assign(rows, std::string(columns, ' '));
        attributes.assign(rows, std::string(columns, '.'));
        // Four characters in nine bytes: one for H, two for é, three each for ═ and ▲. The padding
        // is columns - 4 because a row's width counts characters, not bytes: this row has 80
        // characters but 85 bytes.
        text[0] = "H\xC3\xA9\xE2\x95\x90\xE2\x96\xB2" + std::string(columns - 4, ' ');
        // Indexes count from 0, so this is row 2, column 80.
        attributes[1][79] = 'x';
    }

    // Nothing is checked here: a row of the wrong length or a missing row goes into the text as it
    // stands, which the malformed cases rely on.
    std::string source() const {
        std::string out = "# a drawing\n\n" + palette + "\n@text\n";
        for (const auto& row : text) out += bar(row);
        out += "# between the grids\n@attributes\n";
        for (const auto& row : attributes) out += bar(row);
        return out;
    }
};

TEST(CdrSource, ParsesGlyphsAndAttributes) {
    const Screen s = parseSource(Fixture().source());
    EXPECT_EQ(cellAt(s, 1, 1), (Cell{'H', 0x07}));
    // The source is UTF-8 but a cell holds one code page 437 byte: C3 A9 in the text becomes 82.
    EXPECT_EQ(cellAt(s, 1, 2).character, 0x82); // é
    EXPECT_EQ(cellAt(s, 1, 3).character, 0xCD); // ═
    EXPECT_EQ(cellAt(s, 1, 4).character, 0x1E); // ▲ is the glyph of byte 30
    EXPECT_EQ(cellAt(s, 1, 5), (Cell{' ', 0x07}));
    EXPECT_EQ(cellAt(s, 2, 80), (Cell{' ', 0x1E}));
    EXPECT_EQ(cellAt(s, 25, 80), (Cell{' ', 0x07}));
}

TEST(CdrSource, AcceptsCarriageReturnsAndSectionsInAnyOrder) {
    Fixture f;
    // The attribute grid comes first here and the palette last, so colour keys are used before the
    // lines that define them.
    std::string source = "@attributes\n";
    for (const auto& row : f.attributes) source += bar(row);
    source += "@text\n";
    for (const auto& row : f.text) source += bar(row);
    source += f.palette;
    std::string crlf;
    for (char c : source) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(parseSource(crlf), parseSource(f.source()));
}

TEST(CdrSource, BuildsTheImageFileLayout) {
    Screen s;
    // Cells are stored row by row at (row - 1) * 80 + column - 1, so row 25, column 80 is 24 * 80
    // + 79 = 1999.
    s[0] = {'A', 0x1F};
    s[79] = {0xCD, 0x0E};  // row 1, column 80
    s[80] = {0x01, 0x8C};  // row 2, column 1
    s[1999] = {'z', 0x03}; // row 25, column 80
    const auto image = buildImage(s, 0xB800);
    // 7 header bytes, 2000 cells of 2 bytes and 1 closing byte make 4008.
    ASSERT_EQ(image.size(), 4008u);
    // After the tag byte come three words, low byte first: segment B800 as 00 B8, offset 0, and
    // length 4000 (0FA0 hex) as A0 0F.
    EXPECT_EQ(std::vector<std::uint8_t>(image.begin(), image.begin() + 7),
              (std::vector<std::uint8_t>{0xFD, 0x00, 0xB8, 0x00, 0x00, 0xA0, 0x0F}));
    EXPECT_EQ(image[7 + 0], 'A');
    EXPECT_EQ(image[7 + 1], 0x1F);
    // Cell i starts at byte 7 + 2 * i, the character before the attribute; index 79 gives 7 + 158.
    EXPECT_EQ(image[7 + 158], 0xCD);
    EXPECT_EQ(image[7 + 159], 0x0E);
    EXPECT_EQ(image[7 + 160], 0x01);
    EXPECT_EQ(image[7 + 161], 0x8C);
    EXPECT_EQ(image[7 + 3998], 'z');
    EXPECT_EQ(image[7 + 3999], 0x03);
    EXPECT_EQ(image[4007], 0x1A);
}

// Every byte value but 0 (whose glyph is a blank) and a spread of attributes.
Screen busyScreen() {
    Screen s;
    // Characters run from 1 to 255 and start again: i = 254 gives 255, i = 255 gives 1. Attributes
    // step by 7 modulo 64 and so take all 64 values from 0 to 63, which writeSource must keep
    // apart.
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = {static_cast<std::uint8_t>(1 + i % 255), static_cast<std::uint8_t>((i * 7) % 64)};
    return s;
}

TEST(CdrSource, SourceRoundTrip) {
    const Screen s = busyScreen();
    EXPECT_EQ(parseSource(writeSource(s)), s);
}

TEST(CdrSource, ImageRoundTrip) {
    const Screen s = busyScreen();
    const auto loaded = readImage(buildImage(s, 0x1234));
    EXPECT_EQ(loaded.screen, s);
    // Counts the data bytes alone, without the header and the closing byte.
    EXPECT_EQ(loaded.stored, 4000u);
    EXPECT_EQ(loaded.header.segment, 0x1234);
    EXPECT_EQ(loaded.header.offset, 0);
    EXPECT_EQ(loaded.header.length, 4000);
}

TEST(CdrSource, ReadsShortAndOddImagesAsTheProgramLoadsThem) {
    // Length says 4000 but three data bytes follow: cell 1 whole, cell 2's character only.
    const std::vector<std::uint8_t> shortFile = {0xFD, 0, 0xB8, 0, 0, 0xA0, 0x0F, 'a', 0x1C, 'b'};
    const auto loaded = readImage(shortFile);
    // The declared length is only an upper limit: 10 bytes less the 7 of the header leave 3.
    EXPECT_EQ(loaded.stored, 3u);
    EXPECT_EQ(cellAt(loaded.screen, 1, 1), (Cell{'a', 0x1C}));
    EXPECT_EQ(cellAt(loaded.screen, 1, 2), (Cell{'b', 0x07}));
    EXPECT_EQ(cellAt(loaded.screen, 1, 3), Cell{});

    // A length beyond the screen stores the screen only.
    std::vector<std::uint8_t> longFile = {0xFD, 0, 0, 0, 0, 0xFF, 0xFF};
    // resize keeps the 7 header bytes and fills up with 'q'. The header declares 65535 bytes and
    // 5000 follow, but the 2000 cells take 4000.
    longFile.resize(7 + 5000, 'q');
    EXPECT_EQ(readImage(longFile).stored, 4000u);

    // Shorter than the header itself, yet accepted because the tag is there.
    const std::vector<std::uint8_t> headerOnly = {0xFD, 1, 2};
    EXPECT_EQ(readImage(headerOnly).stored, 0u);
}

TEST(CdrSource, RejectsFilesWithoutTheTag) {
    const std::vector<std::vector<std::uint8_t>> files = {{}, {0x00, 0, 0xB8, 0, 0, 0xA0, 0x0F}};
    for (const auto& file : files) EXPECT_THROW(readImage(file), ImageError);
}

TEST(CdrSource, MapsUnicodeToCodePage437) {
    // -1 marks a character that has no byte. Control characters are among them although low bytes
    // have glyphs: byte 127 is reached through U+2302, while U+007F gives nothing.
    const std::vector<std::pair<char32_t, int>> cases = {
        {U'A', 'A'},      {U' ', ' '},      {U'~', '~'},      {U'\u263A', 1},   {U'\u25B2', 30},
        {U'\u25BC', 31},  {U'\u2302', 127}, {U'\u00C7', 128}, {U'\u00F3', 162}, {U'\u2550', 205},
        {U'\u00B7', 250}, {U'\u00A0', 255}, {U'\u20AC', -1},  {U'\t', -1},      {U'\0', -1},
        {U'\u007F', -1},  {U'\u03BB', -1}};
    for (const auto& [unicode, byte] : cases) {
        const auto got = cp437FromUnicode(unicode);
        const auto expected =
            byte < 0 ? std::nullopt : std::optional<std::uint8_t>(static_cast<std::uint8_t>(byte));
        EXPECT_EQ(got, expected) << static_cast<unsigned>(unicode);
    }
}

struct BadSource {
    const char* what;
    // A plain function pointer, so the lambdas below cannot capture. Most use the comma operator:
    // the edit runs first, then source() gives the value returned.
    std::string (*make)(Fixture&);
    int line; // 0: the fault is not on one line
    const char* message;
};

// Lines of the fixture: 1 comment, 2 blank, 3 @palette, 4-5 keys, 6 blank, 7 @text,
// 8-32 text rows, 33 comment, 34 @attributes, 35-59 attribute rows.
const BadSource badSources[] = {
    {"text row too short", [](Fixture& f) { return f.text[2].pop_back(), f.source(); }, 10,
     "@text row 3 has 79 characters"},
    {"text row too long", [](Fixture& f) { return f.text[0] += "x", f.source(); }, 8,
     "81 characters"},
    {"attribute row too short", [](Fixture& f) { return f.attributes[24].pop_back(), f.source(); },
     59, "79 characters"},
    {"text row without bars",
     [](Fixture& f) {
         std::string s = f.source();
         return s.replace(s.find("|H"), 1, " ");
     },
     8, "|...|"},
    {"glyph not in code page 437",
     [](Fixture& f) { return f.text[3].replace(5, 1, "\xE2\x82\xAC"), f.source(); }, 11,
     "row 4, column 6: U+20AC"},
    {"control character", [](Fixture& f) { return f.text[4][0] = '\t', f.source(); }, 12,
     "not in code page 437"},
    {"colour key not in the palette",
     [](Fixture& f) { return f.attributes[6][9] = 'q', f.source(); }, 41,
     "row 7, column 10: colour key U+0071 'q' is not in the palette"},
    {"bad attribute hex",
     [](Fixture& f) { return f.palette = "@palette\n.  0G\nx  1E\n", f.source(); }, 4,
     "two hex digits"},
    {"attribute of three digits",
     [](Fixture& f) { return f.palette = "@palette\n.  070\nx  1E\n", f.source(); }, 4,
     "two hex digits"},
    {"palette key given twice",
     [](Fixture& f) { return f.palette = "@palette\n.  07\n.  1E\n", f.source(); }, 5, "twice"},
    {"palette key not allowed",
     [](Fixture& f) { return f.palette = "@palette\n|  07\nx  1E\n", f.source(); }, 4,
     "palette key"},
    {"a text row missing", [](Fixture& f) { return f.text.pop_back(), f.source(); }, 32,
     "@text row 25 must be written as |...|"},
    {"the last grid cut short", [](Fixture& f) { return f.attributes.pop_back(), f.source(); }, 0,
     "@attributes has 24 rows, expected 25"},
    {"a text row too many", [](Fixture& f) { return f.text.push_back(f.text[1]), f.source(); }, 33,
     "after the 25 rows of @text"},
    {"attributes missing",
     [](Fixture& f) {
         std::string s = f.source();
         // Cuts from the section's header to the end of the text, so no line is left to blame.
         return s.erase(s.find("@attributes"));
     },
     0, "section @attributes is missing"},
    {"section given twice", [](Fixture& f) { return f.source() + "@palette\n"; }, 60, "twice"},
    {"unknown section", [](Fixture& f) { return "@colours\n" + f.source(); }, 1, "unknown section"},
    {"text before any section", [](Fixture& f) { return "hello\n" + f.source(); }, 1,
     "before the first section"},
    {"malformed UTF-8", [](Fixture& f) { return f.text[0][10] = '\xC3', f.source(); }, 8, "UTF-8"},
    {"overlong UTF-8", [](Fixture& f) { return f.text[0].replace(10, 1, "\xC0\xA0"), f.source(); },
     8, "UTF-8"},
};

TEST(CdrSource, ReportsMalformedSources) {
    for (const BadSource& bad : badSources) {
        // Built anew for each case, because make changes it in place.
        Fixture f;
        const std::string source = bad.make(f);
        try {
            parseSource(source);
            // Reached only when parseSource returns. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << bad.what << ": accepted";
        } catch (const SourceError& e) {
            if (bad.line > 0) {
                EXPECT_EQ(e.line(), bad.line) << bad.what << ": " << e.what();
            }
            EXPECT_NE(std::string(e.what()).find(bad.message), std::string::npos)
                << bad.what << ": " << e.what();
        }
    }
}

} // namespace
} // namespace antena::cdr
