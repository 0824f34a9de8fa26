// Standard input's lines into entries: whatever the bytes and however the reads cut them
// (the first byte sets the reader's block, the second the most one read brings, 1 to 64
// bytes each), every line is one entry, the same as a plain model makes of the whole text at
// once.
#include "app/batch_entries.h"
#include "fuzz_check.h"
#include "tests/support/scripted_input.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace antena;

namespace {

// A line ends at LF (the last one may have none); its entry is what comes before its first
// CR, at most longestEntry bytes.
std::vector<std::string> model(std::string_view text) {
    std::vector<std::string> entries;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        line = line.substr(0, line.find('\r'));
        entries.emplace_back(line.substr(0, LineReader::longestEntry));
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t block = 1 + data[0] % 64;
    const std::size_t chunk = 1 + data[1] % 64;
    const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
    std::vector<std::string> chunks;
    for (std::size_t at = 0; at < text.size(); at += chunk)
        chunks.emplace_back(text.substr(at, chunk));
    test::ScriptedInput in(chunks);
    std::vector<std::string> read;
    LineReader reader(in, block);
    while (auto entry = reader.next()) read.emplace_back(*entry);
    FUZZ_CHECK(reader.readError() == 0);
    FUZZ_CHECK(!reader.mayWait());
    FUZZ_CHECK(read == model(text));
    return 0;
}
