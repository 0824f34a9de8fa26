// Files held in memory, by name. Reads give at most `readLimit` bytes at a time (short reads,
// as a pipe or a network file system may give); `opens` counts the opens asked for.
#pragma once

#include "console/screen_image.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace antena::test {

class MemoryFiles : public FileReader {
  public:
    std::variant<std::unique_ptr<OpenFile>, PlatformFailure>
    open(const StringValue& name) override {
        ++opens;
        auto it = files.find(name);
        if (it == files.end()) return PlatformFailure{FailureCode::fileNotFound};
        return std::make_unique<File>(it->second, readLimit);
    }

    std::map<std::string, std::vector<std::uint8_t>> files;
    std::size_t readLimit = std::numeric_limits<std::size_t>::max();
    int opens = 0;

  private:
    class File : public OpenFile {
      public:
        File(std::vector<std::uint8_t> bytes, std::size_t limit)
            : bytes_(std::move(bytes)), limit_(limit) {}
        std::variant<std::size_t, PlatformFailure> read(std::span<std::uint8_t> buffer) override {
            const std::size_t n = std::min({buffer.size(), bytes_.size() - at_, limit_});
            if (n > 0) std::memcpy(buffer.data(), bytes_.data() + at_, n);
            at_ += n;
            return n;
        }

      private:
        std::vector<std::uint8_t> bytes_; // as they were when the file was opened
        std::size_t at_ = 0;
        std::size_t limit_;
    };
};

} // namespace antena::test
