#include "console/numeric_types.h"

namespace antena {

WorkingReal nearestWhole(WorkingReal x) {
    WorkingReal whole = floorOf(x);
    const WorkingReal fraction = x - whole; // exact
    const WorkingReal half = 0.5;
    if (fraction > half || (fraction == half && floorOf(whole * half) != whole * half)) whole += 1;
    return whole;
}

std::optional<Single> roundToSingle(WorkingReal x) {
    // The midpoint between the largest Single and 2^128 rounds up (the largest Single has an
    // odd significand), so it already overflows.
    const WorkingReal limit = 0x1.ffffffp127;
    if (!isFinite(x) || absoluteValue(x) >= limit) return std::nullopt;
    return static_cast<Single>(x);
}

} // namespace antena
