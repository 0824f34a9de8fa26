#include "console/numeric_types.h"

#include <cmath>

namespace antena {

std::optional<Single> roundToSingle(WorkingReal x) {
    // The midpoint between the largest Single and 2^128 rounds up (the largest Single has an
    // odd significand), so it already overflows.
    constexpr WorkingReal limit = 0x1.ffffffp127L;
    if (!std::isfinite(x) || std::fabs(x) >= limit) return std::nullopt;
    return static_cast<Single>(x);
}

WorkingReal roundHalfEven(WorkingReal x) {
    WorkingReal whole = std::floor(x);
    const WorkingReal fraction = x - whole;
    if (fraction > 0.5L || (fraction == 0.5L && std::fmod(whole, 2.0L) != 0)) whole += 1;
    return whole;
}

} // namespace antena
