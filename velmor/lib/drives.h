// The boot drive and the test of a drive letter, used by several exports.
#ifndef VELMOR_DRIVES_H
#define VELMOR_DRIVES_H

#include "os2/os2.h"

namespace velmor {

// Writes the boot drive letter into buffer[0]; the buffer is untouched on failure.
APIRET queryBootDrive(char* buffer);

// True when `path` starts with the letter of an existing drive and a colon; that letter is
// then upper-cased in `path`. The rest of the path is not examined.
bool checkDrive(char* path);

}  // namespace velmor

#endif
