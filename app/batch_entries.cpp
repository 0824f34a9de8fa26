#include "app/batch_entries.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace antena {

namespace {

// One read of at most `size` bytes: the count, 0 at the end, or -1 with `error` set.
long long readSome(std::FILE* in, int fd, char* data, std::size_t size, int& error) {
    if (fd < 0) { // a stream with no descriptor of its own
        errno = 0;
        const std::size_t n = std::fread(data, 1, size, in);
        if (n == 0 && std::ferror(in)) {
            error = errno != 0 ? errno : EIO;
            return -1;
        }
        return static_cast<long long>(n);
    }
    return input_host::readDescriptor(fd, data, size, error);
}

} // namespace

LineReader::LineReader(std::FILE* in, std::size_t block, std::size_t kept)
    : in_(in), fd_(in != nullptr ? input_host::descriptorOf(in) : -1),
      buffer_(std::max<std::size_t>(block, 1)), kept_(kept) {
    if (in == nullptr) {
        ended_ = true;
        error_ = EBADF;
    }
    if (fd_ >= 0 && input_host::closedDescriptor(fd_)) {
        ended_ = true;
        error_ = EBADF;
    }
}

bool LineReader::refill() {
    start_ = end_ = 0;
    while (!ended_) {
        int error = 0;
        const long long n = readSome(in_, fd_, buffer_.data(), buffer_.size(), error);
        if (n > 0) {
            end_ = static_cast<std::size_t>(n);
            return true;
        }
        ended_ = true;
        if (n < 0) error_ = error;
    }
    return false;
}

bool LineReader::mayWait() const {
    if (ended_) return false;
    return std::memchr(buffer_.data() + start_, '\n', end_ - start_) == nullptr;
}

void LineReader::take(const char* from, std::size_t length) {
    const std::size_t room = kept_ - std::min(kept_, line_.size());
    if (length > room && !cut_) {
        // From here the editor sees every key in turn, those kept and all after them.
        cut_ = true;
        keys_ = TypedKeys();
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
