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

} // namespace antena
