#include "posix/terminal_capabilities.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace antena {

namespace {

// Where the capabilities stand in a description's sections (the order of term.h).
constexpr std::size_t genericTypeFlag = 6; // gn: no real terminal type
constexpr std::size_t hardCopyFlag = 7;    // hc: a printing terminal
constexpr std::size_t maxColorsNumber = 13;
constexpr std::size_t cursorAddressString = 10;

constexpr int legacyMagic = 0432;    // numbers of 16 bits
constexpr int extendedMagic = 01036; // numbers of 32 bits

// A little-endian signed integer of `bytes` bytes at `at`.
long signedAt(std::span<const std::uint8_t> data, std::size_t at, std::size_t bytes) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        value |= static_cast<std::uint32_t>(data[at + i]) << (8 * i);
    if (bytes == 2) return static_cast<std::int16_t>(value);
    return static_cast<std::int32_t>(value);
}

const char* const systemDirectories[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};

bool usable(const std::optional<std::string>& value) {
    return value && !value->empty();
}

// Whether `name` can be a file in a directory of descriptions and nothing else.
bool safeName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == name.npos;
}

// The bytes of `path` when it is a regular file, at most longestTerminfoEntry of them. The
// type is looked at before the file is opened (opening a device may already act) and again on
// the open file, which is opened without waiting (a FIFO would wait for a writer).
std::optional<std::vector<std::uint8_t>> regularFileBytes(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> bytes;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        std::vector<std::uint8_t> data(longestTerminfoEntry);
        std::size_t have = 0;
        while (have < data.size()) {
            const ssize_t n = ::read(fd, data.data() + have, data.size() - have);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            have += static_cast<std::size_t>(n);
        }
        data.resize(have);
        bytes = std::move(data);
    }
    ::close(fd);
    return bytes;
}

} // namespace

TerminfoPlaces TerminfoPlaces::fromEnvironment() {
    TerminfoPlaces places;
    auto read = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    };
    places.terminfo = read("TERMINFO");
    places.home = read("HOME");
    places.dirs = read("TERMINFO_DIRS");
    return places;
}

std::vector<std::string> terminfoDirectories(const TerminfoPlaces& places) {
    std::vector<std::string> dirs;
    if (usable(places.terminfo)) dirs.push_back(*places.terminfo);
    if (usable(places.home)) dirs.push_back(*places.home + "/.terminfo");
    if (places.dirs) {
        std::string_view list = *places.dirs;
        for (;;) {
            const std::size_t colon = list.find(':');
            const std::string_view dir = list.substr(0, colon);
            dirs.emplace_back(dir.empty() ? std::string_view(systemDirectories[0]) : dir);
            if (colon == std::string_view::npos) break;
            list.remove_prefix(colon + 1);
        }
    }
    for (const char* dir : systemDirectories) dirs.emplace_back(dir);
    return dirs;
}

std::optional<TerminalCapabilities> parseTerminfo(std::span<const std::uint8_t> bytes) {
    constexpr std::size_t headerBytes = 12;
    if (bytes.size() < headerBytes) return std::nullopt;
    std::array<long, 6> header{};
    for (std::size_t i = 0; i < header.size(); ++i) header[i] = signedAt(bytes, 2 * i, 2);
    const long magic = header[0];
    if (magic != legacyMagic && magic != extendedMagic) return std::nullopt;
    for (std::size_t i = 1; i < header.size(); ++i)
        if (header[i] < 0) return std::nullopt;
    const auto namesBytes = static_cast<std::size_t>(header[1]);
    const auto flagCount = static_cast<std::size_t>(header[2]);
    const auto numberCount = static_cast<std::size_t>(header[3]);
    const auto stringCount = static_cast<std::size_t>(header[4]);
    const auto tableBytes = static_cast<std::size_t>(header[5]);
    const std::size_t numberBytes = magic == extendedMagic ? 4 : 2;

    const std::size_t flags = headerBytes + namesBytes;
    std::size_t numbers = flags + flagCount;
    numbers += numbers % 2; // the numbers start on an even byte
    const std::size_t strings = numbers + numberCount * numberBytes;
    const std::size_t table = strings + stringCount * 2;
    if (table + tableBytes > bytes.size()) return std::nullopt;

    auto flag = [&](std::size_t i) { return i < flagCount && bytes[flags + i] == 1; };
    // The terminal library takes neither of these as a terminal it can drive.
    if (flag(genericTypeFlag) || flag(hardCopyFlag)) return TerminalCapabilities{};

    TerminalCapabilities caps;
    if (maxColorsNumber < numberCount) {
        const long colors = signedAt(bytes, numbers + maxColorsNumber * numberBytes, numberBytes);
        caps.colors = colors > 0 ? static_cast<int>(colors) : 0; // -1 absent, -2 cancelled
    }
    if (cursorAddressString < stringCount) {
        const long offset = signedAt(bytes, strings + cursorAddressString * 2, 2);
        if (offset >= 0 && static_cast<std::size_t>(offset) < tableBytes) {
            const std::uint8_t* text = bytes.data() + table + offset;
            const std::size_t room = tableBytes - static_cast<std::size_t>(offset);
            // A string the table does not end is no string.
            caps.cursorAddressing = text[0] != 0 && std::memchr(text, 0, room) != nullptr;
        }
    }
    return caps;
}

TerminalCapabilities readTerminalCapabilities(const char* term, const TerminfoPlaces& places) {
    if (term == nullptr || !safeName(term)) return {};
    const std::string name = term;
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(name[0]));
    for (const std::string& dir : terminfoDirectories(places)) {
        for (const std::string& leaf : {std::string(1, name[0]), std::string(hex)}) {
            const auto bytes = regularFileBytes(dir + "/" + leaf + "/" + name);
            if (!bytes) continue;
            // A broken description is passed over, as the terminal library does.
            if (const auto caps = parseTerminfo(*bytes)) return *caps;
        }
    }
    return {};
}

TerminalCapabilities readTerminalCapabilities(const char* term) {
    return readTerminalCapabilities(term, TerminfoPlaces::fromEnvironment());
}

} // namespace antena
