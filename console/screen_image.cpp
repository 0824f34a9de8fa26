/*
 * Copies a tagged image file into the text screen's storage at a given offset. The header is read
 * and checked first, then as many data bytes as the header announces and the storage can hold.
 * Failures leave as run-time errors, and the file is released on every way out because a
 * unique_ptr owns it.
 */
#include "console/screen_image.h"

#include <algorithm>
#include <array>
#include <optional>

namespace antena {
namespace {

struct ReadOutcome {
    std::size_t count = 0;
    std::optional<PlatformFailure> failure;
};

// Reads until the buffer is full or the file ends; what was read before a failure counts.
ReadOutcome readFully(OpenFile& file, std::span<std::uint8_t> buffer) {
    ReadOutcome out;
    while (out.count < buffer.size()) {
        // A read may deliver fewer bytes than asked, so each round requests only the unfilled
        // rest; a count of 0 means the file has ended.
        auto got = file.read(buffer.subspan(out.count));
        if (auto* failure = std::get_if<PlatformFailure>(&got)) {
            out.failure = *failure;
            break;
        }
        std::size_t n = std::get<std::size_t>(got);
        if (n == 0) break;
        out.count += n;
    }
    return out;
}

} // namespace

void loadScreenImage(TextScreen& screen, FileReader& files, const StringValue& name, long offset) {
    // Signed and unsigned spellings of a 16-bit offset are both accepted, and the mask joins them:
    // -1 and 65535 give the same target.
    if (offset < -32768 || offset > 65535) raiseRunError(errIllegalCall);
    auto target = static_cast<std::size_t>(offset & 0xFFFF);

    StringValue fileName = name.substr(0, 255);
    auto opened = files.open(fileName);
    if (auto* failure = std::get_if<PlatformFailure>(&opened))
        raiseRunError(errorForFailure(*failure));
    std::unique_ptr<OpenFile> file = std::move(std::get<std::unique_ptr<OpenFile>>(opened));

    std::array<std::uint8_t, screenImageHeaderBytes> header{};
    ReadOutcome got = readFully(*file, header);
    if (got.failure) raiseRunError(errorForFailure(*got.failure));
    std::size_t headerBytes = got.count;
    if (headerBytes == 0 || header[0] != screenImageTag) raiseRunError(errBadFileMode);
    if (headerBytes < screenImageHeaderBytes) return; // a tag and nothing to load

    // The length is stored low byte first: bytes 160 and 15 give 160 + 15 * 256 = 4000.
    std::size_t length = header[5] | (static_cast<std::size_t>(header[6]) << 8);
    // A target at or past the end leaves no room; testing first keeps the unsigned subtraction
    // from wrapping to a huge size.
    std::size_t room = target < TextScreen::storageBytes ? TextScreen::storageBytes - target : 0;
    std::array<std::uint8_t, TextScreen::storageBytes> data{};
    auto wanted = std::span<std::uint8_t>(data).first(std::min(length, room));
    got = readFully(*file, wanted);
    // Whatever arrived before a read failure stays on the screen.
    screen.storeBytes(target, wanted.first(got.count));
    if (got.failure) raiseRunError(errorForFailure(*got.failure));
}

} // namespace antena
