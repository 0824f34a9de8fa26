// The screen image file: a tagged block of cell-storage bytes loaded straight into the
// text screen.
#pragma once

#include "console/numeric_types.h"
#include "console/run_errors.h"
#include "console/text_screen.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <variant>

namespace antena {

// The platform's file reading: open a named file, read bytes, close it when dropped.
class OpenFile {
  public:
    virtual ~OpenFile() = default; // closes the file
    // Reads up to buffer.size() bytes; 0 at the end of the file.
    virtual std::variant<std::size_t, PlatformFailure> read(std::span<std::uint8_t> buffer) = 0;
};

class FileReader {
  public:
    virtual ~FileReader() = default;
    virtual std::variant<std::unique_ptr<OpenFile>, PlatformFailure>
    open(const StringValue& name) = 0;
};

constexpr std::uint8_t screenImageTag = 0xFD;
constexpr std::size_t screenImageHeaderBytes = 7;

// Loads the data bytes of a screen image file into the cell storage from the given byte
// offset (-32768..65535, a negative one standing for its 16-bit pattern). Raises 5 for a bad
// offset, 54 for an empty or untagged file, and the mapped error for a platform failure.
// Only the bytes that can land in the cell storage are read; the file is closed on return.
void loadScreenImage(TextScreen& screen, FileReader& files, const StringValue& name,
                     long offset = 0);

} // namespace antena
