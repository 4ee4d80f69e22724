// The one mapping from host errno values to OS/2 return codes.
#ifndef VELMOR_HOST_ERRORS_H
#define VELMOR_HOST_ERRORS_H

#include "os2/os2.h"

namespace os2host {

// What the failing host call was doing: a few errno values mean something else for an
// extended attribute (ENOSPC: the EAs did not fit) or for a directory (ENOENT: no path).
enum class ErrnoContext { kFile, kDirectory, kExtendedAttribute };

APIRET apiretFromErrno(int error, ErrnoContext context = ErrnoContext::kFile);

}  // namespace os2host

#endif
