// Console input records to PC key presses. The console delivers each key with its virtual
// key, its scan code, its UTF-16 character and the modifier state; this turns them into the
// same key texts the terminal edition gives: characters in code page 437, extended keys as
// 0 and their PC code (with the Shift, Ctrl and Alt forms of the PC keyboard), Alt with a
// letter or digit as its PC Alt code. Key releases, modifier keys alone and characters that
// code page 437 lacks give no key.
#pragma once

#include "console/keyboard.h"

#include <cstdint>
#include <deque>

namespace antena {

// The fields of a KEY_EVENT_RECORD that matter here.
struct KeyRecord {
    bool keyDown = true;
    std::uint16_t repeatCount = 1;
    std::uint16_t virtualKey = 0;
    std::uint16_t scanCode = 0;
    char16_t character = 0;
    std::uint32_t controlKeys = 0; // dwControlKeyState
};

class KeyRecordDecoder {
  public:
    // Appends the keys of one record, as many as its repeat count says.
    void feed(const KeyRecord& record, std::deque<Key>& keys);

  private:
    char16_t highSurrogate_ = 0; // the first half of a character beyond the BMP
};

} // namespace antena
