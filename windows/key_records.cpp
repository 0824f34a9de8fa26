/*
 * Turns one console key record at a time into zero or more PC keys at the end of a queue. A chain
 * of tests picks the meaning, and the first match wins: extended keys, Alt codes and back tab come
 * before plain characters. A key is either a character byte followed by 0, or 0 followed by a
 * code. Helpers answer with an empty optional when a key is not theirs, which lets the chain go
 * on.
 */
#include "windows/key_records.h"

#include "portable/cp437.h"
#include "portable/pc_key_codes.h"

#include <array>
#include <optional>
#include <windows.h>

namespace antena {
namespace {

using namespace pc_keys;

std::optional<ExtendedKey> extendedKey(std::uint16_t virtualKey) {
    switch (virtualKey) {
    case VK_UP: return up;
    case VK_DOWN: return down;
    case VK_RIGHT: return right;
    case VK_LEFT: return left;
    case VK_HOME: return home;
    case VK_END: return end;
    case VK_PRIOR: return pageUp;
    case VK_NEXT: return pageDown;
    case VK_INSERT: return insert;
    case VK_DELETE: return del;
    default:
        // The function keys have consecutive virtual keys, so VK_F3 gives VK_F3 - VK_F1 + 1 = 3.
        if (virtualKey >= VK_F1 && virtualKey <= VK_F12) return functionKey(virtualKey - VK_F1 + 1);
        return std::nullopt;
    }
}

Modifiers modifiersOf(std::uint32_t state) {
    Modifiers m;
    m.shift = state & SHIFT_PRESSED;
    m.ctrl = state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED);
    m.alt = state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED);
    return m;
}

// The PC Alt code of a letter, digit, '-' or '=' key, by its virtual key.
std::optional<std::uint8_t> altCode(std::uint16_t virtualKey) {
    static constexpr std::array<std::uint8_t, 26> letters = {
        30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A-M
        49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44}; // N-Z
    // Virtual keys of letters equal their ASCII capitals, so 'C' takes entry 2, which is 46.
    if (virtualKey >= 'A' && virtualKey <= 'Z') return letters[virtualKey - 'A'];
    // '1' gives 120 and '9' gives 128; '0', '-' and '=' carry on with 129 to 131, in the order of
    // the keyboard row.
    if (virtualKey >= '1' && virtualKey <= '9')
        return static_cast<std::uint8_t>(120 + (virtualKey - '1'));
    if (virtualKey == '0') return 129;
    if (virtualKey == VK_OEM_MINUS) return 130;
    if (virtualKey == VK_OEM_PLUS) return 131;
    return std::nullopt;
}

std::optional<std::uint8_t> cp437Byte(char32_t c) {
    // ASCII passes unchanged, control characters included, so Enter stays 13. Anything else needs
    // a place in the code page or yields nothing.
    if (c < 0x80) return static_cast<std::uint8_t>(c);
    return unicodeToCp437(c);
}

} // namespace

void KeyRecordDecoder::feed(const KeyRecord& r, std::deque<Key>& keys) {
    std::optional<Key> key;
    const Modifiers m = modifiersOf(r.controlKeys);
    // AltGr arrives as Right Alt with Left Ctrl and gives the layout's character.
    const bool altGr = (r.controlKeys & RIGHT_ALT_PRESSED) && (r.controlKeys & LEFT_CTRL_PRESSED);
    if (!r.keyDown) {
        // A character typed as Alt and digits on the numeric pad comes with Alt's release.
        if (r.virtualKey == VK_MENU && r.character != 0)
            if (auto b = cp437Byte(r.character)) key = Key{*b, 0};
    } else if (auto ext = extendedKey(r.virtualKey)) {
        key = Key{0, codeFor(*ext, m)};
    } else if (m.alt && !altGr && !m.ctrl && altCode(r.virtualKey)) {
        // This has to come before the character test, because the record of Alt+A carries the
        // letter as well and would be taken for plain typing. AltGr, and Ctrl together with Alt,
        // go on to the tests below.
        key = Key{0, *altCode(r.virtualKey)};
    } else if (r.virtualKey == VK_TAB && m.shift && !m.ctrl && !m.alt) {
        key = Key{0, 15}; // back tab
    } else if (r.character >= 0xD800 && r.character <= 0xDBFF) {
        // Half a character gives no key; the early return keeps the stored half from being cleared
        // at the end.
        highSurrogate_ = r.character;
        return;
    } else if (r.character >= 0xDC00 && r.character <= 0xDFFF) {
        // Nothing beyond the BMP is in code page 437.
        highSurrogate_ = 0;
        return;
    } else if (r.character != 0) {
        if (auto b = cp437Byte(r.character)) key = Key{*b, 0};
    }
    highSurrogate_ = 0;
    if (!key) return;
    // A held key with a repeat count of 3 is queued three times. A count of 0 still gives one key,
    // and so does a release.
    const int count = r.keyDown && r.repeatCount > 1 ? r.repeatCount : 1;
    for (int i = 0; i < count; ++i) keys.push_back(*key);
}

} // namespace antena
