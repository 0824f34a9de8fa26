/*
 * Feeds console key records to KeyRecordDecoder and compares the keys that come out with PC
 * keyboard codes. Each decode call makes its own decoder and passes it the records in order, so a
 * test can cover input that spans several records, such as Alt with keypad digits or a character
 * in two halves. Most single keys are rows of one table.
 */
#include "windows/key_records.h"

#include <gtest/gtest.h>

#include <vector>
#include <windows.h>

namespace antena {
namespace {

// Leaves keyDown and repeatCount at KeyRecord's defaults, which the tests rely on to mean one
// press; a release or a repeat is set by the caller.
KeyRecord press(std::uint16_t virtualKey, char16_t character, std::uint32_t controlKeys = 0) {
    KeyRecord r;
    r.virtualKey = virtualKey;
    r.character = character;
    r.controlKeys = controlKeys;
    return r;
}

// A new decoder for each call keeps state left by one case, such as half a character, from
// reaching the next.
std::vector<Key> decode(std::initializer_list<KeyRecord> records) {
    KeyRecordDecoder decoder;
    std::deque<Key> keys;
    for (const KeyRecord& r : records) decoder.feed(r, keys);
    return {keys.begin(), keys.end()};
}

// A key is a pair: the character and 0, or 0 and a second code for keys without a character, as in
// {0, 72} for the up arrow. An empty list means that the record must give no key.
struct KeyCase {
    const char* name;
    KeyRecord record;
    std::vector<Key> keys; // the PC keyboard's codes for the key
};

TEST(KeyRecords, GiveThePcKeyTexts) {
    // Windows reports AltGr as right Alt together with left Ctrl, so this pair must yield the
    // typed character and not an Alt or Ctrl code.
    constexpr std::uint32_t shift = SHIFT_PRESSED, ctrl = LEFT_CTRL_PRESSED, alt = LEFT_ALT_PRESSED,
                            altGr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;
    KeyRecord release = press('S', u's');
    release.keyDown = false;
    const KeyCase cases[] = {
        {"letter", press('S', u's'), {{'s', 0}}},
        {"capital", press('T', u'T', shift), {{'T', 0}}},
        {"digit and point", press(VK_OEM_PERIOD, u'.'), {{'.', 0}}},
        {"enter", press(VK_RETURN, u'\r'), {{13, 0}}},
        {"backspace", press(VK_BACK, u'\b'), {{8, 0}}},
        {"escape", press(VK_ESCAPE, 0x1B), {{27, 0}}},
        {"ctrl letter", press('A', 0x01, ctrl), {{1, 0}}},
        {"up", press(VK_UP, 0, ENHANCED_KEY), {{0, 72}}},
        {"down", press(VK_DOWN, 0, ENHANCED_KEY), {{0, 80}}},
        {"left", press(VK_LEFT, 0, ENHANCED_KEY), {{0, 75}}},
        {"right", press(VK_RIGHT, 0, ENHANCED_KEY), {{0, 77}}},
        {"keypad 8 without num lock", press(VK_UP, 0), {{0, 72}}},
        {"home", press(VK_HOME, 0, ENHANCED_KEY), {{0, 71}}},
        {"page down", press(VK_NEXT, 0, ENHANCED_KEY), {{0, 81}}},
        {"delete", press(VK_DELETE, 0, ENHANCED_KEY), {{0, 83}}},
        {"ctrl left", press(VK_LEFT, 0, ENHANCED_KEY | ctrl), {{0, 115}}},
        {"alt up", press(VK_UP, 0, ENHANCED_KEY | alt), {{0, 152}}},
        {"shift up has no code of its own", press(VK_UP, 0, ENHANCED_KEY | shift), {{0, 72}}},
        {"F1", press(VK_F1, 0), {{0, 59}}},
        {"F10", press(VK_F10, 0), {{0, 68}}},
        {"F11", press(VK_F11, 0), {{0, 133}}},
        {"F12", press(VK_F12, 0), {{0, 134}}},
        {"shift F1", press(VK_F1, 0, shift), {{0, 84}}},
        {"ctrl F1", press(VK_F1, 0, ctrl), {{0, 94}}},
        {"alt F1", press(VK_F1, 0, alt), {{0, 104}}},
        {"ctrl F12", press(VK_F12, 0, ctrl), {{0, 138}}},
        {"alt A", press('A', u'a', alt), {{0, 30}}},
        {"alt Z", press('Z', u'z', alt), {{0, 44}}},
        {"alt 1", press('1', u'1', alt), {{0, 120}}},
        {"alt 0", press('0', u'0', alt), {{0, 129}}},
        {"shift tab", press(VK_TAB, u'\t', shift), {{0, 15}}},
        {"tab", press(VK_TAB, u'\t'), {{9, 0}}},
        {"n with tilde", press(VK_OEM_3, u'\u00F1'), {{164, 0}}},
        {"AltGr character", press('Q', u'@', altGr), {{'@', 0}}},
        {"not in code page 437", press('E', u'\u20AC', altGr), {}},
        {"release", release, {}},
        {"shift alone", press(VK_SHIFT, 0, shift), {}},
        {"caps lock", press(VK_CAPITAL, 0), {}},
    };
    for (const KeyCase& c : cases) EXPECT_EQ(decode({c.record}), c.keys) << c.name;
}

TEST(KeyRecords, RepeatCountGivesEveryPress) {
    KeyRecord r = press('X', u'x');
    r.repeatCount = 3;
    EXPECT_EQ(decode({r}), (std::vector<Key>{{'x', 0}, {'x', 0}, {'x', 0}}));
}

TEST(KeyRecords, AltAndKeypadDigitsGiveTheirCharacterOnAltsRelease) {
    // The digit gives nothing by itself. The finished character arrives in the record of Alt
    // (VK_MENU) going up, the one release that yields a key; U+00E9 is byte 130 in code page 437.
    KeyRecord digit = press(VK_NUMPAD1, 0, LEFT_ALT_PRESSED);
    KeyRecord altUp = press(VK_MENU, u'\u00E9');
    altUp.keyDown = false;
    EXPECT_EQ(decode({digit, altUp}), (std::vector<Key>{{130, 0}}));
}

TEST(KeyRecords, ACharacterBeyondTheBmpGivesNothingAndLeavesTheNextKeyAlone) {
    // D83D and DE00 are the two surrogate halves of U+1F600, sent as separate records. Neither may
    // produce a key, and no half may be kept and joined to the "s" that follows.
    EXPECT_EQ(decode({press(0, 0xD83D), press(0, 0xDE00), press('S', u's')}),
              (std::vector<Key>{{'s', 0}}));
}

} // namespace
} // namespace antena
