/*
 * Maps errno values to DOS error numbers in three stages: the cases special to range locks, then
 * device I/O errors, then a general table. The context matters only in the first two stages, so
 * kRead gives the same numbers as kGeneral.
 */
#include "platform/host/dos_errors.h"

#include <cerrno>

namespace cardora::platform::host {

int16_t DosErrorFromErrno(int error_number, ErrnoContext context) {
  // This must come before the general table, which has other answers for some of the same values:
  // EACCES is 33 for a lock but 5 elsewhere, EINVAL 1 but 87 elsewhere.
  if (context == ErrnoContext::kRangeLock) {
    switch (error_number) {
      case EACCES:
      case EAGAIN:
        return kDosLockViolation;
      case ENOLCK:
        return kDosSharingBufferExceeded;
      case EINVAL:
      case EOPNOTSUPP:
        return kDosInvalidFunction;
      // Other values mean the same for a lock as for any call and go on to the stages below.
      default:
        break;
    }
  }
  // A device that fails: a write fault when writing, else a read fault (an
  // open or a look at a file reads the disk).
  if (error_number == EIO) return context == ErrnoContext::kWrite ? kDosWriteFault : kDosReadFault;
  switch (error_number) {
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENOTEMPTY:
    case ENXIO:
      return kDosAccessDenied;
    case EROFS:
      return kDosWriteProtected;
    case EBADF:
      return kDosInvalidHandle;
    case ENOMEM:
      return kDosInsufficientMemory;
    case EXDEV:
      return kDosNotSameDevice;
    case EBUSY:
    case ETXTBSY:
      return kDosSharingViolation;
    case EAGAIN:
      return kDosLockViolation;
    case ENOLCK:
      return kDosSharingBufferExceeded;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDosDiskFull;
    case EEXIST:
      return kDosFileExists;
    case EINVAL:
    case EOVERFLOW:
      return kDosInvalidParameter;
    case ENODEV:
      return kDosInvalidDrive;
    // Also takes errno 0, so a failed call never comes out as success.
    default:
      return kDosGeneralFailure;
  }
}

}  // namespace cardora::platform::host
