#include "console/numeric_types.h"

#include <gtest/gtest.h>

namespace antena {
namespace {

TEST(NearestWhole, TiesGoToTheEvenNeighbourAndEverythingElseToTheNearest) {
    const struct {
        WorkingReal value;
        WorkingReal rounded;
    } cases[] = {
        {0.5, 0},    {1.5, 2},  {2.5, 2},         {-0.5, 0},        {-1.5, -2},
        {-2.5, -2},  {0.49, 0}, {0.51, 1},        {2.5000001, 3},   {-2.51, -3},
        {10.56, 11}, {3, 3},    {65535.5, 65536}, {32767.5, 32768},
    };
    for (const auto& c : cases) EXPECT_EQ(nearestWhole(c.value), c.rounded) << c.value;
}

} // namespace
} // namespace antena
