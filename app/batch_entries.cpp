/*
 * Delivers a batch's entries one at a time, from the arguments or, where "-" stands, from standard
 * input. BatchEntries asks its LineReader until the lines run out, then goes on with the next
 * argument. LineReader returns a line lying whole in its buffer as a view, and gathers one split
 * between blocks or too long to keep in line_. Either view, and what typed() gives for it, lasts
 * until the following next().
 */
#include "app/batch_entries.h"

#include <algorithm>
#include <cstring>

namespace antena {

LineReader::LineReader(StandardInput& in, std::size_t block, std::size_t kept)
    : in_(in), buffer_(std::max<std::size_t>(block, 1)), kept_(kept) {}

bool LineReader::refill() {
    // Called only with the buffer used up, so it can be overwritten. An end or an error is
    // remembered, and no later call reads again.
    start_ = end_ = 0;
    if (ended_) return false;
    const StandardInput::Read read = in_.read(buffer_.data(), buffer_.size());
    if (read.bytes > 0) {
        end_ = std::min(read.bytes, buffer_.size());
        return true;
    }
    ended_ = true;
    error_ = read.error;
    return false;
}

bool LineReader::mayWait() const {
    if (ended_) return false;
    return std::memchr(buffer_.data() + start_, '\n', end_ - start_) == nullptr;
}

void LineReader::take(const char* from, std::size_t length) {
    // With 4096 kept and 4000 in line_, a piece of 200 finds room for 96: those are appended,
    // while the editor gets all 200.
    const std::size_t room = kept_ - std::min(kept_, line_.size());
    if (length > room && !cut_) {
        // From here the editor sees every key in turn, those kept and all after them.
        cut_ = true;
        keys_ = TypedKeys();
        // Has to come before the append below, or the kept part of this piece would be typed
        // twice.
        keys_.type(line_);
    }
    line_.append(from, std::min(length, room));
    if (cut_) keys_.type(std::string_view(from, length));
}

std::optional<std::string_view> LineReader::next() {
    line_.clear();
    cut_ = false;
    bool started = false; // some byte of a line was read
    bool entryEnded = false;
    for (;;) {
        if (start_ == end_ && !refill()) break;
        const char* from = buffer_.data() + start_;
        const std::size_t available = end_ - start_;
        const auto* lf = static_cast<const char*>(std::memchr(from, '\n', available));
        const std::size_t length = lf ? static_cast<std::size_t>(lf - from) : available;
        started = true;
        if (!entryEnded) {
            const auto* cr = static_cast<const char*>(std::memchr(from, '\r', length));
            const std::size_t entry = cr ? static_cast<std::size_t>(cr - from) : length;
            // A whole line in the buffer needs no copy.
            if (lf && line_.empty() && !cut_ && entry <= kept_) {
                // The view stays good although start_ moves on: the buffer is overwritten only by
                // a refill in a later call.
                start_ += length + 1;
                return std::string_view(from, entry);
            }
            take(from, entry);
            entryEnded = cr != nullptr;
        }
        start_ += length;
        if (lf) {
            ++start_;
            return entryRead();
        }
    }
    // A line cut short by a failed read is not the line that was sent: it is no entry.
    if (!started || error_ != 0) return std::nullopt;
    return entryRead(); // the last line, without a line end
}

std::string_view LineReader::entryRead() {
    if (cut_) typed_ = keys_.equivalent();
    return line_;
}

std::string_view LineReader::typed(std::string_view entry) const {
    return cut_ ? std::string_view(typed_) : entry;
}

std::optional<std::string_view> BatchEntries::next() {
    for (;;) {
        if (reading_) {
            if (auto line = lines_.next()) return line;
            reading_ = false;
        }
        if (at_ == arguments_.size()) return std::nullopt;
        const std::string_view argument = arguments_[at_++];
        if (argument != "-") return argument;
        reading_ = true;
        // Stays set after reading_ falls, so that readError() still reports the input's failure
        // once later arguments have been given.
        readFrom_ = true;
    }
}

bool BatchEntries::mayWait() const {
    if (reading_) return lines_.mayWait();
    return at_ < arguments_.size() && arguments_[at_] == "-" && lines_.mayWait();
}

bool reportReadError(const EntrySource& entries, std::FILE* err) {
    const int error = entries.readError();
    if (error == 0) return false;
    std::fprintf(err, "antena: standard input: %s\n", std::strerror(error));
    return true;
}

} // namespace antena
