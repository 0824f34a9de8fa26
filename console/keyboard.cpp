#include "console/keyboard.h"

#include "console/run_errors.h"

#include <algorithm>
#include <new>

namespace antena {

namespace {

constexpr std::uint8_t backspace = 8;
constexpr std::uint8_t escape = 27;
constexpr std::uint8_t enter = 13;
constexpr std::uint8_t leftArrow = 75;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// The editor's rule for one key, apart from its echo; false for Enter. Printable bytes are
// added while there is room, BS and Left erase the last one, Esc all of them; other keys do
// nothing. `echo` is told what to show: the byte added, or an erasure.
template <class Echo> bool applyKey(StringValue& line, Key key, Echo echo) {
    const std::uint8_t c = key.character;
    if (c == enter) return false;
    if (c >= 32 && c <= 126) {
        if (line.size() < Keyboard::maxLineBytes) {
            line.push_back(static_cast<char>(c));
            echo(&line.back());
        }
    } else if (c == backspace || (c == 0 && key.keyCode == leftArrow)) {
        if (!line.empty()) {
            line.pop_back();
            echo(nullptr);
        }
    } else if (c == escape) {
        while (!line.empty()) {
            line.pop_back();
            echo(nullptr);
        }
    }
    return true;
}

void skipBlanks(const StringValue& line, std::size_t& position) {
    while (position < line.size() && isBlank(line[position])) ++position;
}

Key byteKey(char c) {
    return Key{static_cast<std::uint8_t>(c), 0};
}

} // namespace

StringValue keyText(Key key) {
    try {
        if (key.character != 0) return StringValue(1, static_cast<char>(key.character));
        return StringValue{'\0', static_cast<char>(key.keyCode)};
    } catch (const std::bad_alloc&) {
        raiseRunError(errOutOfStringSpace);
    }
}

StringValue Keyboard::pollKey() {
    if (auto key = keys_.pollKey()) return keyText(*key);
    // Nothing typed: the caller is about to wait, so the user must see the screen now.
    if (display_) display_->present(screen_);
    return {};
}

StringValue Keyboard::waitKey() {
    return keyText(nextKey());
}

Key Keyboard::nextKey() {
    // Keys typed ahead are taken at once; the display is brought up to date only when the
    // program really has to wait.
    if (auto key = keys_.pollKey()) return *key;
    if (display_) display_->present(screen_);
    return keys_.waitKey();
}

void Keyboard::inputLine(std::string_view prompt, bool omitQuestionMark, bool omitLineEnd) {
    screen_.writeText(prompt);
    if (!omitQuestionMark) screen_.writeText("? ");
    editLine();
    if (!omitLineEnd) screen_.endLine();
}

void Keyboard::editLine() {
    line_.clear();
    position_ = 0;
    const bool wasHidden = !screen_.cursorVisible();
    if (wasHidden) screen_.setCursorVisible(true);
    auto echo = [&](const char* added) {
        if (added) {
            screen_.writeText(std::string_view(added, 1));
        } else {
            // Left, a blank, left again: the cursor ends on the erased cell.
            screen_.writeText("\x1d \x1d");
        }
    };
    while (applyKey(line_, nextKey(), echo)) {
    }
    if (wasHidden) screen_.setCursorVisible(false);
}

void editTypedLine(std::string_view bytes, StringValue& line) {
    line.clear();
    for (char c : bytes)
        if (!applyKey(line, byteKey(c), [](const char*) {})) break;
}

void Keyboard::takeTypedLine(std::string_view bytes) {
    editTypedLine(bytes, line_);
    position_ = 0;
}

StringValue nextFieldOf(const StringValue& line, std::size_t& position) {
    try {
        skipBlanks(line, position);
        if (position >= line.size()) return {};
        StringValue field;
        if (line[position] == '"') {
            std::size_t start = position + 1;
            std::size_t close = line.find('"', start);
            std::size_t end = close == StringValue::npos ? line.size() : close;
            field = line.substr(start, end - start);
            position = close == StringValue::npos ? line.size() : close + 1;
            skipBlanks(line, position);
        } else {
            std::size_t comma = line.find(',', position);
            std::size_t end = comma == StringValue::npos ? line.size() : comma;
            field = line.substr(position, end - position);
            position = end;
        }
        if (position < line.size() && line[position] == ',') ++position;
        return field;
    } catch (const std::bad_alloc&) {
        raiseRunError(errOutOfStringSpace);
    }
}

StringValue Keyboard::nextField() {
    return nextFieldOf(line_, position_);
}

bool TypedKeys::type(std::string_view bytes) {
    for (char c : bytes) {
        if (ended_) break;
        ended_ = !applyKey(line_, byteKey(c), [](const char*) {});
        longest_ = std::max(longest_, line_.size());
    }
    return !ended_;
}

StringValue TypedKeys::equivalent() const {
    if (longest_ == line_.size()) return line_;
    // Each blank's echo is erased again by Esc, as the longer line's characters were.
    StringValue keys(longest_, ' ');
    keys += static_cast<char>(escape);
    keys += line_;
    return keys;
}

} // namespace antena
