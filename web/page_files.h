// Files in the page: the few the page fetched from its own site before the program started.
// A name is found as it is written; any other name does not exist.
#pragma once

#include "console/screen_image.h"

#include <map>
#include <string>
#include <vector>

namespace antena {

class PageFiles : public FileReader {
  public:
    void add(const std::string& name, std::vector<std::uint8_t> bytes) {
        files_[name] = std::move(bytes);
    }
    std::variant<std::unique_ptr<OpenFile>, PlatformFailure> open(const StringValue& name) override;

  private:
    std::map<std::string, std::vector<std::uint8_t>> files_;
};

} // namespace antena
