/*
 * Checks roundHalfEven on working-format values: ties such as 2.5 go to 2 and 32767.5 to 32768,
 * other values to the nearest. EXPECT_EQ takes -0 as 0, so a zero's sign goes unchecked.
 */
#include "console/numeric_types.h"

#include <gtest/gtest.h>

namespace antena {
namespace {

TEST(RoundHalfEven, TiesGoToTheEvenNeighbourAndEverythingElseToTheNearest) {
    const struct {
        WorkingReal value;
        WorkingReal rounded;
    } cases[] = {
        {0.5L, 0},    {1.5L, 2},  {2.5L, 2},         {-0.5L, 0},        {-1.5L, -2},
        {-2.5L, -2},  {0.49L, 0}, {0.51L, 1},        {2.5000001L, 3},   {-2.51L, -3},
        {10.56L, 11}, {3, 3},     {65535.5L, 65536}, {32767.5L, 32768},
    };
    for (const auto& c : cases) EXPECT_EQ(roundHalfEven(c.value), c.rounded) << c.value;
}

} // namespace
} // namespace antena
