#include "platform/host_errors.h"

#include <cerrno>

namespace antena {

PlatformFailure failureForErrno(int error) {
    // Failure codes: 2 file not found, 3 path not found, 4 too many open files, 5 access
    // denied, 8 no memory, 15 invalid drive, 17 not the same device, 1 anything else.
    // Device codes: 0 write-protected, 1 unknown unit, 2 not ready, 7 unknown medium,
    // 10 write fault, 11 read fault, 12 general failure.
    switch (error) {
    case ENOENT: return {2};
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG: return {3};
    case EMFILE:
    case ENFILE: return {4};
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY: return {5};
    case ENOMEM: return {8};
    case ENODEV:
    case ENXIO: return {15};
    case EXDEV: return {17};
    case EROFS: return {1, 0};
    case EAGAIN:
    case EBUSY:
    case ENOMEDIUM:
    case ETIMEDOUT: return {1, 2};
    case EMEDIUMTYPE: return {1, 7};
    case ENOSPC:
    case EDQUOT: return {1, 10};
    case EIO: return {1, 11};
    case ESTALE:
    case EREMOTEIO: return {1, 12};
    default: return {1};
    }
}

} // namespace antena
