#include "console/run_errors.h"
#include "posix/host_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace antena {
namespace {

TEST(PlatformFailureMap, FailureCodes) {
    const int expected[] = {51, 51, 53, 76, 67, 75, 51, 51, 7,  51, 51,
                            51, 51, 51, 51, 53, 75, 74, 53, 51, 51};
    for (int code = 0; code < static_cast<int>(std::size(expected)); ++code)
        EXPECT_EQ(errorForFailureCode(static_cast<FailureCode>(code)), expected[code])
            << "code " << code;
    EXPECT_EQ(errorForFailureCode(static_cast<FailureCode>(200)), 51);
}

TEST(PlatformFailureMap, DeviceCodes) {
    const int expected[] = {70, 57, 71, 51, 72, 51, 72, 72, 72, 27, 72, 72, 57, 51, 51, 51};
    for (int code = 0; code < 16; ++code)
        EXPECT_EQ(errorForDeviceCode(static_cast<DeviceCode>(code)), expected[code])
            << "code " << code;
}

TEST(PlatformFailureMap, DeviceFailureTakesPrecedence) {
    EXPECT_EQ(errorForFailure({FailureCode::fileNotFound}), 53);
    EXPECT_EQ(errorForFailure({FailureCode::fileNotFound, DeviceCode::notReady}), 71);
    EXPECT_EQ(errorForFailure({static_cast<FailureCode>(0), DeviceCode::outOfPaper}), 27);
}

TEST(PlatformFailureMap, HostErrorsByKind) {
    const struct {
        int error;
        int number;
    } cases[] = {
        {ENOENT, 53},    {ENOTDIR, 76},     {ELOOP, 76},  {ENAMETOOLONG, 76}, {EMFILE, 67},
        {ENFILE, 67},    {EACCES, 75},      {EPERM, 75},  {EISDIR, 75},       {ENOMEM, 7},
        {ENODEV, 53},    {ENXIO, 53},       {EXDEV, 74},  {EROFS, 70},        {EBUSY, 71},
        {ENOMEDIUM, 71}, {EMEDIUMTYPE, 72}, {ENOSPC, 72}, {EIO, 72},          {ESTALE, 57},
        {ENOEXEC, 51},   {E2BIG, 51},       {EINVAL, 51},
    };
    for (auto c : cases)
        EXPECT_EQ(errorForFailure(failureForErrno(c.error)), c.number) << "errno " << c.error;
}

} // namespace
} // namespace antena
