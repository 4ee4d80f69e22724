// The hand-over to an embedded launcher: the running launcher is replaced by the program,
// which receives the arguments exactly as given.
#ifndef LAUNCHER_DRIVER_EMBEDDED_LAUNCHER_H
#define LAUNCHER_DRIVER_EMBEDDED_LAUNCHER_H

#include "core/sstring.h"
#include "core/string_deque.h"

// The command text for the splitter of the hand-over (CmdLine): the program in double quotes,
// then each argument in double quotes with a backslash before every double quote inside it.
SString buildEmbeddedLauncherCommand(const StringDeque& arguments);

// Replaces the launcher by arguments[0] with the whole list as its argument vector. Returns
// only when the program could not be started.
void handOverToEmbeddedLauncher(const StringDeque& arguments, const SString& workingDirectory);

#endif
