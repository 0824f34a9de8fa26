/*
 * Sorts Win32 error codes into the failure kinds the program works with, and separately turns a
 * code into a line of text. Both take the code as an argument, so the caller must fetch it before
 * another call can change it.
 */
#include "windows/error_codes.h"

#include "windows/files.h"

#include <windows.h>

namespace antena {

PlatformFailure failureForWindowsError(unsigned long code) {
    using F = FailureCode;
    using D = DeviceCode;
    // In the device cases the number less 19 is the device failure: ERROR_NOT_READY is 21, so
    // device failure 2.
    switch (code) {
    case ERROR_FILE_NOT_FOUND: return {F::fileNotFound};
    case ERROR_PATH_NOT_FOUND: return {F::pathNotFound};
    case ERROR_TOO_MANY_OPEN_FILES: return {F::tooManyOpenFiles};
    case ERROR_ACCESS_DENIED: return {F::accessDenied};
    case ERROR_NOT_ENOUGH_MEMORY: return {F::notEnoughMemory};
    case ERROR_INVALID_DRIVE: return {F::invalidDrive};
    case ERROR_CURRENT_DIRECTORY: return {F::currentDirectory};
    case ERROR_NOT_SAME_DEVICE: return {F::notSameDevice};
    case ERROR_NO_MORE_FILES: return {F::noMoreFiles};
    // Device failures, in the order of their device codes.
    case ERROR_WRITE_PROTECT: return {F::other, D::writeProtected};
    case ERROR_BAD_UNIT: return {F::other, D::unknownUnit};
    case ERROR_NOT_READY: return {F::other, D::notReady};
    case ERROR_BAD_COMMAND: return {F::other, D::unknownCommand};
    case ERROR_CRC: return {F::other, D::dataError};
    case ERROR_BAD_LENGTH: return {F::other, D::badRequestLength};
    case ERROR_SEEK: return {F::other, D::seekError};
    case ERROR_NOT_DOS_DISK: return {F::other, D::unknownMedium};
    case ERROR_SECTOR_NOT_FOUND: return {F::other, D::sectorNotFound};
    case ERROR_OUT_OF_PAPER: return {F::other, D::outOfPaper};
    case ERROR_WRITE_FAULT: return {F::other, D::writeFault};
    case ERROR_READ_FAULT: return {F::other, D::readFault};
    case ERROR_GEN_FAILURE: return {F::other, D::generalFailure};
    // Later codes for the same kinds.
    case ERROR_OUTOFMEMORY:
    case ERROR_COMMITMENT_LIMIT: return {F::notEnoughMemory};
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE: return {F::pathNotFound};
    case ERROR_BAD_NET_NAME:
    case ERROR_DEV_NOT_EXIST: return {F::invalidDrive};
    // A file that another process holds open or has locked is reported as one that access is
    // denied to.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return {F::accessDenied};
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: return {F::other, D::writeFault};
    case ERROR_NO_MEDIA_IN_DRIVE:
    case ERROR_SEM_TIMEOUT: return {F::other, D::notReady};
    case ERROR_UNRECOGNIZED_MEDIA: return {F::other, D::unknownMedium};
    case ERROR_IO_DEVICE:
    case ERROR_DEVICE_NOT_CONNECTED: return {F::other, D::generalFailure};
    // A code not listed still gives a failure, only without naming a device code.
    default: return {F::other};
    }
}

std::string windowsErrorText(unsigned long code) {
    wchar_t* text = nullptr;
    // The system allocates the buffer and stores its address in text, hence the cast; LocalFree
    // must release it. Inserts are ignored because no arguments are passed for placeholders such
    // as %1.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // Copied before the buffer is freed. A failed call gives an empty string, which ends in the
    // numbered text below.
    std::wstring words = length > 0 && text != nullptr ? std::wstring(text, length) : L"";
    if (text != nullptr) LocalFree(text);
    // "Access is denied." followed by a line break becomes the same words with two spaces at the
    // end; the next loop strips those and the full stop.
    for (wchar_t& c : words)
        if (c == L'\r' || c == L'\n') c = L' ';
    while (!words.empty() && (words.back() == L' ' || words.back() == L'.')) words.pop_back();
    if (words.empty()) return "error " + std::to_string(code);
    return narrowUtf8(words);
}

} // namespace antena
