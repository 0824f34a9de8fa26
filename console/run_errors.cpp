#include "console/run_errors.h"

#include "console/field_format.h"
#include "console/sound.h"

#include <cmath>

namespace antena {

int errorForFailureCode(int failureCode) {
    switch (failureCode) {
    case 2: return errFileNotFound;
    case 3: return errPathNotFound;
    case 4: return errTooManyFiles;
    case 5: return errPermissionDenied;
    case 8: return errOutOfMemory;
    case 15: return errFileNotFound;
    case 16: return errPermissionDenied;
    case 17: return errRenameAcrossDisks;
    case 18: return errFileNotFound;
    default: return errDeviceIo;
    }
}

int errorForDeviceCode(int deviceCode) {
    switch (deviceCode) {
    case 0: return errWriteProtected;
    case 1: return errDeviceFault;
    case 2: return errDiskNotReady;
    case 4:
    case 6:
    case 7:
    case 8:
    case 10:
    case 11: return errDiskMedia;
    case 9: return errOutOfPaper;
    case 12: return errDeviceFault;
    default: return errDeviceIo;
    }
}

int errorForFailure(PlatformFailure failure) {
    if (failure.deviceCode >= 0) return errorForDeviceCode(failure.deviceCode);
    return errorForFailureCode(failure.failureCode);
}

void RunTime::resetRunTime(Sound& sound) {
    trap_ = {};
    pendingError_ = 0;
    lastError_.reset();
    if (sound.playing()) sound.stopSound();
}

void RunTime::checkPendingError() {
    if (pendingError_ != 0) raiseRunError(pendingError_);
}

void RunTime::store(Single& variable, WorkingReal value) {
    if (isNaN(value)) {
        noteArithmeticFailure(errIllegalCall);
    } else if (auto rounded = roundToSingle(value)) {
        variable = *rounded;
    } else {
        noteArithmeticFailure(errOverflow);
    }
}

WorkingReal RunTime::divide(WorkingReal dividend, WorkingReal divisor) {
    if (divisor == 0) {
        noteArithmeticFailure(errDivisionByZero);
        return 0;
    }
    return dividend / divisor;
}

std::optional<int> RunTime::takeError(RunError& error) {
    if (pendingError_ != 0) {
        error.number = pendingError_;
        pendingError_ = 0;
    }
    error.programPosition = position_;
    lastError_ = error;
    if (!trap_.continuation || trap_.engaged) return std::nullopt;
    trap_.engaged = true;
    return trap_.continuation;
}

void writeFatalReport(TextScreen& screen, const RunError& error) {
    screen.setColors(7, 0);
    screen.endLine();
    screen.writeText("Error");
    screen.writeText(numberText(static_cast<Single>(error.number)));
    screen.writeText(" at pgm-ctr:");
    screen.writeText(numberText(static_cast<Single>(error.programPosition)));
}

std::optional<std::string_view> failedStartupCheck(const StartupConditions& conditions) {
    // The operating-system version check has no meaning on a POSIX host: it always passes.
    // The memory check comes down to obtaining the fixed areas (screen, queues, buffers).
    if (!conditions.fixedAreasObtained) return "Program too big to fit in memory";
    // No numeric coprocessor is required, so "Missing numeric co-processor" never applies.
    return std::nullopt;
}

namespace {
std::optional<bool> yesNo(const char* value) {
    if (!value) return std::nullopt;
    switch (value[0]) {
    case 'T':
    case 't':
    case 'Y':
    case 'y': return true;
    case 'F':
    case 'f': return false;
    default: return std::nullopt;
    }
}
} // namespace

StartupSettings readStartupSettings(const char* coprocessor, const char* snowCheck) {
    // "87" may only choose between "use it" (T, Y) and "software" (F); this host's arithmetic
    // is the same either way.
    return {yesNo(coprocessor), yesNo(snowCheck)};
}

} // namespace antena
