#include "app/batch_entries.h"

#include <algorithm>
#include <cstring>

namespace antena {

bool LineReader::refill() {
    if (ended_) return false;
    start_ = 0;
    end_ = std::fread(buffer_.data(), 1, buffer_.size(), in_);
    if (end_ == 0) ended_ = true;
    return end_ > 0;
}

std::optional<std::string_view> LineReader::next() {
    line_.clear();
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
            const std::size_t kept = cr ? static_cast<std::size_t>(cr - from) : length;
            // A whole line in the buffer needs no copy.
            if (lf && line_.empty()) {
                start_ += length + 1;
                return std::string_view(from, std::min(kept, longestEntry));
            }
            line_.append(from, std::min(kept, longestEntry - std::min(longestEntry, line_.size())));
            entryEnded = cr != nullptr;
        }
        start_ += length;
        if (lf) {
            ++start_;
            return std::string_view(line_);
        }
    }
    if (!started) return std::nullopt;
    return std::string_view(line_); // the last line, without a line end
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
    }
}

} // namespace antena
