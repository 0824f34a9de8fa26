// Terminal input bytes to PC key presses. Understands the CSI and SS3 forms that xterm, VTE,
// kitty (legacy mode), tmux, screen, rxvt and the Linux console send, Alt as an ESC prefix,
// UTF-8 mapped to code page 437. Every key press gives exactly one Key, in typing order;
// unknown sequences and malformed or unmappable UTF-8 are swallowed whole.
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
    enum class State { ground, escape, csi, ss3, linuxFunction, utf8 };

    void ground(std::uint8_t byte);
    void escape(std::uint8_t byte);
    void collect(std::uint8_t byte);
    void finishCsi(std::uint8_t final);
    void finishSs3(std::uint8_t final);
    void abandon(std::uint8_t byte); // drop what is held and read byte afresh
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
    std::deque<Key> keys_;
};

} // namespace antena
