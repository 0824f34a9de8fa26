// Keyboard and line input: key polling, the line editor with its echo, and the field rule
// that splits the typed line.
#pragma once

#include "console/numeric_types.h"
#include "console/text_screen.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace antena {

// One key press: a character code, or 0 for an extended key whose PC code is keyCode.
struct Key {
    std::uint8_t character = 0;
    std::uint8_t keyCode = 0;
    friend bool operator==(const Key&, const Key&) = default;
};

// The platform's keyboard queue: keys in typing order, none ever dropped.
class KeySource {
  public:
    virtual ~KeySource() = default;
    virtual std::optional<Key> pollKey() = 0; // never waits
    virtual Key waitKey() = 0;                // blocks until a key is there
};

// The text of one key: its character code as one byte, or for an extended key the two
// bytes 0 and its key code.
StringValue keyText(Key key);

// Reads keys from the source and lines through the screen. Whenever it is about to wait for
// a key with none waiting, it first brings the display up to date.
class Keyboard {
  public:
    static constexpr std::size_t maxLineBytes = 255;

    Keyboard(KeySource& keys, TextScreen& screen, Display* display = nullptr)
        : keys_(keys), screen_(screen), display_(display) {}

    // The next key's text, or the empty text when none is waiting; never waits.
    StringValue pollKey();
    // The next key's text; blocks (using no processor time) until a key is there.
    StringValue waitKey();

    // Writes the prompt and "? " at the cursor, runs the line editor until Enter, then ends
    // the line. The cursor is shown while typing (if it was hidden) and hidden again after.
    // The typed line replaces the previous one, and reading fields starts at its beginning.
    void inputLine(std::string_view prompt, bool omitQuestionMark = false,
                   bool omitLineEnd = false);

    // The line the editor would take from these bytes typed as keys, up to the first Enter,
    // with nothing written on the screen (for entries whose screen nobody sees); reading
    // fields starts at its beginning.
    void takeTypedLine(std::string_view bytes);

    // The next field of the typed line: blanks skipped, then a quoted text or the bytes up to
    // the next comma (trailing blanks kept); a comma after the field is stepped over.
    StringValue nextField();

    const StringValue& typedLine() const { return line_; }
    std::size_t readPosition() const { return position_; }

  private:
    Key nextKey();
    void editLine();

    KeySource& keys_;
    TextScreen& screen_;
    Display* display_;
    StringValue line_;
    std::size_t position_ = 0;
};

// The line editor's rule without keys or a screen: the line it leaves of these bytes typed as
// keys, up to the first Enter (into `line`, whose room is used again).
void editTypedLine(std::string_view bytes, StringValue& line);

// The field rule on a typed line: from `position`, blanks skipped, then a quoted text or the
// bytes up to the next comma (trailing blanks kept); `position` moves past the field and a
// comma after it.
StringValue nextFieldOf(const StringValue& line, std::size_t& position);

// Bytes typed as keys (as print mode types an entry) under the line editor's rule, a piece at a
// time and in constant room however many come: the line they leave, and the longest it was on
// the way.
class TypedKeys {
  public:
    // Types the bytes up to the first Enter; false once Enter has come (nothing after it is
    // taken).
    bool type(std::string_view bytes);
    const StringValue& line() const { return line_; }
    // A few keys that leave the editor as every key typed so far did, with its echo, wherever
    // the longest line fits on the screen: the line itself when it never was longer; otherwise
    // as many blanks as the longest line, Esc (which erases them all), then the line.
    StringValue equivalent() const;

  private:
    StringValue line_;
    std::size_t longest_ = 0;
    bool ended_ = false;
};

} // namespace antena
