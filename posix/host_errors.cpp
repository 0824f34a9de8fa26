/*
 * Sorts errno values by a fixed table, adding a device code to the catch-all kind where the cause
 * is known. The path variant first asks the file system about one ambiguous case, then uses the
 * same table.
 */
#include "posix/host_errors.h"

#include <cerrno>
#include <sys/stat.h>

namespace antena {

PlatformFailure failureForErrno(int error) {
    using F = FailureCode;
    using D = DeviceCode;
    switch (error) {
    case ENOENT: return {F::fileNotFound};
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG: return {F::pathNotFound};
    case EMFILE:
    case ENFILE: return {F::tooManyOpenFiles};
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY: return {F::accessDenied};
    case ENOMEM: return {F::notEnoughMemory};
    case ENODEV:
    case ENXIO: return {F::invalidDrive};
    case EXDEV: return {F::notSameDevice};
    case EROFS: return {F::other, D::writeProtected};
    case EAGAIN:
    case EBUSY:
    case ENOMEDIUM:
    case ETIMEDOUT: return {F::other, D::notReady};
    case EMEDIUMTYPE: return {F::other, D::unknownMedium};
    case ENOSPC:
    case EDQUOT: return {F::other, D::writeFault};
    case EIO: return {F::other, D::readFault};
    case ESTALE:
    case EREMOTEIO: return {F::other, D::generalFailure};
    default: return {F::other};
    }
}

PlatformFailure failureForPath(int error, const std::string& path) {
    auto slash = path.rfind('/');
    struct stat info {};
    // For "a/b/c" the directory "a/b" is tried, and a failing stat means the directory is at
    // fault. A bare name, or one directly under the root (slash at 0), skips the test. The error
    // arrives as an argument because stat may overwrite errno.
    if (error == ENOENT && slash != std::string::npos && slash > 0 &&
        ::stat(path.substr(0, slash).c_str(), &info) != 0)
        return PlatformFailure{FailureCode::pathNotFound};
    return failureForErrno(error);
}

} // namespace antena
