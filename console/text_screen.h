// The 25 x 80 text screen: cell storage, current attribute, cursor, and the rules for what
// each written byte does (control codes, line ends, scrolling, the fit rule of an item).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace antena {

// Bits 0-3 foreground, bits 4-6 background, bit 7 blink.
using TextAttribute = std::uint8_t;

struct ScreenCell {
    std::uint8_t character = ' ';
    TextAttribute attribute = 7;
    friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

// Where the bell code sends its beep.
class Beeper {
  public:
    virtual ~Beeper() = default;
    virtual void beep() = 0;
};

class TextScreen {
  public:
    static constexpr int rows = 25;
    static constexpr int columns = 80;
    static constexpr int scrollRows = 24; // rows 1-24 scroll; row 25 never does
    static constexpr std::size_t storageBytes = 2 * rows * columns;
    static constexpr TextAttribute initialAttribute = 7;

    // At start every cell is a blank in attribute 7, the cursor hidden at row 1, column 1.
    // The bell code beeps on `bell` (nothing without one), which must outlive the screen.
    explicit TextScreen(Beeper* bell = nullptr) : cells_(blankStorage), bell_(bell) {}

    // Raise error 5 on an argument out of range; an omitted argument keeps its part.
    void setColors(std::optional<int> foreground, std::optional<int> background = std::nullopt);
    void moveCursor(std::optional<int> row, std::optional<int> column);

    void writeText(std::string_view bytes);
    void writeItem(std::string_view bytes); // the fit rule, then writeText
    void endLine();
    void clearScreen();
    void setCursorVisible(bool visible) { cursorVisible_ = visible; }
    // Copies bytes into the cell storage as they are; bytes beyond byte 3,999 are dropped.
    void storeBytes(std::size_t offset, std::span<const std::uint8_t> bytes);

    int cursorRow() const { return row_; }
    int cursorColumn() const { return column_; }
    bool cursorVisible() const { return cursorVisible_; }
    TextAttribute attribute() const { return attribute_; }

    // Row and column from 1.
    ScreenCell cell(int row, int column) const {
        std::size_t i = index(row, column);
        return {cells_[i], cells_[i + 1]};
    }
    const std::array<std::uint8_t, storageBytes>& storage() const { return cells_; }

  private:
    static std::size_t index(int row, int column) {
        return 2 * static_cast<std::size_t>((row - 1) * columns + (column - 1));
    }
    // Blanks in the initial attribute, built by the compiler: a fresh screen is one copy.
    static const std::array<std::uint8_t, storageBytes> blankStorage;
    void putCharacter(std::uint8_t character);
    void lineEnd();
    void scroll();

    std::array<std::uint8_t, storageBytes> cells_{};
    TextAttribute attribute_ = initialAttribute;
    int row_ = 1;
    int column_ = 1;
    bool cursorVisible_ = false;
    Beeper* bell_ = nullptr;
};

// What brings the real console up to date with the screen; called whenever the program is
// about to wait (for a key, the note queue, the end of the sound, a launched program).
class Display {
  public:
    virtual ~Display() = default;
    virtual void present(const TextScreen& screen) = 0;
};

} // namespace antena
