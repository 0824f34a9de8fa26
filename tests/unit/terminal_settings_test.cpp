// What the terminal and the locale decide: terminfo's answer for a terminal type, the output
// set for a codeset, and the colours of print mode and of the interactive screen.
#include "app/settings.h"
#include "posix/locale_charset.h"
#include "posix/terminal_capabilities.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iconv.h>

namespace antena {
namespace {

// The terminal types every Debian system describes (ncurses-base).
TEST(TerminalCapabilities, FromTerminfo) {
    const struct {
        const char* term;
        bool cursorAddressing;
        int colors;
    } cases[] = {
        {nullptr, false, 0}, {"", false, 0},
        {"dumb", false, 0},  {"no-such-terminal-type", false, 0},
        {"vt100", true, 0},  {"xterm-256color", true, 256},
        {"linux", true, 8},
    };
    for (const auto& c : cases) {
        const std::string label = c.term ? c.term : "(unset)";
#ifndef ANTENA_TERMINFO
        if (c.term && std::string(c.term) != "dumb" && c.term[0]) continue; // no terminfo here
#endif
        const TerminalCapabilities caps = readTerminalCapabilities(c.term);
        EXPECT_EQ(caps.cursorAddressing, c.cursorAddressing) << label;
        EXPECT_EQ(caps.colors, c.colors) << label;
    }
}

TEST(LocaleCharset, CodesetNames) {
    const std::uint8_t box = 0xC4, oAcute = 0xA2, half = 0xAB;
    const struct {
        const char* codeset;
        bool utf8;
        int boxByte, oAcuteByte, halfByte; // -1: several bytes (UTF-8)
    } cases[] = {
        {"UTF-8", true, -1, -1, -1},
        {"utf8", true, -1, -1, -1},
        {"ISO-8859-1", false, '-', 0xF3, 0xBD},
        {"iso88591", false, '-', 0xF3, 0xBD},
        {"ISO-8859-15", false, '-', 0xF3, '?'},
        {"ANSI_X3.4-1968", false, '-', 'o', '?'},
        {"", false, '-', 'o', '?'},
    };
    for (const auto& c : cases) {
        const OutputCharset set = outputCharsetFor(c.codeset, false);
        EXPECT_EQ(set.isUtf8(), c.utf8) << c.codeset;
        if (c.utf8) continue;
        EXPECT_EQ(set.word(box) & 0xFF, static_cast<std::uint32_t>(c.boxByte)) << c.codeset;
        EXPECT_EQ(set.word(oAcute) & 0xFF, static_cast<std::uint32_t>(c.oAcuteByte)) << c.codeset;
        EXPECT_EQ(set.word(half) & 0xFF, static_cast<std::uint32_t>(c.halfByte)) << c.codeset;
    }
    EXPECT_EQ(outputCharsetFor("UTF-8", true).word(box), (1u << 24) | '-');
}

// Other sets through iconv, where the C library has their converters: KOI8-R has the box
// drawing (the light horizontal is its byte 80 hex) but no o acute; windows-1252 the other
// way round.
TEST(LocaleCharset, OtherSetsThroughIconv) {
    for (const char* name : {"KOI8-R", "CP1252"}) {
        iconv_t cd = iconv_open(name, "UTF-8");
        if (reinterpret_cast<std::intptr_t>(cd) == -1) GTEST_SKIP() << "no converter for " << name;
        iconv_close(cd);
    }
    const OutputCharset koi8 = outputCharsetFor("KOI8-R", false);
    EXPECT_EQ(koi8.word(0xC4), (1u << 24) | 0x80u);
    EXPECT_EQ(koi8.word(0xA2), (1u << 24) | 'o');
    EXPECT_EQ(outputCharsetFor("KOI8-R", true).word(0xC4), (1u << 24) | '-');
    const OutputCharset cp1252 = outputCharsetFor("CP1252", false);
    EXPECT_EQ(cp1252.word(0xA2), (1u << 24) | 0xF3u);
    EXPECT_EQ(cp1252.word(0xC4), (1u << 24) | '-');
    EXPECT_EQ(outputCharsetFor("NO-SUCH-CHARACTER-SET", false).word(0xA2), (1u << 24) | 'o');
}

TEST(TerminalSettings, Colors) {
    const struct {
        bool cursorAddressing;
        int colors;
        bool noColor, truecolor, outputIsTerminal;
        std::optional<ColorMode> print;
        ColorMode screen;
    } cases[] = {
        {true, 256, false, false, true, ColorMode::ansi16, ColorMode::ansi16},
        {true, 256, false, true, true, ColorMode::truecolor, ColorMode::truecolor},
        {true, 256, false, false, false, std::nullopt, ColorMode::ansi16},
        {true, 256, true, true, true, std::nullopt, ColorMode::monochrome},
        {true, 8, false, false, true, ColorMode::ansi16, ColorMode::ansi16},
        {true, 0, false, false, true, std::nullopt, ColorMode::monochrome}, // vt100
        {true, 2, false, true, true, std::nullopt, ColorMode::monochrome},
        {false, 0, false, false, true, std::nullopt, ColorMode::monochrome}, // dumb
        {false, 256, false, false, true, std::nullopt, ColorMode::ansi16},
    };
    for (const auto& c : cases) {
        Settings s;
        s.cursorAddressing = c.cursorAddressing;
        s.terminalColors = c.colors;
        s.noColor = c.noColor;
        s.truecolor = c.truecolor;
        EXPECT_EQ(printColors(s, c.outputIsTerminal), c.print) << c.colors << " " << c.noColor;
        EXPECT_EQ(colorModeFor(s.noColor, s.terminalColors, s.truecolor), c.screen)
            << c.colors << " " << c.noColor;
    }
}

} // namespace
} // namespace antena
