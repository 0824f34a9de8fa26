// Run-time errors: the error numbers, the one-shot error trap, the fatal report, the
// platform failure tables and the orderly end of the program.
#pragma once

#include <cstdint>

namespace antena {

// The error numbers the run time raises.
enum ErrorNumber : int {
    errIllegalCall = 5, // argument out of range, no command interpreter, invalid operation
    errOverflow = 6,
    errOutOfMemory = 7,
    errDivisionByZero = 11,
    errOutOfStringSpace = 14,
    errOutOfPaper = 27,
    errDeviceIo = 51,
    errFileNotFound = 53,
    errBadFileMode = 54,
    errDeviceFault = 57,
    errTooManyFiles = 67,
    errWriteProtected = 70,
    errDiskNotReady = 71,
    errDiskMedia = 72,
    errRenameAcrossDisks = 74,
    errPermissionDenied = 75,
    errPathNotFound = 76,
};

// Thrown by a service that fails: the step that raised it is abandoned. The program flow
// fills in the position of the failing step when it takes the error.
struct RunError {
    int number = 0;
    int programPosition = 0;
};

[[noreturn]] inline void raiseRunError(int number) {
    throw RunError{number, 0};
}

// A failure of a file or program operation as the platform reports it: its failure code
// (2 file not found, 3 path not found, 4 too many open files, 5 access denied, 8 not enough
// memory, 15 invalid drive, 16 current directory, 17 not the same device, 18 no more files)
// and, when a device failed during the operation, the device-failure code (0-15).
struct PlatformFailure {
    int failureCode = 0;
    int deviceCode = -1; // -1: no device failure
};

// The platform failure map: the error number for a failure code, for a device-failure code,
// and for a whole failure (a device failure takes precedence).
int errorForFailureCode(int failureCode);
int errorForDeviceCode(int deviceCode);
int errorForFailure(PlatformFailure failure);

} // namespace antena
