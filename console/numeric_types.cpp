/*
 * Rounds to a whole number by taking the floor and judging the exact fraction left over.
 */
#include "console/numeric_types.h"

namespace antena {

WorkingReal roundHalfEven(WorkingReal x) {
    WorkingReal whole = floorOf(x);
    const WorkingReal fraction = x - whole; // exact
    const WorkingReal half = 0.5;
    // On a tie only an odd floor steps up: 2.5 stays 2, 3.5 becomes 4.
    if (fraction > half || (fraction == half && floorOf(whole * half) != whole * half)) whole += 1;
    return whole;
}

} // namespace antena
