// What the terminal and the locale decide: terminfo's answer for a terminal type, the output
// set for a codeset, and the colours of print mode and of the interactive screen.
#include "app/settings.h"
#include "posix/locale_charset.h"
#include "posix/terminal_capabilities.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iconv.h>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace antena {
namespace {

// The system's own places only: no TERMINFO, no ~/.terminfo, no TERMINFO_DIRS.
const TerminfoPlaces systemOnly{};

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
        const TerminalCapabilities caps = readTerminalCapabilities(c.term, systemOnly);
        EXPECT_EQ(caps.cursorAddressing, c.cursorAddressing) << label;
        EXPECT_EQ(caps.colors, c.colors) << label;
    }
}

// What the terminal library says of a type, through infocmp: whether it has cup, and its
// colours; nothing when infocmp does not know the type or refuses it.
std::optional<TerminalCapabilities> infocmp(const std::string& name,
                                            const std::string& environment = "") {
    const std::string command = environment + " infocmp -1 '" + name + "' 2>/dev/null";
    std::FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) return std::nullopt;
    std::string text;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, p)) text.append(buffer, n);
    if (::pclose(p) != 0) return std::nullopt;
    TerminalCapabilities caps;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find_first_not_of(" \t");
        if (at == std::string::npos) continue;
        line = line.substr(at);
        if (line.rfind("cup=", 0) == 0) caps.cursorAddressing = line.size() > 5;
        if (line.rfind("colors#", 0) == 0)
            caps.colors = static_cast<int>(std::stol(line.substr(7), nullptr, 0));
        // The library will not drive a generic or a printing terminal.
        if (line == "gn," || line == "hc,") return TerminalCapabilities{};
    }
    return caps;
}

bool haveInfocmp() {
    return std::system("command -v infocmp >/dev/null 2>&1") == 0;
}

// Every description the system holds reads as the terminal library reads it.
TEST(TerminalCapabilities, AsTheTerminalLibraryReadsEveryInstalledType) {
    if (!haveInfocmp()) GTEST_SKIP() << "no infocmp";
    std::set<std::string> names;
    for (const char* dir : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, error))
            if (entry.path().parent_path().parent_path() == dir)
                names.insert(entry.path().filename().string());
    }
    ASSERT_GE(names.size(), 10u);
    for (const std::string& name : names) {
        const auto expected = infocmp(name);
        if (!expected) continue;
        EXPECT_EQ(readTerminalCapabilities(name.c_str(), systemOnly), *expected) << name;
    }
}

// A directory of descriptions made by tic for the test, removed afterwards.
class Descriptions {
  public:
    Descriptions() {
        char pattern[] = "/tmp/antena-terminfo-test.XXXXXX";
        root_ = ::mkdtemp(pattern);
    }
    ~Descriptions() { std::filesystem::remove_all(root_); }
    const std::string& root() const { return root_; }
    // Compiles terminfo source into `dir` (under the root); true when tic took it.
    bool compile(const std::string& dir, const std::string& source) const {
        const std::string file = root_ + "/source.ti";
        std::ofstream(file) << source;
        std::filesystem::create_directories(root_ + "/" + dir);
        return std::system(
                   ("tic -x -o '" + root_ + "/" + dir + "' '" + file + "' 2>/dev/null").c_str()) ==
               0;
    }

  private:
    std::string root_;
};

bool haveTic() {
    return std::system("command -v tic >/dev/null 2>&1") == 0;
}

