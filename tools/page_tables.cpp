// page_tables: writes the web page's tables from the program's own, so that the page cannot
// drift from the other editions: the 16-colour text palette, the PC codes of the extended
// keys under every combination of Shift, Alt and Ctrl, where the twelve results stand and
// the unit each one is written with; and the program's first screen (the drawing with the
// credit and the prompt, as the program shows it when it first waits for a key) with the
// glyphs it needs in every font, which the page draws while it is read, before any module.
//
//   page_tables TABLES.js FIRST-SCREEN.js DRAWING.cdr WxH=FONT.bin...

#include "calc/antenna_dimensions.h"
#include "portable/edition_runner.h"
#include "portable/palette.h"
#include "portable/pc_key_codes.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using antena::pc_keys::ExtendedKey;

// The browser's names of the extended keys.
std::vector<std::pair<std::string, ExtendedKey>> extendedKeys() {
    namespace k = antena::pc_keys;
    std::vector<std::pair<std::string, ExtendedKey>> keys = {
        {"ArrowUp", k::up},     {"ArrowDown", k::down},    {"ArrowRight", k::right},
        {"ArrowLeft", k::left}, {"Home", k::home},         {"End", k::end},
        {"PageUp", k::pageUp},  {"PageDown", k::pageDown}, {"Insert", k::insert},
        {"Delete", k::del}};
    for (int n = 1; n <= 12; ++n) {
        char name[8];
        std::snprintf(name, sizeof name, "F%d", n);
        keys.emplace_back(name, k::functionKey(n));
    }
    return keys;
}

// The text each result is written with after its number ("  m", " m"; " mm" for the fixed
// "56 mm"): what follows the last digit in its field, with every result a plain value.
std::vector<std::string> resultUnits() {
    antena::AntennaResults results;
    for (antena::Single* value : {&results.length132, &results.length134, &results.length138,
                                  &results.length143, &results.length150, &results.gap588,
                                  &results.gap70, &results.overallLength, &results.length066})
        *value = 1.5F;
    antena::TextScreen screen;
    antena::FieldFormat format;
    antena::showDimensions(results, screen, format);
    std::vector<std::string> units;
    for (const auto& place : antena::resultPlaces()) {
        std::string field;
        for (int c = place.column;
             c < place.column + place.width && c <= antena::TextScreen::columns; ++c)
            field += static_cast<char>(screen.cell(place.row, c).character);
        field.erase(field.find_last_not_of(' ') + 1);
        const auto lastDigit = std::find_if(field.rbegin(), field.rend(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) != 0;
        });
        units.emplace_back(lastDigit.base(), field.end());
    }
    return units;
}

// The drawing's bytes, opened by any name.
class DrawingFile final : public antena::FileReader {
  public:
    explicit DrawingFile(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::variant<std::unique_ptr<antena::OpenFile>, antena::PlatformFailure>
    open(const antena::StringValue&) override {
        return std::make_unique<Open>(bytes_);
    }

  private:
    class Open final : public antena::OpenFile {
      public:
        explicit Open(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
        std::variant<std::size_t, antena::PlatformFailure>
        read(std::span<std::uint8_t> buffer) override {
            const std::size_t n = std::min(buffer.size(), bytes_.size() - at_);
            std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), n, buffer.begin());
            at_ += n;
            return n;
        }

      private:
        const std::vector<std::uint8_t>& bytes_;
        std::size_t at_ = 0;
    };
    std::vector<std::uint8_t> bytes_;
};

// The console of a run that ends where the program first waits for a key: the screen it
// presented then is the first screen.
class FirstScreenConsole final : public antena::HostConsole {
  public:
    struct Reached {};
    void present(const antena::TextScreen& screen) override { last_ = screen; }
    std::optional<antena::Key> pollKey() override { return std::nullopt; }
    antena::Key waitKey() override { throw Reached{}; }
    void handOver(const antena::TextScreen&) override {}
    void takeBack() override {}
    void restore() override {}
    const std::optional<antena::TextScreen>& last() const { return last_; }

