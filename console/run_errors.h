// Run-time errors: the error numbers, the one-shot error trap, the fatal report, the
// platform failure tables and the orderly end of the program.
#pragma once

#include "console/numeric_types.h"
#include "console/text_screen.h"

#include <cstdint>
#include <optional>
#include <string_view>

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

class Sound;

// The one-shot error trap: where trapped errors go, and whether one has been taken.
struct TrapState {
    std::optional<int> continuation; // none until armed
    bool engaged = false;
};

// The run time's error state: the trap, the arithmetic failure waiting for the end of its
// step, the position of the step now running, and the arithmetic of stored values.
class RunTime {
  public:
    // The program-start reset: trap not armed nor engaged, nothing pending, sound stopped.
    void resetRunTime(Sound& sound);
    void armErrorTrap(int continuation) { trap_.continuation = continuation; }
    const TrapState& trap() const { return trap_; }

    void atStep(int programPosition) { position_ = programPosition; }
    int programPosition() const { return position_; }

    // Arithmetic: a failure is remembered (the first of a step wins) and raised by
    // checkPendingError at the end of the step.
    void noteArithmeticFailure(int number) {
        if (pendingError_ == 0) pendingError_ = number;
    }
    int pendingError() const { return pendingError_; }
    void checkPendingError();
    // Rounds to Single into the variable; an overflow leaves the variable alone and error 6
    // pending.
    void store(Single& variable, WorkingReal value);
    WorkingReal divide(WorkingReal dividend, WorkingReal divisor);

    // What happens to an error that abandoned a step: a pending arithmetic error replaces
    // its number, the step's position is recorded. Returns the continuation when the trap
    // takes the error (it is then engaged), nothing when the program must end with the
    // fatal report.
    std::optional<int> takeError(RunError& error);
    const std::optional<RunError>& lastError() const { return lastError_; }

  private:
    TrapState trap_;
    int pendingError_ = 0;
    int position_ = 0;
    std::optional<RunError> lastError_;
};

// "Error", the number, " at pgm-ctr:" and the position, in attribute 7 from the start of the
// next line, with no line end after it.
void writeFatalReport(TextScreen& screen, const RunError& error);

// The start-up checks in their order; the message of the first that fails.
struct StartupConditions {
    bool fixedAreasObtained = true;
};
std::optional<std::string_view> failedStartupCheck(const StartupConditions& conditions);

// Start-up settings that are read and have no effect on this host: the arithmetic choice
// ("87") and the display retrace wait ("CGASNOWCHK").
struct StartupSettings {
    std::optional<bool> useCoprocessor;
    std::optional<bool> waitForRetrace;
};
// Each argument is the variable's value, or null when it is not set.
StartupSettings readStartupSettings(const char* coprocessor, const char* snowCheck);

} // namespace antena
