// Arguments (NUL-separated) through the command line. Every outcome is one of the modes; an
// invalid line gets one message line without control bytes; entries are arguments as given.
#include "app/command_line.h"
#include "fuzz_check.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

using namespace antena;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> arguments;
    while (!input.empty()) {
        std::size_t end = std::min(input.find('\0'), input.size());
        arguments.push_back(input.substr(0, end));
        input.remove_prefix(std::min(end + 1, input.size()));
    }
    CommandLine cl = parseCommandLine(arguments);
    using Mode = CommandLine::Mode;
    if (cl.mode == Mode::Invalid) {
        FUZZ_CHECK(!cl.problem.empty());
        for (char c : cl.problem) {
            auto u = static_cast<unsigned char>(c);
            FUZZ_CHECK(u >= 0x20 && u != 0x7F);
        }
        return 0;
    }
    FUZZ_CHECK(cl.problem.empty());
    for (std::string_view entry : cl.entries)
        FUZZ_CHECK(std::find(arguments.begin(), arguments.end(), entry) != arguments.end());
    if (cl.mode == Mode::PrintScreens || cl.mode == Mode::PrintCsv) FUZZ_CHECK(!cl.entries.empty());
    if (cl.mode == Mode::Interactive) FUZZ_CHECK(cl.entries.empty());
    return 0;
}
