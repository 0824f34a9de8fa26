// The entries of a batch: the command line's frequencies, where "-" stands for the lines of
// standard input, read as they come so that any number of them takes the same memory.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace antena {

class EntrySource {
  public:
    virtual ~EntrySource() = default;
    // The next entry, or nothing after the last; the text lasts until the next call.
    virtual std::optional<std::string_view> next() = 0;
};

// Lines of a stream, one entry each. A line ends at LF or at the end of the stream; an entry
// ends at its line's first CR (so a CR before the LF belongs to the line end, and what
// follows a CR inside a line is dropped, as typing Enter would end the entry there). Bytes
// of a line beyond `longestEntry` are dropped too: the line editor takes far fewer.
class LineReader final : public EntrySource {
  public:
    static constexpr std::size_t longestEntry = 4096;

    explicit LineReader(std::FILE* in) : in_(in), buffer_(1 << 16) {}
    std::optional<std::string_view> next() override;

  private:
    bool refill();

    std::FILE* in_;
    std::vector<char> buffer_;
    std::size_t start_ = 0, end_ = 0;
    bool ended_ = false;
    std::string line_;
};

// The command line's entries in order; each "-" among them reads the lines of `in` at its
// place (a second "-" finds the stream at its end).
class BatchEntries final : public EntrySource {
  public:
    BatchEntries(const std::vector<std::string_view>& arguments, std::FILE* in)
        : arguments_(arguments), lines_(in) {}
    std::optional<std::string_view> next() override;

  private:
    const std::vector<std::string_view>& arguments_;
    std::size_t at_ = 0;
    bool reading_ = false;
    LineReader lines_;
};

// A list of entries as they are ("-" is an entry like any other).
class ListedEntries final : public EntrySource {
  public:
    explicit ListedEntries(const std::vector<std::string_view>& entries) : entries_(entries) {}
    std::optional<std::string_view> next() override {
        if (at_ == entries_.size()) return std::nullopt;
        return entries_[at_++];
    }

  private:
    const std::vector<std::string_view>& entries_;
    std::size_t at_ = 0;
};

} // namespace antena
