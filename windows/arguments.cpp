/*
 * Converts the wide arguments through narrowUtf8, keeping their order.
 */
#include "windows/arguments.h"

#include "windows/files.h"

namespace antena {

std::vector<std::string> utf8Arguments(int argc, const wchar_t* const* argv) {
    std::vector<std::string> out;
    // An argc of 0 or 1 gives an empty list.
    for (int i = 1; i < argc; ++i) out.push_back(narrowUtf8(argv[i]));
    return out;
}

} // namespace antena
