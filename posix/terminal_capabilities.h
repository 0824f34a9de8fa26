// What the user's terminal can do, from its compiled terminfo description (TERM), read once.
// The description is read here, as term(5) lays it out: only a regular file is opened (a FIFO
// or a device in the database can neither hold the program nor feed it endless bytes), at
// most the size a description can have is read, and no terminal library is loaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace antena {

struct TerminalCapabilities {
    bool cursorAddressing = false; // the terminal can place the cursor (cup)
    int colors = 0;                // the colours it has; 0 where it names none
    friend bool operator==(const TerminalCapabilities&, const TerminalCapabilities&) = default;
};

// Where descriptions are looked for: the environment's TERMINFO, HOME and TERMINFO_DIRS
// (unset: nothing).
struct TerminfoPlaces {
    std::optional<std::string> terminfo{}, home{}, dirs{};
    static TerminfoPlaces fromEnvironment();
};

// The directories searched, in order: TERMINFO, ~/.terminfo, each of TERMINFO_DIRS (an empty
// one is /etc/terminfo), then /etc/terminfo, /lib/terminfo and /usr/share/terminfo.
std::vector<std::string> terminfoDirectories(const TerminfoPlaces& places);

// The description of the terminal type `term` (usually TERM; null or empty: none), from the
// first directory that holds a readable one, under the type's first letter or, as on systems
// whose file names ignore case, its two hexadecimal digits. A type that no directory
// describes, a name that could lead out of the directories (a '/', "." or ".."), and a type
// the terminal library would refuse (generic, hard copy) have no capabilities; so has a type
// that cannot place the cursor (dumb).
TerminalCapabilities readTerminalCapabilities(const char* term, const TerminfoPlaces& places);
TerminalCapabilities readTerminalCapabilities(const char* term);

// A compiled description (the legacy format, or the one with 32-bit numbers) as the
// capabilities it gives; nothing when the bytes are no whole description.
std::optional<TerminalCapabilities> parseTerminfo(std::span<const std::uint8_t> bytes);

// The most bytes a compiled description can have (term(5)).
inline constexpr std::size_t longestTerminfoEntry = 32768;

} // namespace antena
