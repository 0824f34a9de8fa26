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

// A few words on what an error number means, for a report outside the screen: the numbers a
// printed entry can meet are named, every other one is "run-time error". The screen image
// is the drawing the program loads, so its two failures name it.
std::string_view errorMeaning(int number);

// Thrown by a service that fails: the step that raised it is abandoned. The program flow
// fills in the position of the failing step when it takes the error.
struct RunError {
    int number = 0;
    int programPosition = 0;
};

[[noreturn]] inline void raiseRunError(int number) {
    throw RunError{number, 0};
}

// How the platform reports a failed file or program operation (open, read, close, run).
enum class FailureCode : int {
    other = 1, // and every code without a name here
    fileNotFound = 2,
    pathNotFound = 3,
    tooManyOpenFiles = 4,
    accessDenied = 5,
    notEnoughMemory = 8,
    invalidDrive = 15,
    currentDirectory = 16, // an attempt to remove the current directory
    notSameDevice = 17,
    noMoreFiles = 18,
};

// A device failure the platform reports while it carries out such an operation (0-15).
enum class DeviceCode : int {
    writeProtected = 0,
    unknownUnit = 1,
    notReady = 2,
    unknownCommand = 3,
    dataError = 4, // check sum
    badRequestLength = 5,
    seekError = 6,
    unknownMedium = 7,
    sectorNotFound = 8,
    outOfPaper = 9,
    writeFault = 10,
    readFault = 11,
    generalFailure = 12, // 13-15: other
};

struct PlatformFailure {
    FailureCode failureCode = FailureCode::other;
    std::optional<DeviceCode> deviceCode = std::nullopt; // none: no device failed
};

// The platform failure map: the error number for a failure code, for a device-failure code,
// and for a whole failure (a device failure takes precedence).
int errorForFailureCode(FailureCode failureCode);
int errorForDeviceCode(DeviceCode deviceCode);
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
    // Inline, as they run for every value of every entry of a batch.
    void checkPendingError() {
        if (pendingError_ != 0) raiseRunError(pendingError_);
    }
    // Rounds to Single into the variable; an overflow leaves the variable alone and error 6
    // pending.
    void store(Single& variable, WorkingReal value) {
        if (isNaN(value)) {
            noteArithmeticFailure(errIllegalCall);
        } else if (auto rounded = roundToSingle(value)) {
            variable = *rounded;
        } else {
            noteArithmeticFailure(errOverflow);
        }
    }
    WorkingReal divide(WorkingReal dividend, WorkingReal divisor) {
        if (divisor == 0) {
            noteArithmeticFailure(errDivisionByZero);
            return 0;
        }
        return dividend / divisor;
    }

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
