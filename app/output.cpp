/*
 * An Output goes from good to failed once and never back: write() and flush() both test the stored
 * errno first and record a new one through fail(). Failure lines go to the stream they are given,
 * outside this state.
 */
#include "app/output.h"

#include "portable/escaped_text.h"

#include <cerrno>

namespace antena {

void Output::fail() {
    if (error_ == 0) error_ = errno != 0 ? errno : EIO;
}

bool Output::write(std::string_view text) {
    if (error_ != 0) return false;
    // Cleared so that fail() does not pick up a stale errno; if the failing call sets none, EIO
    // stands in.
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) fail();
    return error_ == 0;
}

bool Output::flush() {
    if (error_ != 0) return false;
    errno = 0;
    if (std::fflush(file_) != 0 || std::ferror(file_)) fail();
    return error_ == 0;
}

std::string failureLine(std::string_view entry, std::string_view message) {
    return "antena: entry '" + escapeControlBytes(entry) + "': " + escapeControlBytes(message) +
           "\n";
}

void reportFailure(std::FILE* err, std::string_view entry, std::string_view message) {
    const std::string line = failureLine(entry, message);
    std::fwrite(line.data(), 1, line.size(), err);
}

} // namespace antena