// Descriptions written for the purpose: numbers of 16 and of 32 bits, a capability missing or
// cancelled, types the library refuses; each read as infocmp reads it, and as written.
TEST(TerminalCapabilities, CompiledDescriptionsOfEveryKind) {
    if (!haveTic() || !haveInfocmp()) GTEST_SKIP() << "no tic or infocmp";
    Descriptions d;
    const struct {
        const char* name;
        const char* body;
        TerminalCapabilities expected;
    } cases[] = {
        {"antena-plain", "colors#8, cup=\\E[%i%p1%d;%p2%dH,", {true, 8}},
        {"antena-direct", "colors#0x1000000, cup=\\E[%i%p1%d;%p2%dH,", {true, 0x1000000}},
        {"antena-nocup", "colors#16, home=\\E[H,", {false, 16}},
        {"antena-nocolors", "cup=\\E[%i%p1%d;%p2%dH,", {true, 0}},
        {"antena-cancelled", "colors@, cup@, use=xterm-256color,", {false, 0}},
        {"antena-generic", "gn, colors#8, cup=\\E[%i%p1%d;%p2%dH,", {false, 0}},
        {"antena-printer", "hc, colors#8, cup=\\E[%i%p1%d;%p2%dH,", {false, 0}},
        {"Antena-Mixed", "colors#88, cup=\\E[%i%p1%d;%p2%dH,", {true, 88}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(d.compile("db", std::string(c.name) + "|test type,\n\t" + c.body + "\n"))
            << c.name;
        const TerminfoPlaces places{.terminfo = d.root() + "/db"};
        EXPECT_EQ(readTerminalCapabilities(c.name, places), c.expected) << c.name;
        EXPECT_EQ(infocmp(c.name, "TERMINFO='" + d.root() + "/db'"), c.expected) << c.name;
    }
}

// The places in the order the terminal library searches them, the first description found
// taken; an entry that is no regular file, or no description, is passed over without
// waiting on it; a name that could lead out of the directories is no type.
TEST(TerminalCapabilities, SearchOrderAndEntriesThatAreNoDescription) {
    if (!haveTic()) GTEST_SKIP() << "no tic";
    Descriptions d;
    auto make = [&](const std::string& dir, int colors) {
        ASSERT_TRUE(d.compile(dir, "antena-order|test,\n\tcolors#" + std::to_string(colors) +
                                       ", cup=\\E[%i%p1%d;%p2%dH,\n"));
    };
    make("terminfo", 1);
    make("home/.terminfo", 2);
    make("dirs-a", 3);
    make("dirs-b", 4);
    const std::string r = d.root();
    const std::string leaf = "/a/antena-order";
    const TerminfoPlaces all{
        .terminfo = r + "/terminfo", .home = r + "/home", .dirs = r + "/dirs-a:" + r + "/dirs-b"};
    auto colors = [](const TerminfoPlaces& p) {
        return readTerminalCapabilities("antena-order", p).colors;
    };
    EXPECT_EQ(colors(all), 1);
    TerminfoPlaces p = all;
    p.terminfo = "";
    EXPECT_EQ(colors(p), 2);
    p.home.reset();
    EXPECT_EQ(colors(p), 3);
    p.dirs = ":" + r + "/dirs-b"; // an empty element is the system's directory
    EXPECT_EQ(colors(p), 4);
    p.dirs.reset();
    EXPECT_EQ(colors(p), 0); // nowhere
    EXPECT_EQ(terminfoDirectories(TerminfoPlaces{.dirs = "/x::/y"}),
              (std::vector<std::string>{"/x", "/etc/terminfo", "/y", "/etc/terminfo",
                                        "/lib/terminfo", "/usr/share/terminfo"}));

    // The hexadecimal layout of systems whose file names ignore case.
    std::filesystem::create_directories(r + "/hex/61");
    std::filesystem::copy_file(r + "/dirs-b" + leaf, r + "/hex/61/antena-order");
    EXPECT_EQ(colors(TerminfoPlaces{.terminfo = r + "/hex"}), 4);

    // In TERMINFO, entries that are no description; each time the one of ~/.terminfo is read,
    // and none of them holds the reading up.
    const std::string spoilt = r + "/terminfo" + leaf;
    auto replace = [&](auto makeEntry) {
        std::filesystem::remove_all(spoilt);
        makeEntry();
        return colors(all);
    };
    EXPECT_EQ(replace([&] { ASSERT_EQ(::mkfifo(spoilt.c_str(), 0600), 0); }), 2) << "FIFO";
    EXPECT_EQ(replace([&] { std::filesystem::create_directory(spoilt); }), 2) << "directory";
    EXPECT_EQ(replace([&] { std::filesystem::create_symlink("/dev/zero", spoilt); }), 2)
        << "link to /dev/zero";
    EXPECT_EQ(replace([&] { std::filesystem::create_symlink("/dev/tty", spoilt); }), 2)
        << "link to the terminal";
    EXPECT_EQ(replace([&] { std::ofstream(spoilt) << "not a description\n"; }), 2) << "text";
    EXPECT_EQ(replace([&] {
                  std::ifstream in(r + "/dirs-a" + leaf, std::ios::binary);
                  std::string bytes((std::istreambuf_iterator<char>(in)), {});
                  std::ofstream(spoilt, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
              }),
              2)
        << "cut short";
    EXPECT_EQ(replace([&] { std::filesystem::create_symlink(r + "/dirs-b" + leaf, spoilt); }), 4)
        << "a link to a description is followed";

    // Names that would be paths.
    for (const char* name : {"../a/antena-order", "a/antena-order", ".", ".."})
        EXPECT_EQ(readTerminalCapabilities(name, all), TerminalCapabilities{}) << name;
}

// Bytes that are no whole description: nothing, never a read beyond them.
TEST(TerminalCapabilities, BrokenDescriptions) {
    std::vector<std::uint8_t> header = {0x1a, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(parseTerminfo(header).has_value()); // empty, but whole
    EXPECT_FALSE(parseTerminfo(std::span(header).first(11)).has_value());
    auto with = [&](std::size_t at, std::uint8_t value) {
        std::vector<std::uint8_t> b = header;
        b[at] = value;
        return parseTerminfo(b);
    };
    EXPECT_FALSE(with(0, 0x1b).has_value());  // another magic number
    EXPECT_FALSE(with(3, 0x80).has_value());  // a negative size
    EXPECT_FALSE(with(10, 0x01).has_value()); // a string table beyond the end
    // cup's offset at the very end of its table, with no NUL after it: no string.
    // The header, a names section of one NUL, the alignment byte, eleven string offsets.
    std::vector<std::uint8_t> b = {0x1a, 0x01, 1, 0, 0, 0, 0, 0, 11, 0, 2, 0, 0, 0};
    for (int i = 0; i < 11; ++i) b.insert(b.end(), {0xff, 0xff});
    b[14 + 20] = 0; // cup's offset: 0, the table's first byte
    b[14 + 21] = 0;
    b.insert(b.end(), {'x', 'y'});
    ASSERT_TRUE(parseTerminfo(b).has_value());
    EXPECT_FALSE(parseTerminfo(b)->cursorAddressing);
    b.back() = 0;
    EXPECT_TRUE(parseTerminfo(b)->cursorAddressing);
}

// The three bytes are a box line, an accented letter and a fraction, each with its own fallback:
// '-', the bare letter 'o' and '?'. ISO-8859-15 has the letter but not the fraction, so that row
// mixes 0xF3 with '?'. Spelling without hyphens or in lower case must select the same set, and an
// empty name gives plain ASCII.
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
        // The low byte of the word is the output byte; the mask removes the length held in the top
        // byte.
        EXPECT_EQ(set.word(box) & 0xFF, static_cast<std::uint32_t>(c.boxByte)) << c.codeset;
        EXPECT_EQ(set.word(oAcute) & 0xFF, static_cast<std::uint32_t>(c.oAcuteByte)) << c.codeset;
        EXPECT_EQ(set.word(half) & 0xFF, static_cast<std::uint32_t>(c.halfByte)) << c.codeset;
    }
    // The second argument replaces line drawing by ASCII even where the codeset could show it:
    // length 1 in the top byte, '-' in the lowest.
    EXPECT_EQ(outputCharsetFor("UTF-8", true).word(box), (1u << 24) | '-');
}

// Other sets through iconv, where the C library has their converters: KOI8-R has the box
// drawing (the light horizontal is its byte 80 hex) but no o acute; windows-1252 the other
// way round.
TEST(LocaleCharset, OtherSetsThroughIconv) {
    for (const char* name : {"KOI8-R", "CP1252"}) {
        iconv_t cd = iconv_open(name, "UTF-8");
        // iconv_open reports failure as -1 cast to its handle type, hence the cast back. Both
        // converters are probed before the first expectation, because a skip leaves the whole
        // test.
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
    // A name that iconv does not know must not fail: the letter falls back to 'o', as in ASCII.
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
