/*
 * Runs terminal byte streams through KeyDecoder and compares the keys that come out, from plain
 * characters and Alt prefixes to function keys, UTF-8 and terminal reports that must give no key.
 * Bytes go in through feed, next hands out finished keys until it returns nothing, and expire
 * stands for the Esc timeout by settling whatever is still held. One table drives two tests, one
 * feeding each part whole and one feeding it byte by byte, so a result must not depend on where a
 * read ends. The other tests call the decoder directly to see its state between calls.
 */
#include "portable/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace antena {
namespace {

// Builds the expected key for a character: the code goes in the first field and the key code stays
// 0. The cast is explicit because braces reject narrowing an int that is not a constant.
Key ch(int c) {
    return {static_cast<std::uint8_t>(c), 0};
}
// Builds the expected key for a press without a character, so the first field is 0 and the code
// goes in the second. ext(0) has both fields 0 and is what a valid character missing from code
// page 437 must give.
Key ext(int code) {
    return {0, static_cast<std::uint8_t>(code)};
}

// Input arrives as parts with the Esc timeout expiring after each part.
struct Row {
    const char* name;
    // Where the parts are split changes the meaning. ESC and ESC [ A in one part are Alt with the
    // up arrow, 152, but as two parts they are Esc, 27, and then the plain arrow, 72.
    std::vector<std::string> parts;
    // Keys from all the parts in order; an empty list means that the input must be swallowed
    // without a trace.
    std::vector<Key> keys;
};

// Some literals are split after a hex escape because the escape takes in every hex digit that
// follows: without the split, the a or 1 after \x1b would become part of the same escape. In the
// xterm forms the modifier parameter is one more than a sum of bits: 1 for Shift, 2 for Alt, 4 for
// Ctrl and 8 for Meta. So 5 is Ctrl, and 7 is 1 + 2 + 4, Ctrl with Alt, for which the Ctrl key
// code 116 is expected.
const std::vector<Row> rows = {
    // Plain keys.
    {"printable", {"aZ~ 7"}, {ch('a'), ch('Z'), ch('~'), ch(' '), ch('7')}},
    {"enter is CR", {"\r"}, {ch(13)}},
    {"line feed is Enter", {"\n"}, {ch(13)}},
    {"DEL is backspace", {"\x7f"}, {ch(8)}},
    {"Ctrl-H is backspace", {"\x08"}, {ch(8)}},
    {"tab", {"\t"}, {ch(9)}},
    {"Ctrl-C as a byte", {"\x03"}, {ch(3)}},
    {"Ctrl-A and Ctrl-Z", {"\x01\x1a"}, {ch(1), ch(26)}},
    {"Ctrl-@", {std::string(1, '\0')}, {ext(3)}},
    // Esc and its timeout.
    {"lone Esc after the timeout", {"\x1b"}, {ch(27)}},
    {"Esc, timeout, then a letter", {"\x1b", "a"}, {ch(27), ch('a')}},
    {"two Escs in one read", {"\x1b\x1b"}, {ch(27), ch(27)}},
    {"three Escs", {"\x1b\x1b\x1b"}, {ch(27), ch(27), ch(27)}},
    {"Esc timeouts one by one", {"\x1b", "\x1b"}, {ch(27), ch(27)}},
    {"Esc then an arrow", {"\x1b\x1b[A"}, {ext(152)}},
    {"Esc, timeout, arrow", {"\x1b", "\x1b[A"}, {ch(27), ext(72)}},
    // Alt as an ESC prefix.
    {"Alt-q Alt-p", {"\x1bq\x1bp"}, {ext(16), ext(25)}},
    {"Alt-A Alt-L",
     {"\x1b"
      "a\x1bL"},
     {ext(30), ext(38)}},
    {"Alt-Z Alt-M", {"\x1bz\x1bm"}, {ext(44), ext(50)}},
    {"Alt-1 Alt-9 Alt-0",
     {"\x1b"
      "1\x1b"
      "9\x1b"
      "0"},
     {ext(120), ext(128), ext(129)}},
    {"Alt-minus Alt-equals", {"\x1b-\x1b="}, {ext(130), ext(131)}},
    {"Alt with punctuation drops the Esc", {"\x1b."}, {ch('.')}},
    {"Alt-Backspace drops the Esc", {"\x1b\x7f"}, {ch(8)}},
    {"Alt-[ after the timeout", {"\x1b["}, {ch('[')}},
    {"Alt-Shift-O after the timeout", {"\x1bO"}, {ext(24)}},
    {"Esc before Alt-x", {"\x1b\x1bx"}, {ch(27), ext(45)}},
    // Cursor and editing keys, CSI and SS3 forms.
    {"arrows CSI", {"\x1b[A\x1b[B\x1b[D\x1b[C"}, {ext(72), ext(80), ext(75), ext(77)}},
    {"arrows SS3", {"\x1bOA\x1bOB\x1bOD\x1bOC"}, {ext(72), ext(80), ext(75), ext(77)}},
    {"home end xterm", {"\x1b[H\x1b[F\x1bOH\x1bOF"}, {ext(71), ext(79), ext(71), ext(79)}},
    {"home end tilde", {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~"}, {ext(71), ext(79), ext(71), ext(79)}},
    {"ins del pgup pgdn", {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}, {ext(82), ext(83), ext(73), ext(81)}},
    {"shift-tab", {"\x1b[Z"}, {ext(15)}},
    {"ctrl arrows",
     {"\x1b[1;5A\x1b[1;5B\x1b[1;5D\x1b[1;5C"},
     {ext(141), ext(145), ext(115), ext(116)}},
    {"alt arrows",
     {"\x1b[1;3A\x1b[1;3B\x1b[1;3D\x1b[1;3C"},
     {ext(152), ext(160), ext(155), ext(157)}},
    {"ctrl home end", {"\x1b[1;5H\x1b[1;5F"}, {ext(119), ext(117)}},
    {"alt home end", {"\x1b[1;3H\x1b[1;3F"}, {ext(151), ext(159)}},
    {"ctrl pgup pgdn", {"\x1b[5;5~\x1b[6;5~"}, {ext(132), ext(118)}},
    {"alt pgup pgdn", {"\x1b[5;3~\x1b[6;3~"}, {ext(153), ext(161)}},
    {"alt ins del", {"\x1b[2;3~\x1b[3;3~"}, {ext(162), ext(163)}},
    {"ctrl ins del", {"\x1b[2;5~\x1b[3;5~"}, {ext(146), ext(147)}},
    {"shift arrow is the arrow", {"\x1b[1;2A"}, {ext(72)}},
    {"meta counts as alt", {"\x1b[1;9D"}, {ext(155)}},
    {"ctrl-alt arrow prefers ctrl", {"\x1b[1;7C"}, {ext(116)}},
    {"old SS3 modifier", {"\x1bO5C"}, {ext(116)}},
    {"rxvt ctrl arrows", {"\x1bOa\x1bOb\x1bOd\x1bOc"}, {ext(141), ext(145), ext(115), ext(116)}},
    {"rxvt shift arrows", {"\x1b[a\x1b[d"}, {ext(72), ext(75)}},
    {"rxvt alt arrow (ESC prefix)", {"\x1b\x1b[D"}, {ext(155)}},
    {"rxvt ctrl home", {"\x1b[7^"}, {ext(119)}},
    {"rxvt shift ins is ins", {"\x1b[2$"}, {ext(82)}},
    // Function keys.
    {"F1-F4 SS3", {"\x1bOP\x1bOQ\x1bOR\x1bOS"}, {ext(59), ext(60), ext(61), ext(62)}},
    {"F1-F5 vt220",
     {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~"},
     {ext(59), ext(60), ext(61), ext(62), ext(63)}},
    {"F6-F10",
     {"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"},
     {ext(64), ext(65), ext(66), ext(67), ext(68)}},
    {"F11 F12", {"\x1b[23~\x1b[24~"}, {ext(133), ext(134)}},
    {"Linux console F1-F5",
     {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"},
     {ext(59), ext(60), ext(61), ext(62), ext(63)}},
    {"shift F1 F10 xterm", {"\x1b[1;2P\x1b[21;2~"}, {ext(84), ext(93)}},
    {"ctrl F1 F10 xterm", {"\x1b[1;5P\x1b[21;5~"}, {ext(94), ext(103)}},
    {"alt F1 F10 xterm", {"\x1b[1;3P\x1b[21;3~"}, {ext(104), ext(113)}},
    {"modified F11", {"\x1b[23;2~\x1b[23;5~\x1b[23;3~"}, {ext(135), ext(137), ext(139)}},
    {"modified F12", {"\x1b[24;2~\x1b[24;5~\x1b[24;3~"}, {ext(136), ext(138), ext(140)}},
    {"kitty F1 CSI form", {"\x1b[P"}, {ext(59)}},
    {"old SS3 shift F1", {"\x1bO2P"}, {ext(84)}},
    {"rxvt shift F11 F12", {"\x1b[23$\x1b[24$"}, {ext(135), ext(136)}},
    {"rxvt ctrl F1", {"\x1b[11^"}, {ext(94)}},
    {"rxvt shift F3 F10", {"\x1b[25~\x1b[34~"}, {ext(86), ext(93)}},
    {"alt F1 Linux console", {"\x1b\x1b[[A"}, {ext(104)}},
    {"keypad application mode", {"\x1bOM\x1bOp\x1bOy\x1bOk"}, {ch(13), ch('0'), ch('9'), ch('+')}},
    // UTF-8.
    {"n with tilde", {"\xc3\xb1"}, {ch(164)}},
    {"box drawing and e acute", {"\xe2\x95\x90\xc3\xa9"}, {ch(205), ch(130)}},
    // A character code page 437 lacks is still one key press.
    {"euro sign is one key",
     {"a\xe2\x82\xac"
      "b"},
     {ch('a'), ext(0), ch('b')}},
    {"four-byte character is one key", {"\xf0\x9f\x98\x80x"}, {ext(0), ch('x')}},
    {"two unmapped characters are two keys", {"\xe2\x82\xac\xc5\x93"}, {ext(0), ext(0)}},
    {"stray continuation swallowed", {"\x80\xbfz"}, {ch('z')}},
    {"overlong form swallowed", {"\xc0\xaf\xe0\x80\xaf!"}, {ch('!')}},
    {"surrogate swallowed", {"\xed\xa0\x80q"}, {ch('q')}},
    {"cut character then a key", {"\xc3q"}, {ch('q')}},
    {"cut character at the timeout", {"\xe2\x95"}, {}},
    {"Alt with a UTF-8 character drops the Esc", {"\x1b\xc3\xb1"}, {ch(164)}},
    // Unknown and broken sequences.
    {"unknown CSI", {"\x1b[99~a"}, {ch('a')}},
    {"private CSI", {"\x1b[?1;2cX"}, {ch('X')}},
    {"intermediate CSI", {"\x1b[1 qY"}, {ch('Y')}},
    {"keypad 5", {"\x1b[E\x1b[Gk"}, {ch('k')}},
    {"focus report", {"\x1b[I\x1b[O"}, {}},
    {"overlong parameters", {"\x1b[" + std::string(40, '1') + "~b"}, {ch('b')}},
    {"cut CSI at the timeout", {"\x1b[1;5", "c"}, {ch('c')}},
    {"CSI cut by a control", {"\x1b[1\x03"}, {ch(3)}},
    {"CSI cut by Esc", {"\x1b[1\x1b[B"}, {ext(80)}},
    {"unknown SS3", {"\x1bOzv"}, {ch('v')}},
    {"Linux form with junk", {"\x1b[[Zw"}, {ch('w')}},
    {"wrong tilde parameters", {"\x1b[2;3;4~\x1b[5A"}, {}},
    // What a terminal sends unasked is swallowed whole, whatever printable bytes it holds.
    {"OSC ended by BEL", {"\x1b]11;rgb:0000/0000/0000\x07x"}, {ch('x')}},
    {"OSC ended by ST", {"\x1b]0;title\x1b\\y"}, {ch('y')}},
    {"DCS reply", {"\x1bP1$r0;1m\x1b\\z"}, {ch('z')}},
    {"APC reply", {"\x1b_Gi=1;OK\x1b\\1"}, {ch('1')}},
    {"PM and SOS", {"\x1b^private\x1b\\\x1bXstart of string\x1b\\2"}, {ch('2')}},
    {"string with UTF-8 holding a 9C byte",
     {"\x1b]2;\xe2\x9c\x9c done\x07"
      "3"},
     {ch('3')}},
    {"string cancelled by CAN",
     {"\x1b]0;abc\x18"
      "5"},
     {ch('5')}},
    {"ESC sequence ends a string", {"\x1b]0;cut\x1b[A"}, {ext(72)}},
    {"8-bit OSC and ST",
     {"\x9d"
      "0;title\x9c"
      "6"},
     {ch('6')}},
    {"8-bit DCS, APC, PM, SOS",
     {"\x90q\x9c\x9f"
      "a\x9c\x9e"
      "p\x9c\x98s\x9c"
      "7"},
     {ch('7')}},
    {"8-bit CSI and SS3",
     {"\x9b"
      "A\x8f"
      "P"},
     {ext(72), ext(59)}},
    {"UTF-8 encoded C1 string",
     {"\xc2\x9d"
      "0;t\xc2\x9c"
      "8"},
     {ch('8')}},
    {"UTF-8 encoded CSI",
     {"\xc2\x9b"
      "B"},
     {ext(80)}},
    {"other C1 controls are no key",
     {"\x84\x85\x8d\xc2\x85"
      "9"},
     {ch('9')}},
    {"X10 mouse report",
     {"\x1b[M !!\x1b[M#\xff\xfe"
      "a"},
     {ch('a')}},
    {"SGR mouse report",
     {"\x1b[<0;12;5M\x1b[<0;12;5m"
      "b"},
     {ch('b')}},
    {"urxvt mouse report",
     {"\x1b[32;12;5M"
      "c"},
     {ch('c')}},
    {"string cut at the timeout", {"\x1b]0;never ended", "d"}, {ch('d')}},
    // The same introducers typed alone are Alt keys.
    {"Alt-P alone", {"\x1bP"}, {ext(25)}},
    {"Alt-X alone", {"\x1bX"}, {ext(45)}},
    {"Alt-] alone", {"\x1b]"}, {ch(']')}},
};

// Plays one row through a fresh decoder and returns every key it gave. In bytewise mode the keys
// are also drained after each byte, so asking for a key in the middle of a sequence must not
// disturb what is held.
std::vector<Key> decodeParts(const Row& row, bool bytewise) {
    KeyDecoder d;
    std::vector<Key> got;
    for (const std::string& part : row.parts) {
        if (bytewise) {
            for (char b : part) {
                d.feed(static_cast<std::uint8_t>(b));
                while (auto k = d.next()) got.push_back(*k);
            }
        } else {
            d.feed(part);
        }
        // The timeout comes after the whole part in both modes, never between its bytes. It
        // settles what is unfinished: a held ESC [ becomes the key [, while a cut UTF-8 character
        // gives nothing.
        d.expire();
        while (auto k = d.next()) got.push_back(*k);
        // Anything still held here would run into the next part. In the row with ESC [ 1 ; 5 and
        // then c, the c has to arrive as a key of its own.
        EXPECT_FALSE(d.waiting()) << row.name;
    }
    return got;
}

// Writes keys as number pairs, so ext(72) reads (0,72) and ch('a') reads (97,0). Comparing these
// texts checks count, order and both fields at once, and a failure prints both lists in full.
std::string show(const std::vector<Key>& keys) {
    std::string s;
    for (Key k : keys) {
        s += '(';
        s += std::to_string(k.character);
        s += ',';
        s += std::to_string(k.keyCode);
        s += ')';
    }
    return s;
}

TEST(KeyDecoder, TableInOneRead) {
    for (const Row& row : rows)
        EXPECT_EQ(show(decodeParts(row, false)), show(row.keys)) << row.name;
}

TEST(KeyDecoder, TableByteByByte) {
    for (const Row& row : rows) EXPECT_EQ(show(decodeParts(row, true)), show(row.keys)) << row.name;
}

// Follows one Ctrl-Left sequence, ESC [ 1 ; 5 D, byte by byte without any timeout.
TEST(KeyDecoder, HoldsASequenceUntilItEnds) {
    KeyDecoder d;
    d.feed(0x1B);
    // A lone ESC can still be the Esc key, an Alt prefix or the start of a sequence, so no key may
    // be reported yet.
    EXPECT_TRUE(d.waiting());
    EXPECT_FALSE(d.hasKey());
    d.feed('[');
    d.feed('1');
    d.feed(';');
    EXPECT_TRUE(d.waiting());
    EXPECT_FALSE(d.hasKey());
    d.feed('5');
    d.feed('D');
    // The final byte D completes the sequence by itself, so the key is ready without a call to
    // expire.
    EXPECT_FALSE(d.waiting());
    EXPECT_EQ(d.next(), ext(115));
    EXPECT_EQ(d.next(), std::nullopt);
}

TEST(KeyDecoder, HoldsAStringAcrossReadsUntilItEnds) {
    KeyDecoder d;
    d.feed("\x1b]11;rgb:ff");
    EXPECT_TRUE(d.waiting());
    // The trailing ESC may be the first half of the terminator ESC \, so the decoder has to keep
    // waiting across this read as well.
    d.feed("ff/0000/0000\x1b");
    EXPECT_TRUE(d.waiting());
    // The backslash completes the terminator and ends the string, and q is then an ordinary key.
    // Neither the backslash nor any of the string's text may come out.
    d.feed("\\q");
    EXPECT_FALSE(d.waiting());
    EXPECT_EQ(d.next(), ch('q'));
    EXPECT_EQ(d.next(), std::nullopt);
}

TEST(KeyDecoder, KeysBeforeAHeldSequenceComeOutFirst) {
    KeyDecoder d;
    d.feed("ab\x1b");
    EXPECT_EQ(d.next(), ch('a'));
    EXPECT_EQ(d.next(), ch('b'));
    // An empty result here means just that no key is finished: the ESC is still held, and the [B
    // fed next joins it to make the down arrow, 80.
    EXPECT_EQ(d.next(), std::nullopt);
    d.feed("[B");
    EXPECT_EQ(d.next(), ext(80));
}

TEST(KeyDecoder, ExpireWithNothingHeldDoesNothing) {
    KeyDecoder d;
    d.expire();
    EXPECT_FALSE(d.hasKey());
    d.feed("x");
    // The x was complete when it was fed, so expire must neither drop it nor add a second key.
    d.expire();
    EXPECT_EQ(d.next(), ch('x'));
    EXPECT_EQ(d.next(), std::nullopt);
}

TEST(KeyDecoder, NoByteOfGarbageBecomesAKey) {
    // Every byte value as the tail of a CSI sequence, then a marker: only final or aborting
    // bytes may end the sequence, and nothing from inside it is delivered.
    for (int b = 0x20; b <= 0x3F; ++b) {
        // A new decoder for each value keeps state left by one byte from reaching the next check.
        KeyDecoder d;
        std::string s = "\x1b[";
        s += static_cast<char>(b);
        // The ESC breaks off the sequence opened above, and the unknown ESC [ 99 ~ then ends
        // without a key. Only the marker ! is left, and it must come out without a call to expire.
        s += "\x1b[99~!";
        d.feed(s);
        std::vector<Key> got;
        while (auto k = d.next()) got.push_back(*k);
        EXPECT_EQ(show(got), show({ch('!')})) << b;
    }
}

} // namespace
} // namespace antena
