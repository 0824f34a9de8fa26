#include "portable/key_decoder.h"

#include "portable/cp437.h"
#include "portable/pc_key_codes.h"

#include <array>
#include <vector>

namespace antena {
namespace {

using namespace pc_keys;

constexpr std::uint8_t esc = 0x1B;
constexpr std::uint8_t bel = 0x07, can = 0x18, sub = 0x1A;
// The 8-bit forms of the C1 controls that begin something to skip or decode.
constexpr char32_t c1Dcs = 0x90, c1Sos = 0x98, c1Csi = 0x9B, c1St = 0x9C, c1Osc = 0x9D, c1Pm = 0x9E,
                   c1Apc = 0x9F, c1Ss3 = 0x8F;
constexpr int x10MouseBytes = 3; // button, column and row after "CSI M"

// The ESC forms that open a control string: DCS, SOS, OSC, PM, APC.
bool opensString(std::uint8_t b) {
    return b == 'P' || b == 'X' || b == ']' || b == '^' || b == '_';
}
constexpr std::size_t longestParameters = 16;

// xterm's modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl, 8 meta).
Modifiers fromParameter(int value) {
    Modifiers m;
    if (value < 2) return m;
    int bits = value - 1;
    m.shift = bits & 1;
    m.alt = (bits & 2) || (bits & 8);
    m.ctrl = bits & 4;
    return m;
}

// Numbers of a parameter string "1;5" -> {1, 5}; an empty field counts as -1. Sub-parameters
// after ':' are ignored. False when the string holds anything but digits, ';' and ':'.
bool splitNumbers(const std::string& text, std::vector<int>& out) {
    out.assign(1, -1);
    bool inSub = false;
    for (char c : text) {
        if (c == ';') {
            out.push_back(-1);
            inSub = false;
        } else if (c == ':') {
            inSub = true;
        } else if (c >= '0' && c <= '9') {
            if (inSub) continue;
            int& v = out.back();
            v = (v < 0 ? 0 : v) * 10 + (c - '0');
            if (v > 9999) return false;
        } else {
            return false;
        }
    }
    return true;
}

// The key of "CSI n ~" (and rxvt's "CSI n ^", "$", "@"). rxvt numbers F13-F20 as Shift-F3 to
// Shift-F10; its Shift-F1 and Shift-F2 coincide with F11 and F12 and are read as those.
std::optional<ExtendedKey> tildeKey(int n, bool& shifted) {
    shifted = false;
    switch (n) {
    case 1:
    case 7: return home;
    case 2: return insert;
    case 3: return del;
    case 4:
    case 8: return end;
    case 5: return pageUp;
    case 6: return pageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return functionKey(n - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return functionKey(n - 11);
    case 23: return functionKey(11);
    case 24: return functionKey(12);
    case 25:
    case 26: shifted = true; return functionKey(n - 22);
    case 28:
    case 29: shifted = true; return functionKey(n - 23);
    case 31:
    case 32:
    case 33:
    case 34: shifted = true; return functionKey(n - 24);
    default: return std::nullopt;
    }
}

// Cursor keys and F1-F4 by the final byte of their CSI or SS3 form.
std::optional<ExtendedKey> letterKey(std::uint8_t final) {
    switch (final) {
    case 'A': return up;
    case 'B': return down;
    case 'C': return right;
    case 'D': return left;
    case 'H': return home;
    case 'F': return end;
    case 'P': return functionKey(1);
    case 'Q': return functionKey(2);
    case 'R': return functionKey(3);
    case 'S': return functionKey(4);
    default: return std::nullopt;
    }
}

} // namespace

std::optional<Key> KeyDecoder::next() {
    if (keys_.empty()) return std::nullopt;
    Key k = keys_.front();
    keys_.pop_front();
    return k;
}

void KeyDecoder::reset() {
    state_ = State::ground;
    altPrefix_ = false;
    parameters_.clear();
    overlong_ = false;
    utf8Remaining_ = 0;
    stringIntroducer_ = 0;
    stringEmpty_ = true;
    stringLead_ = 0;
    stringContinuation_ = 0;
    mouseBytes_ = 0;
}

void KeyDecoder::abandon(std::uint8_t byte) {
    reset();
    ground(byte);
}

void KeyDecoder::emitAlt(std::uint8_t c) {
    static constexpr std::array<std::uint8_t, 26> letters = {
        30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A-M
        49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44}; // N-Z
    if (c >= 'a' && c <= 'z') return emitExtended(letters[c - 'a']);
    if (c >= 'A' && c <= 'Z') return emitExtended(letters[c - 'A']);
    if (c >= '1' && c <= '9') return emitExtended(static_cast<std::uint8_t>(120 + (c - '1')));
    if (c == '0') return emitExtended(129);
    if (c == '-') return emitExtended(130);
    if (c == '=') return emitExtended(131);
    emit(c); // no Alt code for it: the key itself
}

void KeyDecoder::feed(std::uint8_t b) {
    switch (state_) {
    case State::ground: ground(b); return;
    case State::escape: escape(b); return;
    case State::csi:
        // The Linux console's F1-F5 are "ESC [ [ A" to "ESC [ [ E".
        if (b == '[' && parameters_.empty() && !overlong_) {
            state_ = State::linuxFunction;
            return;
        }
        if (b == '$') return finishCsi(b); // rxvt's Shift form, not an intermediate here
        if (b >= 0x20 && b <= 0x3F) return collect(b);
        if (b >= 0x40 && b <= 0x7E) return finishCsi(b);
        return abandon(b);
    case State::ss3:
        if ((b >= '0' && b <= '9') || b == ';') return collect(b);
        if (b >= 0x40 && b <= 0x7E) return finishSs3(b);
        return abandon(b);
    case State::linuxFunction: {
        if (b < 0x20 || b > 0x7E) return abandon(b);
        Modifiers m;
        m.alt = altPrefix_;
        reset();
        if (b >= 'A' && b <= 'E') emitExtended(codeFor(functionKey(b - 'A' + 1), m));
        return;
    }
    case State::utf8:
        if (b < utf8Low_ || b > utf8High_) return abandon(b);
        codePoint_ = (codePoint_ << 6) | (b & 0x3F);
        utf8Low_ = 0x80;
        utf8High_ = 0xBF;
        if (--utf8Remaining_ > 0) return;
        reset();
        if (codePoint_ >= 0x80 && codePoint_ <= 0x9F) return control(codePoint_);
        if (auto c = unicodeToCp437(codePoint_))
            emit(*c);
        else
            keys_.push_back(unmappableKey); // still a key press, of a character we cannot show
        return;
    case State::string: return inString(b);
    case State::stringEscape:
        // ESC \ ends the string; any other ESC sequence ends it too and is read afresh.
        reset();
        if (b == '\\') return;
        state_ = State::escape;
        return escape(b);
    case State::mouse:
        if (--mouseBytes_ == 0) reset();
        return;
    }
}

void KeyDecoder::control(char32_t c1) {
    reset();
    switch (c1) {
    case c1Csi: state_ = State::csi; return;
    case c1Ss3: state_ = State::ss3; return;
    case c1Dcs:
    case c1Sos:
    case c1Osc:
    case c1Pm:
    case c1Apc: startString(0); return;
    default: return; // no key, nothing more to skip
    }
}

void KeyDecoder::startString(std::uint8_t introducer) {
    bool earlierEsc = altPrefix_;
    reset();
    altPrefix_ = earlierEsc;
    state_ = State::string;
    stringIntroducer_ = introducer;
}

// Inside a control string: everything is skipped up to its end (ST in any form, or BEL as
// OSC ends); CAN and SUB cancel it. A 9C byte that continues a UTF-8 character in the string
// is text, not ST.
void KeyDecoder::inString(std::uint8_t b) {
    stringEmpty_ = false;
    if (stringContinuation_ > 0 && b >= 0x80 && b <= 0xBF) {
        bool encodedSt = stringLead_ == 0xC2 && b == c1St;
        --stringContinuation_;
        if (encodedSt) reset();
        return;
    }
    stringContinuation_ = 0;
    if (b == bel || b == can || b == sub || b == c1St) return reset();
    if (b == esc) {
        state_ = State::stringEscape;
        return;
    }
    if (b >= 0xC2 && b <= 0xF4) {
        stringLead_ = b;
        stringContinuation_ = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    }
}

void KeyDecoder::ground(std::uint8_t b) {
    auto startUtf8 = [this](char32_t bits, int more, std::uint8_t low, std::uint8_t high) {
        state_ = State::utf8;
        codePoint_ = bits;
        utf8Remaining_ = more;
        utf8Low_ = low;
        utf8High_ = high;
    };
    if (b == esc) {
        state_ = State::escape;
        altPrefix_ = false;
    } else if (b == 10 || b == 13) {
        emit(13);
    } else if (b == 8 || b == 127) {
        emit(8);
    } else if (b == 0) {
        emitExtended(3); // Ctrl-@
    } else if (b < 0x80) {
        emit(b);
    } else if (b <= 0x9F) {
        control(b); // an 8-bit C1 control (a UTF-8 stream never has this byte on its own)
    } else if (b >= 0xC2 && b <= 0xDF) {
        startUtf8(b & 0x1F, 1, 0x80, 0xBF);
    } else if (b >= 0xE0 && b <= 0xEF) {
        // No overlong forms and no surrogates.
        startUtf8(b & 0x0F, 2, b == 0xE0 ? 0xA0 : 0x80, b == 0xED ? 0x9F : 0xBF);
    } else if (b >= 0xF0 && b <= 0xF4) {
        startUtf8(b & 0x07, 3, b == 0xF0 ? 0x90 : 0x80, b == 0xF4 ? 0x8F : 0xBF);
    }
    // Anything else (a stray continuation byte, C0, F5-FF) is not a key.
}

void KeyDecoder::escape(std::uint8_t b) {
    if (b == '[' || b == 'O') {
        state_ = b == '[' ? State::csi : State::ss3;
        parameters_.clear();
        overlong_ = false;
        return;
    }
    if (opensString(b)) return startString(b);
    if (b == esc) {
        // ESC ESC may be rxvt's Alt before a sequence; a third ESC settles the first as Esc.
        if (altPrefix_) emit(27);
        altPrefix_ = true;
        return;
    }
    bool earlierEsc = altPrefix_;
    reset();
    if (earlierEsc) emit(27);
    if (b >= 0x20 && b <= 0x7E) return emitAlt(b);
    ground(b); // Alt with a control key or a non-ASCII character: the key without Alt
}

void KeyDecoder::collect(std::uint8_t b) {
    if (parameters_.size() < longestParameters)
        parameters_ += static_cast<char>(b);
    else
        overlong_ = true;
}

void KeyDecoder::finishCsi(std::uint8_t final) {
    std::string text = parameters_;
    bool alt = altPrefix_, broken = overlong_;
    reset();
    if (final == 'M' && text.empty() && !broken) {
        // An X10 mouse report: three raw bytes follow.
        state_ = State::mouse;
        mouseBytes_ = x10MouseBytes;
        return;
    }
    std::vector<int> p;
    if (broken || !splitNumbers(text, p)) return; // private, intermediate or too long: unknown
    int first = p[0];
    int second = p.size() > 1 ? p[1] : -1;
    Modifiers m = fromParameter(second);
    m.alt = m.alt || alt;

    if (auto k = letterKey(final)) {
        if (p.size() > 2 || (first != -1 && first != 1)) return;
        return emitExtended(codeFor(*k, m));
    }
    switch (final) {
    case 'Z': // Shift-Tab
        if (p.size() == 1 && first == -1) emitExtended(15);
        return;
    case 'a': return emitExtended(up.plain); // rxvt's Shift-arrows
    case 'b': return emitExtended(down.plain);
    case 'c': return emitExtended(right.plain);
    case 'd': return emitExtended(left.plain);
    case '~':
    case '^':
    case '$':
    case '@': {
        if (p.size() > 2 || (final != '~' && p.size() > 1)) return;
        bool shifted = false;
        auto k = tildeKey(first, shifted);
        if (!k) return;
        m.shift = m.shift || shifted || final == '$' || final == '@';
        m.ctrl = m.ctrl || final == '^' || final == '@';
        return emitExtended(codeFor(*k, m));
    }
    default: return; // keypad 5 and anything unknown
    }
}

void KeyDecoder::finishSs3(std::uint8_t final) {
    std::string text = parameters_;
    bool alt = altPrefix_, broken = overlong_;
    reset();
    std::vector<int> p;
    if (broken || !splitNumbers(text, p)) return;
    // Old forms put the modifier alone: "ESC O 5 C", "ESC O 2 P"; xterm's is "1;5".
    int mod = p.size() > 1 ? p[1] : p[0];
    Modifiers m = fromParameter(mod);
    m.alt = m.alt || alt;
    if (auto k = letterKey(final)) return emitExtended(codeFor(*k, m));
    switch (final) {
    case 'a': return emitExtended(up.ctrl); // rxvt's Ctrl-arrows
    case 'b': return emitExtended(down.ctrl);
    case 'c': return emitExtended(right.ctrl);
    case 'd': return emitExtended(left.ctrl);
    case 'M': return emit(13); // keypad Enter in application mode
    case 'X': return emit('=');
    default: break;
    }
    // The keypad's application-mode forms: "ESC O j" is '*' ... "ESC O y" is '9'.
    static constexpr std::string_view keypad = "*+,-./0123456789";
    if (final >= 'j' && final <= 'y') emit(static_cast<std::uint8_t>(keypad[final - 'j']));
}

void KeyDecoder::expire() {
    State s = state_;
    bool earlierEsc = altPrefix_;
    bool bare = parameters_.empty() && !overlong_;
    std::uint8_t introducer = stringIntroducer_;
    bool emptyString = stringEmpty_;
    reset();
    switch (s) {
    case State::escape:
        if (earlierEsc) emit(27);
        emit(27);
        return;
    case State::csi: // Alt-[ typed: the key without Alt
        if (!bare) return;
        if (earlierEsc) emit(27);
        emit('[');
        return;
    case State::ss3: // Alt-Shift-O typed
        if (!bare) return;
        if (earlierEsc) emit(27);
        emitAlt('O');
        return;
    case State::string: // Alt with P, X, ], ^ or _ typed, when nothing followed it
        if (!emptyString || introducer == 0) return;
        if (earlierEsc) emit(27);
        emitAlt(introducer);
        return;
    default: return; // a cut sequence, string or character: not a key
    }
}

} // namespace antena
