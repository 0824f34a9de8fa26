/*
 * Maps platform failures to run-time error numbers and decides what follows once an error has
 * abandoned a step. takeError settles the number and position, records them, and hands back the
 * trap's continuation at most once per reset; without one, the program is to end with the text of
 * writeFatalReport. The start-up helpers at the end stand apart and share no state with this.
 */
#include "console/run_errors.h"

#include "console/field_format.h"
#include "console/sound.h"

#include <cmath>

namespace antena {

std::string_view errorMeaning(int number) {
    switch (number) {
    case errOverflow: return "overflow";
    case errFileNotFound: return "file not found (antena1.cdr)";
    case errBadFileMode: return "antena1.cdr is not a screen image";
    case errPathNotFound: return "path not found";
    case errPermissionDenied: return "access denied";
    default: return "run-time error";
    }
}

int errorForFailureCode(FailureCode failureCode) {
    switch (failureCode) {
    case FailureCode::fileNotFound: return errFileNotFound;
    case FailureCode::pathNotFound: return errPathNotFound;
    case FailureCode::tooManyOpenFiles: return errTooManyFiles;
    case FailureCode::accessDenied: return errPermissionDenied;
    case FailureCode::notEnoughMemory: return errOutOfMemory;
    case FailureCode::invalidDrive: return errFileNotFound;
    case FailureCode::currentDirectory: return errPermissionDenied;
    case FailureCode::notSameDevice: return errRenameAcrossDisks;
    case FailureCode::noMoreFiles: return errFileNotFound;
    case FailureCode::other: break;
    }
    // Codes without an enumerator match no case and end here too, as error 51.
    return errDeviceIo;
}

int errorForDeviceCode(DeviceCode deviceCode) {
    switch (deviceCode) {
    case DeviceCode::writeProtected: return errWriteProtected;
    case DeviceCode::unknownUnit: return errDeviceFault;
    case DeviceCode::notReady: return errDiskNotReady;
    case DeviceCode::dataError:
    case DeviceCode::seekError:
    case DeviceCode::unknownMedium:
    case DeviceCode::sectorNotFound:
    case DeviceCode::writeFault:
    case DeviceCode::readFault: return errDiskMedia;
    case DeviceCode::outOfPaper: return errOutOfPaper;
    case DeviceCode::generalFailure: return errDeviceFault;
    case DeviceCode::unknownCommand:
    case DeviceCode::badRequestLength: break;
    }
    // Codes 13 to 15 also arrive here, since no case names them.
    return errDeviceIo;
}

int errorForFailure(PlatformFailure failure) {
    // The device code is the more specific cause: accessDenied together with writeProtected gives
    // 70, not 75.
    if (failure.deviceCode) return errorForDeviceCode(*failure.deviceCode);
    return errorForFailureCode(failure.failureCode);
}

void RunTime::resetRunTime(Sound& sound) {
    // Arming sets only the continuation, so an engaged trap stays engaged until this clears it.
    // The step position is left as it was.
    trap_ = {};
    pendingError_ = 0;
    lastError_.reset();
    if (sound.playing()) sound.stopSound();
}

std::optional<int> RunTime::takeError(RunError& error) {
    // An arithmetic failure noted earlier in the step outranks the error that was thrown. It must
    // be cleared here, or the next checkPendingError would raise it again.
    if (pendingError_ != 0) {
        error.number = pendingError_;
        pendingError_ = 0;
    }
    error.programPosition = position_;
    // Recorded before the trap is consulted, so lastError also holds errors that end the program.
    lastError_ = error;
    // An error arriving while the trap is engaged is not trapped again, which keeps a failing
    // handler from looping back to itself.
    if (!trap_.continuation || trap_.engaged) return std::nullopt;
    trap_.engaged = true;
    return trap_.continuation;
}

void writeFatalReport(TextScreen& screen, const RunError& error) {
    screen.setColors(7, 0);
    screen.endLine();
    screen.writeText("Error");
    // numberText brings its own blank on either side, so error 53 at position 120 reads "Error 53
    // at pgm-ctr: 120 ".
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
    // Unset and unrecognised values both give no answer; otherwise the first character alone
    // decides.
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
