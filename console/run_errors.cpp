#include "console/run_errors.h"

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

} // namespace antena
