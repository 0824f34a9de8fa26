// The characters of a stretch of one screen row, as text.
#pragma once

#include "console/text_screen.h"

#include <string>

namespace antena::test {

// Columns from..to of the row, both included, from 1.
inline std::string rowText(const TextScreen& screen, int row, int from = 1,
                           int to = TextScreen::columns) {
    std::string out;
    for (int c = from; c <= to; ++c) out += static_cast<char>(screen.cell(row, c).character);
    return out;
}

} // namespace antena::test