  private:
    std::optional<antena::TextScreen> last_;
};

class Silence final : public antena::HostSound {
  public:
    antena::Sound& sound() override { return sound_; }
    bool hasAudioDevice() const override { return false; }
    bool muted() const override { return true; }
    void openDevice() override {}

  private:
    antena::Sound sound_;
};

class NoLaunch final : public antena::ProcessRunner {
  public:
    std::optional<antena::PlatformFailure> run(const std::string&,
                                               const std::vector<std::string>&) override {
        return std::nullopt;
    }
};

std::optional<antena::TextScreen> firstScreen(std::vector<std::uint8_t> drawing) {
    FirstScreenConsole console;
    DrawingFile files(std::move(drawing));
    NoLaunch launch;
    antena::EditionRunner runner(
        {.console = console,
         .makeSound = [](antena::SoundListener*) { return std::make_unique<Silence>(); },
         .files = files,
         .processes = launch,
         .messages = stderr, // a failed start-up check: no first screen
         .environment = {}});
    try {
        runner.run();
    } catch (const FirstScreenConsole::Reached&) {
        return console.last();
    }
    return std::nullopt; // ended without waiting for a key
}

std::string base64(const std::uint8_t* bytes, std::size_t size) {
    static constexpr char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < size; i += 3) {
        const std::size_t n = std::min<std::size_t>(3, size - i);
        std::uint32_t word = static_cast<std::uint32_t>(bytes[i]) << 16;
        if (n > 1) word |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
        if (n > 2) word |= bytes[i + 2];
        for (std::size_t k = 0; k < 4; ++k)
            out += k <= n ? digits[(word >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// A console font the page draws with: its cell and its 256 glyphs, row after row, each row
// whole bytes (font_tool's form).
struct Font {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> glyphs;
};

// WxH=FILE.
std::optional<Font> readFont(const std::string& argument) {
    Font font;
    char x = 0, equals = 0;
    int used = 0;
    if (std::sscanf(argument.c_str(), "%d%c%d%c%n", &font.width, &x, &font.height, &equals,
                    &used) != 4 ||
        x != 'x' || equals != '=' || font.width <= 0 || font.height <= 0)
        return std::nullopt;
    auto bytes = readFile(argument.substr(static_cast<std::size_t>(used)));
    const std::size_t glyphBytes =
        static_cast<std::size_t>(font.height) * static_cast<std::size_t>((font.width + 7) / 8);
    if (!bytes || bytes->size() != 256 * glyphBytes) return std::nullopt;
    font.glyphs = std::move(*bytes);
    return font;
}

// The first screen as a classic script for the page to write into itself: the cells and the
// cursor, the palette, the fonts' cells, and in each font the glyphs of the characters on it.
bool writeFirstScreen(const char* path, const char* drawingPath, const std::vector<Font>& fonts) {
    const auto drawing = readFile(drawingPath);
    if (!drawing) {
        std::fprintf(stderr, "page_tables: cannot read %s\n", drawingPath);
        return false;
    }
    const auto screen = firstScreen(*drawing);
    if (!screen) {
        std::fprintf(stderr, "page_tables: the program never waited for a key\n");
        return false;
    }
    const auto& storage = screen->storage();
    std::vector<std::uint8_t> characters;
    for (std::size_t i = 0; i < storage.size(); i += 2) characters.push_back(storage[i]);
    std::sort(characters.begin(), characters.end());
    characters.erase(std::unique(characters.begin(), characters.end()), characters.end());

    std::ofstream js(path);
    js << "// Generated by page_tables: the program's first screen, as it shows it when it first\n"
          "// waits for a key (its 4,000 bytes of cells and its cursor), and what drawing it "
          "needs:\n"
          "// the palette as 0xRRGGBB, the fonts' cells, and in each font the glyphs of the\n"
          "// characters on it (base64).\n"
          "globalThis.antenaFirstScreen = {\n"
          "    cells: '"
       << base64(storage.data(), storage.size())
       << "',\n"
          "    cursor: { row: "
       << screen->cursorRow() << ", column: " << screen->cursorColumn()
       << ", visible: " << (screen->cursorVisible() ? "true" : "false")
       << " },\n"
          "    palette: [";
    for (const antena::Rgb& c : antena::textPalette) {
        char word[16];
        std::snprintf(word, sizeof word, "0x%02x%02x%02x", c.r, c.g, c.b);
        js << word << (&c == &antena::textPalette.back() ? "" : ", ");
    }
    js << "],\n    fontCells: [";
    for (const Font& font : fonts)
        js << "{ width: " << font.width << ", height: " << font.height << " }"
           << (&font == &fonts.back() ? "" : ", ");
    js << "],\n    characters: '" << base64(characters.data(), characters.size())
       << "',\n    glyphs: [\n";
    for (const Font& font : fonts) {
        const std::size_t glyphBytes =
            static_cast<std::size_t>(font.height) * static_cast<std::size_t>((font.width + 7) / 8);
        std::vector<std::uint8_t> subset;
        for (std::uint8_t c : characters)
            subset.insert(subset.end(),
                          font.glyphs.begin() + static_cast<std::ptrdiff_t>(c * glyphBytes),
                          font.glyphs.begin() + static_cast<std::ptrdiff_t>((c + 1) * glyphBytes));
        js << "        '" << base64(subset.data(), subset.size()) << "',\n";
    }
    js << "    ],\n};\n";
    js.close();
    if (!js) {
        std::fprintf(stderr, "page_tables: cannot write %s\n", path);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: page_tables TABLES.js FIRST-SCREEN.js DRAWING.cdr WxH=FONT.bin...\n");
        return 2;
    }
    std::vector<Font> fonts;
    for (int i = 4; i < argc; ++i) {
        auto font = readFont(argv[i]);
        if (!font) {
            std::fprintf(stderr, "page_tables: not a font of 256 glyphs: %s\n", argv[i]);
            return 1;
        }
        fonts.push_back(std::move(*font));
    }
    if (!writeFirstScreen(argv[2], argv[3], fonts)) return 1;
    std::ofstream js(argv[1]);
    js << "// Generated by page_tables from the program's tables.\n\n"
          "// The text palette as 0xRRGGBB, in attribute order.\n"
          "export const palette = [";
    for (const antena::Rgb& c : antena::textPalette) {
        char word[16];
        std::snprintf(word, sizeof word, "0x%02x%02x%02x", c.r, c.g, c.b);
        js << word << (&c == &antena::textPalette.back() ? "" : ", ");
    }
    js << "];\n\n"
          "// The PC code of each extended key, indexed by Shift + 2 Alt + 4 Ctrl.\n"
          "export const extendedKeys = {\n";
    for (const auto& [name, key] : extendedKeys()) {
        js << "    " << name << ": [";
        for (int m = 0; m < 8; ++m) {
            const antena::pc_keys::Modifiers modifiers{(m & 1) != 0, (m & 2) != 0, (m & 4) != 0};
            js << static_cast<int>(antena::pc_keys::codeFor(key, modifiers)) << (m < 7 ? ", " : "");
        }
        js << "],\n";
    }
    js << "};\n\n"
          "// The twelve results in the order they are written: row and column from 1, field "
          "width,\n"
          "// and the text that follows the number, which stays after it when a value overflows.\n"
          "export const resultPlaces = [\n";
    const auto units = resultUnits();
    const auto places = antena::resultPlaces();
    for (std::size_t i = 0; i < places.size(); ++i) {
        const auto& p = places[i];
        js << "    { row: " << p.row << ", column: " << p.column << ", width: " << p.width
           << ", unit: '" << units[i] << "' },\n";
    }
    js << "];\n";
    js.close();
    if (!js) {
        std::fprintf(stderr, "page_tables: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
