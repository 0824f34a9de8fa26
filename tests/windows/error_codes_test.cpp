/*
 * Takes Windows error codes through both steps of the failure map: failureForWindowsError sorts a
 * code into a failure, and errorForFailure turns that failure into the run-time error number. A
 * table checks the numbers, a second test looks at the device code held between the two steps, and
 * the last feeds in codes that Windows itself sets when a file cannot be opened.
 */
#include "windows/error_codes.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace antena {
namespace {

struct ErrorCase {
    unsigned long code;
    int number; // the run-time error the failure must become
};

// Expected numbers from the failure map's two tables, by what each Windows code means.
TEST(WindowsErrorCodes, SortedIntoTheFailureKinds) {
    const ErrorCase cases[] = {
        {ERROR_FILE_NOT_FOUND, 53},
        {ERROR_PATH_NOT_FOUND, 76},
        {ERROR_TOO_MANY_OPEN_FILES, 67},
        {ERROR_ACCESS_DENIED, 75},
        {ERROR_NOT_ENOUGH_MEMORY, 7},
        {ERROR_INVALID_DRIVE, 53},
        {ERROR_CURRENT_DIRECTORY, 75},
        {ERROR_NOT_SAME_DEVICE, 74},
        {ERROR_NO_MORE_FILES, 53},
        {ERROR_WRITE_PROTECT, 70},
        {ERROR_BAD_UNIT, 57},
        {ERROR_NOT_READY, 71},
        {ERROR_BAD_COMMAND, 51},
        {ERROR_CRC, 72},
        {ERROR_BAD_LENGTH, 51},
        {ERROR_SEEK, 72},
        {ERROR_NOT_DOS_DISK, 72},
        {ERROR_SECTOR_NOT_FOUND, 72},
        {ERROR_OUT_OF_PAPER, 27},
        {ERROR_WRITE_FAULT, 72},
        {ERROR_READ_FAULT, 72},
        {ERROR_GEN_FAILURE, 57},
        // Later codes of the same kinds.
        {ERROR_OUTOFMEMORY, 7},
        {ERROR_INVALID_NAME, 76},
        {ERROR_BAD_NETPATH, 76},
        {ERROR_DIRECTORY, 76},
        {ERROR_FILENAME_EXCED_RANGE, 76},
        {ERROR_BAD_NET_NAME, 53},
        {ERROR_SHARING_VIOLATION, 75},
        {ERROR_LOCK_VIOLATION, 75},
        {ERROR_DISK_FULL, 72},
        {ERROR_HANDLE_DISK_FULL, 72},
        {ERROR_NO_MEDIA_IN_DRIVE, 71},
        {ERROR_UNRECOGNIZED_MEDIA, 72},
        {ERROR_IO_DEVICE, 57},
        {ERROR_DEVICE_NOT_CONNECTED, 57},
        // Everything else is "any other failure".
        {ERROR_INVALID_FUNCTION, 51},
        {ERROR_INVALID_HANDLE, 51},
        {ERROR_BAD_ENVIRONMENT, 51},
        {ERROR_BAD_FORMAT, 51},
        {ERROR_BAD_EXE_FORMAT, 51},
        {ERROR_FILE_EXISTS, 51},
        {ERROR_SHARING_BUFFER_EXCEEDED, 51},
    };
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run reports all the
    // wrong codes. The message adds the Windows code because many cases share a number.
    for (const ErrorCase& c : cases)
        EXPECT_EQ(errorForFailure(failureForWindowsError(c.code)), c.number) << "code " << c.code;
}

// The device code is optional: a refused access also becomes a run-time error (75), but no device
// is at fault, so the field must stay empty.
TEST(WindowsErrorCodes, DeviceFailuresCarryTheirDeviceCode) {
    EXPECT_EQ(failureForWindowsError(ERROR_WRITE_PROTECT).deviceCode, DeviceCode::writeProtected);
    EXPECT_EQ(failureForWindowsError(ERROR_OUT_OF_PAPER).deviceCode, DeviceCode::outOfPaper);
    EXPECT_EQ(failureForWindowsError(ERROR_GEN_FAILURE).deviceCode, DeviceCode::generalFailure);
    EXPECT_EQ(failureForWindowsError(ERROR_ACCESS_DENIED).deviceCode, std::nullopt);
}

TEST(WindowsErrorCodes, WhatTheHostReportsForAMissingFileAndDirectory) {
    HANDLE h = CreateFileW(L"no-such-file.cdr", GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_EQ(h, INVALID_HANDLE_VALUE);
    // GetLastError holds only the latest result of the thread, so it is read before any other
    // Windows call is made. No handle needs closing, as both opens must fail.
    EXPECT_EQ(errorForFailure(failureForWindowsError(GetLastError())), 53);
    // Here the directory part is missing too, which Windows reports as a path not found instead of
    // a file not found: 76, not 53.
    h = CreateFileW(L"no-such-directory\\antena1.cdr", GENERIC_READ, FILE_SHARE_READ, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(errorForFailure(failureForWindowsError(GetLastError())), 76);
}

} // namespace
} // namespace antena
