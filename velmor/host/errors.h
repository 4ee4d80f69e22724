// The one mapping from host errno values to OS/2 return codes.
#ifndef VELMOR_HOST_ERRORS_H
#define VELMOR_HOST_ERRORS_H

#include "os2/os2.h"

namespace os2host {

APIRET apiretFromErrno(int error);

}  // namespace os2host

#endif
