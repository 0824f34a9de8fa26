// Terminal input bytes to PC key presses. Understands the CSI and SS3 forms that xterm, VTE,
// kitty (legacy mode), tmux, screen, rxvt and the Linux console send, Alt as an ESC prefix,
// UTF-8 mapped to code page 437. Every key press gives exactly one Key, in typing order; a
// character that code page 437 lacks is the key `unmappableKey`. Unknown sequences, malformed
// UTF-8, and whatever a terminal sends unasked (OSC, DCS, APC, PM and SOS strings, their 7-bit,
// 8-bit and UTF-8 encoded C1 forms, X10 mouse reports) are swallowed whole.
//
// The decoder owns no clock: after feeding bytes, a caller that sees waiting() lets about
// escapeTimeoutMilliseconds pass without input and then calls expire(), which settles what
// is held (a lone ESC becomes the Esc key).
#pragma once

#include "console/keyboard.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace antena {

// A key press of a character that code page 437 has no byte for: an extended key with no PC
// code, so it ends a wait, counts as a refused key where a choice is asked, and is ignored by
// the line editor.
inline constexpr Key unmappableKey{0, 0};

class KeyDecoder {
  public:
    static constexpr int escapeTimeoutMilliseconds = 25;

    void feed(std::uint8_t byte);
    void feed(std::string_view bytes) {
        for (char b : bytes) feed(static_cast<std::uint8_t>(b));
    }
    // True while bytes are held that more input may complete; expire() settles them.
    bool waiting() const { return state_ != State::ground; }
    // The timeout has passed without further input.
    void expire();

    bool hasKey() const { return !keys_.empty(); }
    std::optional<Key> next(); // the oldest decoded key, if any

  private:
    enum class State { ground, escape, csi, ss3, linuxFunction, utf8, string, stringEscape, mouse };

    void ground(std::uint8_t byte);
    void escape(std::uint8_t byte);
    void collect(std::uint8_t byte);
    void finishCsi(std::uint8_t final);
    void finishSs3(std::uint8_t final);
    void abandon(std::uint8_t byte); // drop what is held and read byte afresh
    void control(char32_t c1);       // a C1 control, 8-bit or UTF-8 encoded
    void startString(std::uint8_t introducer);
    void inString(std::uint8_t byte);
    void reset();

    void emit(std::uint8_t character) { keys_.push_back({character, 0}); }
    void emitExtended(std::uint8_t code) { keys_.push_back({0, code}); }
    void emitAlt(std::uint8_t c);

    State state_ = State::ground;
    bool altPrefix_ = false; // an ESC came before the ESC that began this sequence
    std::string parameters_; // parameter and intermediate bytes of a CSI or SS3 sequence
    bool overlong_ = false;  // more parameter bytes than any known key has
    char32_t codePoint_ = 0;
    int utf8Remaining_ = 0;
    std::uint8_t utf8Low_ = 0x80, utf8High_ = 0xBF; // allowed range of the next byte
    std::uint8_t stringIntroducer_ = 0; // the ESC-form letter of the string being skipped
    bool stringEmpty_ = true;           // nothing after the introducer yet
    std::uint8_t stringLead_ = 0;       // the lead byte of a UTF-8 character inside the string
    int stringContinuation_ = 0;        // continuation bytes still expected inside the string
    int mouseBytes_ = 0;                // bytes of an X10 mouse report still to skip
    std::deque<Key> keys_;
};

} // namespace antena
