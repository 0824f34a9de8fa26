// Keyboard and line input: key polling, the line editor with its echo, and the field rule
// that splits the typed line.
#pragma once

#include <cstdint>
#include <optional>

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

} // namespace antena
