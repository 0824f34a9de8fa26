// Standard input's lines into entries: whatever the bytes and however the reads cut them
// (the first byte sets the reader's block, the second the most one read brings, the third how
// much of an entry's text is kept, 1 to 64 bytes each), every line is one entry, the same as a
// plain model makes of the whole text at once; and what an entry types into the line editor
// leaves the line and the screen as typing all of its line's bytes does.
#include "app/batch_entries.h"
#include "console/keyboard.h"
#include "console/text_screen.h"
#include "fuzz_check.h"
#include "tests/support/scripted_input.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

using namespace antena;

namespace {

// A line ends at LF (the last one may have none); its entry is what comes before its first
// CR.
std::vector<std::string> model(std::string_view text) {
    std::vector<std::string> entries;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        entries.emplace_back(line.substr(0, line.find('\r')));
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
    return entries;
}

// Bytes as keys, then Enter.
class Bytes : public KeySource {
  public:
    explicit Bytes(std::string_view bytes) {
        for (char c : bytes) keys_.push_back({static_cast<std::uint8_t>(c), 0});
    }
    std::optional<Key> pollKey() override {
        if (keys_.empty()) return std::nullopt;
        Key k = keys_.front();
        keys_.pop_front();
        return k;
    }
    Key waitKey() override { return pollKey().value_or(Key{13, 0}); }

  private:
    std::deque<Key> keys_;
};

// The screen the program's prompt and the editor's echo leave over a drawing of letters.
TextScreen typedScreen(std::string_view bytes, StringValue& line) {
    TextScreen screen;
    std::vector<std::uint8_t> drawing(TextScreen::storageBytes);
    for (std::size_t i = 0; i < drawing.size(); ++i)
        drawing[i] = static_cast<std::uint8_t>(i % 2 == 0 ? 'a' + i / 2 % 26 : 3);
    screen.storeBytes(0, drawing);
    screen.moveCursor(19, 50);
    Bytes keys(bytes);
    Keyboard keyboard(keys, screen);
    keyboard.inputLine("Frecuencia en Mhz...");
    line = keyboard.typedLine();
    return screen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::size_t block = 1 + data[0] % 64;
    const std::size_t chunk = 1 + data[1] % 64;
    const std::size_t kept = 1 + data[2] % 64;
    const std::string_view text(reinterpret_cast<const char*>(data) + 3, size - 3);
    std::vector<std::string> chunks;
    for (std::size_t at = 0; at < text.size(); at += chunk)
        chunks.emplace_back(text.substr(at, chunk));
    test::ScriptedInput in(chunks);
    const std::vector<std::string> whole = model(text);
    std::size_t count = 0;
    LineReader reader(in, block, kept);
    while (auto entry = reader.next()) {
        FUZZ_CHECK(count < whole.size());
        const std::string& line = whole[count++];
        FUZZ_CHECK(*entry == line.substr(0, kept));
        const std::string_view keys = reader.typed(*entry);
        FUZZ_CHECK(keys.size() <= 2 * Keyboard::maxLineBytes + 1);
        StringValue fromKeys, fromLine;
        const TextScreen a = typedScreen(keys, fromKeys);
        const TextScreen b = typedScreen(line, fromLine);
        FUZZ_CHECK(fromKeys == fromLine);
        FUZZ_CHECK(a.storage() == b.storage());
    }
    FUZZ_CHECK(reader.readError() == 0);
    FUZZ_CHECK(!reader.mayWait());
    FUZZ_CHECK(count == whole.size());
    return 0;
}
