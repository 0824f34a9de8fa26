// The entries of a batch: the command line's frequencies, where "-" stands for the lines of
// standard input, read as they come so that any number of them takes the same memory.
#pragma once

#include "app/standard_input.h"
#include "console/keyboard.h"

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
    // Whether the next call may have to wait for its input: what is written so far should
    // reach its reader first (a user typing at a terminal sees each row after its line).
    virtual bool mayWait() const { return false; }
    // Once next() has given nothing more: the errno of a read of the input that failed
    // (a closed descriptor, a directory, an I/O error), which ended the entries; 0 if none.
    virtual int readError() const { return 0; }
    // What the entry next() gave last (`entry`) types into the line editor: the entry itself,
    // unless only part of its line was kept; then a few keys that leave the editor, and the
    // screen it echoes on, as the whole line did (TypedKeys::equivalent). Lasts as the entry.
    virtual std::string_view typed(std::string_view entry) const { return entry; }
};

// Lines of an input, one entry each. A line ends at LF or at the end of the input; an entry
// ends at its line's first CR (so a CR before the LF belongs to the line end, and what
// follows a CR inside a line is dropped, as typing Enter would end the entry there). Of a
// longer entry the text keeps its first `longestEntry` bytes (for messages and the CSV), and
// the rest still goes through the line editor (typed()): the memory stays the same whatever
// the length of a line.
// Each read is used as it comes, so that a line from a terminal is an entry as soon as it is
// typed, and one end-of-file key ends the entries.
class LineReader final : public EntrySource {
  public:
    static constexpr std::size_t longestEntry = 4096;
    static constexpr std::size_t defaultBlock = 1 << 16;

    // The input must outlive the reader. `kept`: the bytes of an entry's text kept (tests
    // take fewer).
    explicit LineReader(StandardInput& in, std::size_t block = defaultBlock,
                        std::size_t kept = longestEntry);
    std::optional<std::string_view> next() override;
    bool mayWait() const override;
    int readError() const override { return error_; }
    std::string_view typed(std::string_view entry) const override;

  private:
    bool refill();
    // Takes the next piece of the entry (up to its CR), keeping what fits.
    void take(const char* from, std::size_t length);
    // The entry taken, once its line has ended.
    std::string_view entryRead();

    StandardInput& in_;
    std::vector<char> buffer_;
    std::size_t start_ = 0, end_ = 0;
    std::size_t kept_;
    bool ended_ = false;
    int error_ = 0;
    std::string line_;
    // The entry did not fit: the editor's work on all of it, and the keys that stand for it.
    bool cut_ = false;
    TypedKeys keys_;
    std::string typed_;
};

// The command line's entries in order; each "-" among them reads the lines of `in` at its
// place (a second "-" finds the input at its end). Nothing is read before a "-" is reached.
class BatchEntries final : public EntrySource {
  public:
    BatchEntries(const std::vector<std::string_view>& arguments, StandardInput& in)
        : arguments_(arguments), lines_(in) {}
    std::optional<std::string_view> next() override;
    bool mayWait() const override;
    int readError() const override { return readFrom_ ? lines_.readError() : 0; }
    std::string_view typed(std::string_view entry) const override {
        return reading_ ? lines_.typed(entry) : entry;
    }

  private:
    const std::vector<std::string_view>& arguments_;
    std::size_t at_ = 0;
    bool reading_ = false;
    bool readFrom_ = false; // a "-" has been reached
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

// Once the entries have ended: their read error, if any, said once on `err`
// ("antena: standard input: <reason>"). True when there was one.
bool reportReadError(const EntrySource& entries, std::FILE* err);

} // namespace antena
