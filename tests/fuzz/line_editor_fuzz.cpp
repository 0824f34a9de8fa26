// Keys into the line editor after the program's prompt, then the field rule over the typed
// line. The line holds only printable bytes, at most 255; the screen shows exactly the typed
// line after the prompt and blanks after it; the fields are pieces of the line, in order.
#include "console/keyboard.h"
#include "console/text_screen.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

using namespace antena;

namespace {

// Two bytes a key: character and key code. The editor always gets its Enter at the end.
class FuzzKeys : public KeySource {
  public:
    FuzzKeys(const std::uint8_t* data, std::size_t size) {
        for (std::size_t i = 0; i + 1 < size; i += 2) keys_.push_back({data[i], data[i + 1]});
    }
    // Only the characters, as bytes typed (every key code 0).
    explicit FuzzKeys(std::string_view bytes) {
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

constexpr int promptRow = 19, promptColumn = 50, typingColumn = 72;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzKeys keys(data, size);
    TextScreen screen;
    Keyboard keyboard(keys, screen);
    screen.moveCursor(promptRow, promptColumn);
    keyboard.inputLine("Frecuencia en Mhz...");

    const StringValue& line = keyboard.typedLine();
    FUZZ_CHECK(line.size() <= Keyboard::maxLineBytes);
    for (char c : line) FUZZ_CHECK(c >= 32 && c <= 126);
    FUZZ_CHECK(!screen.cursorVisible());

    // The typed line stands from column 72 of row 19 on, wrapping; blanks follow it.
    auto cellAt = [&](std::size_t k) {
        std::size_t index =
            static_cast<std::size_t>((promptRow - 1) * TextScreen::columns + (typingColumn - 1)) +
            k;
        return screen.cell(static_cast<int>(index / TextScreen::columns) + 1,
                           static_cast<int>(index % TextScreen::columns) + 1);
    };
    for (std::size_t k = 0; k < line.size(); ++k)
        FUZZ_CHECK(cellAt(k).character == static_cast<std::uint8_t>(line[k]));
    for (std::size_t k = line.size(); k < Keyboard::maxLineBytes; ++k)
        FUZZ_CHECK(cellAt(k).character == ' ');

    // Fields: each one is found in the line at or after the read position it started from.
    std::size_t position = keyboard.readPosition();
    for (int calls = 0; calls < 300; ++calls) {
        StringValue field = keyboard.nextField();
        std::size_t now = keyboard.readPosition();
        FUZZ_CHECK(now >= position && now <= line.size());
        if (!field.empty()) FUZZ_CHECK(line.find(field, position) != StringValue::npos);
        if (now == position) {
            FUZZ_CHECK(field.empty());
            break;
        }
        position = now;
    }

    // The same characters as typed bytes: taken without the screen, they make the line the
    // editor makes of them, and the screen is not touched.
    std::string bytes;
    for (std::size_t i = 0; i + 1 < size; i += 2) bytes += static_cast<char>(data[i]);
    FuzzKeys typedBytes(bytes);
    TextScreen typedScreen;
    Keyboard editor(typedBytes, typedScreen);
    editor.inputLine("");
    TextScreen untouched;
    Keyboard taker(keys, untouched);
    taker.takeTypedLine(bytes);
    FUZZ_CHECK(taker.typedLine() == editor.typedLine());
    FUZZ_CHECK(untouched.storage() == TextScreen().storage());
    return 0;
}
