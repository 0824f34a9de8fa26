/*
 * Resets the cell record after a clear and counts the cells a screen would still change.
 */
#include "portable/shown_cells.h"

#include <algorithm>

namespace antena {

void ShownCells::blank(TextAttribute attribute, int count) {
    // Packed as lookOf packs it: attribute 0x07 gives 0x0720, equal to a screen's byte 0 or 32 in
    // that attribute.
    const auto blankLook = static_cast<std::uint32_t>(' ' | attribute << 8);
    const auto end = looks_.begin() + count;
    std::fill(looks_.begin(), end, blankLook);
    std::fill(end, looks_.end(), unknown);
}

int ShownCells::countDiffering(const TextScreen& screen, int count) const {
    int differing = 0;
    for (int i = 0; i < count; ++i) differing += differs(screen, i);
    return differing;
}

} // namespace antena
