/*
 * Translates a host errno into an OS/2 return code in two stages. The context is looked at first,
 * for the few values whose meaning depends on the failing operation, and whatever it does not
 * settle goes through the general table.
 */
#include "host/errors.h"

#include <cerrno>

namespace os2host {

APIRET apiretFromErrno(int error, ErrnoContext context) {
  // ENOSPC shows the difference: here it becomes ERROR_EAS_DIDNT_FIT, in the general table
  // ERROR_DISK_FULL. Values not listed here, such as EACCES, fall through to that table.
  if (context == ErrnoContext::kExtendedAttribute) {
    switch (error) {
      case ENOTSUP: return ERROR_EAS_NOT_SUPPORTED;
      case ENOSPC:
      case E2BIG:
      case ERANGE: return ERROR_EAS_DIDNT_FIT;
      default: break;
    }
  }
  if (context == ErrnoContext::kDirectory && error == ENOENT) return ERROR_PATH_NOT_FOUND;
  switch (error) {
    case 0: return NO_ERROR;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENOTEMPTY:
    case EEXIST: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EAGAIN:
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case ENOTSUP: return ERROR_EAS_NOT_SUPPORTED;
    case E2BIG:
    case ERANGE: return ERROR_EAS_DIDNT_FIT;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    case EINTR: return ERROR_INTERRUPT;
    case ENODEV:
    case ENXIO:
    case ENOMEDIUM: return ERROR_NOT_READY;
    case EIO: return ERROR_GEN_FAILURE;
    // Unlisted values still yield an error, so an unknown failure cannot pass as NO_ERROR.
    default: return ERROR_GEN_FAILURE;
  }
}

}  // namespace os2host
