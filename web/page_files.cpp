/*
 * Serves the program's file reads from memory: open() looks up the exact name, and the reader it
 * returns copies from the stored bytes at its own position.
 */
#include "web/page_files.h"

#include <algorithm>

namespace antena {
namespace {

class OpenBytes : public OpenFile {
  public:
    explicit OpenBytes(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    std::variant<std::size_t, PlatformFailure> read(std::span<std::uint8_t> buffer) override {
        // Ten bytes read four at a time give 4, 4, 2 and then 0.
        const std::size_t n = std::min(buffer.size(), bytes_.size() - position_);
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), n, buffer.begin());
        position_ += n;
        return n;
    }

  private:
    const std::vector<std::uint8_t>& bytes_;
    std::size_t position_ = 0;
};

} // namespace

std::variant<std::unique_ptr<OpenFile>, PlatformFailure> PageFiles::open(const StringValue& name) {
    const auto found = files_.find(name);
    if (found == files_.end()) return PlatformFailure{FailureCode::fileNotFound};
    return std::make_unique<OpenBytes>(found->second);
}

} // namespace antena
