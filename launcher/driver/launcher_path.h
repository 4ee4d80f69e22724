// Finding the absolute path of the running executable from its program name.
#ifndef LAUNCHER_DRIVER_LAUNCHER_PATH_H
#define LAUNCHER_DRIVER_LAUNCHER_PATH_H

#include "core/sstring.h"

// A name that begins with a slash is the path itself. A name without any slash was found by
// the shell along PATH, so it is looked up there the same way (the first entry holding an
// executable regular file of that name; an empty entry means the working directory); only
// when no entry holds it does the working directory count. Other names are relative to the
// working directory. Relative results are made absolute with the working directory.
SString launcherPathFromProgramName(const char* programName);

#endif  // LAUNCHER_DRIVER_LAUNCHER_PATH_H
