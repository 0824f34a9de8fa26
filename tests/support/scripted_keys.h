// Keys for the program under test, from a script: each typed ahead (already waiting when the
// program polls) or typed later (only once it blocks for a key).
#pragma once

#include "console/keyboard.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace antena::test {

// The program waited for a key the script does not have.
struct OutOfKeys : std::runtime_error {
    OutOfKeys() : std::runtime_error("the program waits for a key the script does not type") {}
};

class ScriptedKeys : public KeySource {
  public:
    ScriptedKeys() = default;
    explicit ScriptedKeys(std::string_view typedAhead) { ahead(typedAhead); }

    void ahead(Key key) { script_.push_back({key, true}); }
    void ahead(std::string_view text) {
        for (char c : text) ahead(Key{static_cast<std::uint8_t>(c), 0});
    }
    void later(Key key) { script_.push_back({key, false}); }
    void later(std::string_view text) {
        for (char c : text) later(Key{static_cast<std::uint8_t>(c), 0});
    }

    std::optional<Key> pollKey() override {
        if (script_.empty() || !script_.front().typedAhead) return std::nullopt;
        return take();
    }
    Key waitKey() override {
        ++waits_;
        if (script_.empty()) throw OutOfKeys{};
        return take();
    }

    bool empty() const { return script_.empty(); }
    // How often the program blocked for a key.
    int waits() const { return waits_; }

  protected:
    Key take() {
        const Key key = script_.front().key;
        script_.pop_front();
        return key;
    }

  private:
    struct Entry {
        Key key;
        bool typedAhead;
    };
    std::deque<Entry> script_;
    int waits_ = 0;
};

} // namespace antena::test
