// The numbers of the Windows edition are the native ones: long double is the x87 extended
// format there too, and the processor computes at its full precision.
#include "console/numeric_types.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <type_traits>

namespace antena {
namespace {

// The software real reports the extended format's digits and exponent too: only the type
// itself says which one this build took.
static_assert(std::is_same_v<WorkingReal, long double>,
              "the Windows build fell back to the software working real");

TEST(WindowsToolchain, LongDoubleIsTheExtendedFormat) {
    EXPECT_EQ(LDBL_MANT_DIG, 64);
    EXPECT_EQ(std::numeric_limits<long double>::digits, 64);
    EXPECT_EQ(std::numeric_limits<long double>::max_exponent, 16384);
}

TEST(WindowsToolchain, ArithmeticKeepsTheSixtyFourBitSignificand) {
    // With the x87 precision control at 53 bits (as some Windows run times leave it) the
    // sum would round back to 1.
    volatile WorkingReal one = 1.0L;
    volatile WorkingReal lastBit = 0x1p-63L;
    WorkingReal sum = one + lastBit;
    EXPECT_NE(sum, one);
    volatile WorkingReal third = one / 3.0L;
    EXPECT_NE(static_cast<double>(third) - third, 0.0L);
    unsigned short control = 0;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    EXPECT_EQ(control & 0x0300, 0x0300) << "precision control " << std::hex << control;
    EXPECT_EQ(control & 0x0C00, 0x0000) << "rounding control " << std::hex << control;
}

} // namespace
} // namespace antena
