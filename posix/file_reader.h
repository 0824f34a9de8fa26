// Reading files on the host: a name without a directory is looked up in the current
// directory first, then in the data directories installed with the program.
#pragma once

#include "console/screen_image.h"

#include <string>
#include <vector>

namespace antena {

class HostFileReader : public FileReader {
  public:
    explicit HostFileReader(std::vector<std::string> dataDirectories = {})
        : dataDirectories_(std::move(dataDirectories)) {}
    std::variant<std::unique_ptr<OpenFile>, PlatformFailure> open(const StringValue& name) override;

  private:
    std::vector<std::string> dataDirectories_;
};

// Where the program's data lives: beside the executable (the build tree) and in
// share/antena under the install prefix.
std::vector<std::string> installedDataDirectories();

} // namespace antena
