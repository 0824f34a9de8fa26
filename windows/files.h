// Files and the environment on Windows. A name without a directory is looked up in the
// current directory first, then beside the executable. Names and environment texts are
// bytes in the program and UTF-16 on the host: file names as code page 437 (the console's
// own), environment entries as UTF-8, so that a path read from the environment reaches the
// host again unchanged.
#pragma once

#include "console/numeric_types.h"
#include "console/screen_image.h"

#include <string>
#include <vector>

namespace antena {

class WindowsFileReader : public FileReader {
  public:
    explicit WindowsFileReader(std::vector<std::wstring> dataDirectories = {})
        : dataDirectories_(std::move(dataDirectories)) {}
    std::variant<std::unique_ptr<OpenFile>, PlatformFailure> open(const StringValue& name) override;

  private:
    std::vector<std::wstring> dataDirectories_;
};

// The directory of the running executable.
std::vector<std::wstring> executableDirectory();

std::wstring widenCp437(const StringValue& bytes);
std::wstring widenUtf8(const std::string& bytes);
std::string narrowUtf8(const std::wstring& text);

// The process's environment entries ("NAME=value", in the host's order, names in capitals
// as the system compares them without regard to case), UTF-8.
std::vector<StringValue> windowsEnvironment();

} // namespace antena
