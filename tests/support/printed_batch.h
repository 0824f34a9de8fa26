// A batch run through print mode or CSV mode into temporary files, and what it wrote.
#pragma once

#include "app/batch_entries.h"
#include "app/output.h"
#include "app/print_mode.h"
#include "posix/file_reader.h"

#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace antena::test {

struct Printed {
    std::string out, err;
    bool allPrinted;
};

// Everything written to `f`, which is closed.
inline std::string readBack(std::FILE* f) {
    std::rewind(f);
    std::string s;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, f)) s.append(buffer, n);
    std::fclose(f);
    return s;
}

// The screens (with the drawing from assets/) or the CSV rows of the entries.
inline Printed printBatch(EntrySource& entries, bool csv) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    HostFileReader files({ANTENA_SOURCE_DIR "/assets"});
    Output output(out);
    const bool ok = csv ? printCsv(entries, output, err).allPrinted
                        : printScreens(entries, files, std::nullopt, output, err).allPrinted;
    return {readBack(out), readBack(err), ok};
}

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

} // namespace antena::test
