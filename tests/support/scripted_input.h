// Standard input from a script: its bytes in chunks, as a pipe or a terminal brings them
// (one read gives at most one chunk, and at most what is asked for), then the end, or a
// failure with `error` once the chunks are read. `reads` counts the reads asked for.
#pragma once

#include "app/standard_input.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace antena::test {

class ScriptedInput final : public StandardInput {
  public:
    explicit ScriptedInput(std::vector<std::string> chunks = {}, int error = 0)
        : chunks_(std::move(chunks)), error_(error) {}

    Read read(char* data, std::size_t size) override {
        ++reads;
        while (chunk_ < chunks_.size() && at_ == chunks_[chunk_].size()) {
            ++chunk_;
            at_ = 0;
        }
        if (chunk_ == chunks_.size()) return {.bytes = 0, .error = error_};
        const std::string& chunk = chunks_[chunk_];
        const std::size_t n = std::min(size, chunk.size() - at_);
        std::copy_n(chunk.data() + at_, n, data);
        at_ += n;
        return {.bytes = n, .error = 0};
    }

    int reads = 0;

  private:
    std::vector<std::string> chunks_;
    int error_;
    std::size_t chunk_ = 0, at_ = 0;
};

} // namespace antena::test
