// The one way every mode writes: standard output through an Output, whose first failed write
// is kept and after which nothing more is written (the mode stops there), and the one line
// that says an entry failed.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace antena {

class Output {
  public:
    explicit Output(std::FILE* file) : file_(file) {}

    // Writes all of the text, unless a write has failed before; false once one has.
    bool write(std::string_view text);
    // Everything written so far reaches the file; false once a write has failed.
    bool flush();
    bool failed() const { return error_ != 0; }
    // The errno of the first failed write, or 0.
    int error() const { return error_; }

  private:
    void fail();

    std::FILE* file_;
    int error_ = 0;
};

// An entry that failed, in one line: the entry and the message, both escaped (an entry may
// hold control bytes, a message may quote a simulator's words).
std::string failureLine(std::string_view entry, std::string_view message);
void reportFailure(std::FILE* err, std::string_view entry, std::string_view message);

} // namespace antena
