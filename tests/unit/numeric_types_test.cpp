#include "console/numeric_types.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <optional>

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
    for (const auto& c : cases)
        EXPECT_EQ(roundHalfEven(c.value), c.rounded) << "case " << &c - cases;
}

// A Single is stored only below the midpoint between the largest one and 2^128, which rounds
// up (the largest Single is odd): there and beyond the store overflows.
TEST(RoundToSingle, OverflowsFromTheMidpointAboveTheLargestSingleOn) {
    const struct {
        WorkingReal value;
        std::optional<float> stored;
    } cases[] = {
        {0x1.fffffefffffffffep127L, 0x1.fffffep127f}, // a unit of 2^-63 below the midpoint
        {-0x1.fffffefffffffffep127L, -0x1.fffffep127f},
        {0x1.ffffffp127L, std::nullopt}, // the midpoint
        {-0x1.ffffffp127L, std::nullopt},
        {0x1p128L, std::nullopt},
        {0x1.8p200L, std::nullopt},
        {0x1.fffffep127L, 0x1.fffffep127f},
        {0x1.fffffe7ffffffffep127L, 0x1.fffffep127f},
        {0x1.ffffff7ffffffffep126L, 0x1p127f},   // rounds up inside the range
        {0x1p-150L, 0.0f},                       // halfway to the smallest: even 0
        {0x1.0000000000000002p-150L, 0x1p-149f}, // just above halfway
        {-0x1p-16000L, -0.0f},                   // far below: a signed zero
        {std::numeric_limits<WorkingReal>::infinity(), std::nullopt},
        {-std::numeric_limits<WorkingReal>::infinity(), std::nullopt},
        {std::numeric_limits<WorkingReal>::quiet_NaN(), std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<Single> stored = roundToSingle(c.value);
        ASSERT_EQ(stored.has_value(), c.stored.has_value()) << "case " << &c - cases;
        if (stored) {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(*stored),
                      std::bit_cast<std::uint32_t>(*c.stored))
                << "case " << &c - cases;
        }
    }
}

} // namespace
} // namespace antena
