/*
 * Pins the error numbers that failure codes, device codes and errno values are turned into. Each
 * table pairs an input with its expected number, and a failed check also prints the input code.
 * Failure and device codes are first tested alone, then together, and last the host's errno values
 * go through the whole chain.
 */
#include "console/run_errors.h"
#include "posix/host_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace antena {
namespace {

TEST(PlatformFailureMap, FailureCodes) {
    const struct {
        FailureCode code;
        int number;
    } named[] = {
        {FailureCode::other, 51},         {FailureCode::fileNotFound, 53},
        {FailureCode::pathNotFound, 76},  {FailureCode::tooManyOpenFiles, 67},
        {FailureCode::accessDenied, 75},  {FailureCode::notEnoughMemory, 7},
        {FailureCode::invalidDrive, 53},  {FailureCode::currentDirectory, 75},
        {FailureCode::notSameDevice, 74}, {FailureCode::noMoreFiles, 53},
    };
    for (auto c : named)
        EXPECT_EQ(errorForFailureCode(c.code), c.number) << "code " << static_cast<int>(c.code);
    // A code without a name is the general failure.
    for (int code : {0, 6, 7, 9, 10, 14, 19, 20, 200})
        EXPECT_EQ(errorForFailureCode(static_cast<FailureCode>(code)), 51) << "code " << code;
}

TEST(PlatformFailureMap, DeviceCodes) {
    const struct {
        DeviceCode code;
        int number;
    } named[] = {
        {DeviceCode::writeProtected, 70}, {DeviceCode::unknownUnit, 57},
        {DeviceCode::notReady, 71},       {DeviceCode::unknownCommand, 51},
        {DeviceCode::dataError, 72},      {DeviceCode::badRequestLength, 51},
        {DeviceCode::seekError, 72},      {DeviceCode::unknownMedium, 72},
        {DeviceCode::sectorNotFound, 72}, {DeviceCode::outOfPaper, 27},
        {DeviceCode::writeFault, 72},     {DeviceCode::readFault, 72},
        {DeviceCode::generalFailure, 57},
    };
    for (auto c : named)
        EXPECT_EQ(errorForDeviceCode(c.code), c.number) << "code " << static_cast<int>(c.code);
    // Device codes outside the table fall back to 51, the same number that unnamed failure codes
    // get.
    for (int code : {13, 14, 15})
        EXPECT_EQ(errorForDeviceCode(static_cast<DeviceCode>(code)), 51) << "code " << code;
}

TEST(PlatformFailureMap, DeviceFailureTakesPrecedence) {
    EXPECT_EQ(errorForFailure({FailureCode::fileNotFound}), 53);
    // Both codes are set here: fileNotFound alone gives 53, but notReady decides the result, 71.
    EXPECT_EQ(errorForFailure({FailureCode::fileNotFound, DeviceCode::notReady}), 71);
    // Failure code 0 would give 51 by itself, so 27 shows that the device code counts even when
    // the failure code has no name.
    EXPECT_EQ(errorForFailure({static_cast<FailureCode>(0), DeviceCode::outOfPaper}), 27);
}

// Each errno value goes through failureForErrno and then errorForFailure, and just the final
// number is checked. EROFS, for example, must end as 70, a number that the tables above give for a
// device code and for no failure code.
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
