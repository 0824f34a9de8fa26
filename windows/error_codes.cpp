#include "windows/error_codes.h"

#include <windows.h>

namespace antena {
namespace {

// Any other failure: the code 1 that the map numbers 51.
constexpr int otherFailure = 1;

} // namespace

PlatformFailure failureForWindowsError(unsigned long code) {
    switch (code) {
    // The codes that are the failure kinds as they stand.
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_ACCESS_DENIED:
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_INVALID_DRIVE:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_NOT_SAME_DEVICE:
    case ERROR_NO_MORE_FILES: return {static_cast<int>(code)};
    // Device failures, in the order of their device codes 0-12.
    case ERROR_WRITE_PROTECT:
    case ERROR_BAD_UNIT:
    case ERROR_NOT_READY:
    case ERROR_BAD_COMMAND:
    case ERROR_CRC:
    case ERROR_BAD_LENGTH:
    case ERROR_SEEK:
    case ERROR_NOT_DOS_DISK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_OUT_OF_PAPER:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE: return {otherFailure, static_cast<int>(code - ERROR_WRITE_PROTECT)};
    // Later codes for the same kinds.
    case ERROR_OUTOFMEMORY:
    case ERROR_COMMITMENT_LIMIT: return {ERROR_NOT_ENOUGH_MEMORY};
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE: return {ERROR_PATH_NOT_FOUND};
    case ERROR_BAD_NET_NAME:
    case ERROR_DEV_NOT_EXIST: return {ERROR_INVALID_DRIVE};
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return {ERROR_ACCESS_DENIED};
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: return {otherFailure, ERROR_WRITE_FAULT - ERROR_WRITE_PROTECT};
    case ERROR_NO_MEDIA_IN_DRIVE:
    case ERROR_SEM_TIMEOUT: return {otherFailure, ERROR_NOT_READY - ERROR_WRITE_PROTECT};
    case ERROR_UNRECOGNIZED_MEDIA: return {otherFailure, ERROR_NOT_DOS_DISK - ERROR_WRITE_PROTECT};
    case ERROR_IO_DEVICE:
    case ERROR_DEVICE_NOT_CONNECTED: return {otherFailure, ERROR_GEN_FAILURE - ERROR_WRITE_PROTECT};
    default: return {otherFailure};
    }
}

} // namespace antena
