// The PC keyboard's codes for its extended keys, alone and with Shift, Ctrl or Alt: one table
// for every host's key input (terminal bytes, Windows console key records).
#pragma once

#include <cstdint>

namespace antena::pc_keys {

// PC codes of an extended key alone and with Shift, Ctrl and Alt; 0 where the PC keyboard
// has no code of its own for the combination (the plain code is delivered then).
struct ExtendedKey {
    std::uint8_t plain, shift, ctrl, alt;
};

inline constexpr ExtendedKey up{72, 0, 141, 152}, down{80, 0, 145, 160}, right{77, 0, 116, 157},
    left{75, 0, 115, 155}, home{71, 0, 119, 151}, end{79, 0, 117, 159}, pageUp{73, 0, 132, 153},
    pageDown{81, 0, 118, 161}, insert{82, 0, 146, 162}, del{83, 0, 147, 163};

constexpr ExtendedKey functionKey(int n) { // F1..F12
    if (n == 11) return {133, 135, 137, 139};
    if (n == 12) return {134, 136, 138, 140};
    auto i = static_cast<std::uint8_t>(n - 1);
    return {static_cast<std::uint8_t>(59 + i), static_cast<std::uint8_t>(84 + i),
            static_cast<std::uint8_t>(94 + i), static_cast<std::uint8_t>(104 + i)};
}

struct Modifiers {
    bool shift = false, alt = false, ctrl = false;
};

// Ctrl before Alt before Shift, each where the key has a code for it.
constexpr std::uint8_t codeFor(const ExtendedKey& k, Modifiers m) {
    if (m.ctrl && k.ctrl) return k.ctrl;
    if (m.alt && k.alt) return k.alt;
    if (m.shift && k.shift) return k.shift;
    return k.plain;
}

} // namespace antena::pc_keys
