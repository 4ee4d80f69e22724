// Quoting for /bin/sh of a text that must reach a program as one argument, as it is: the
// user's pass-through arguments and the paths of programs that the launcher starts itself.
// The paths inside launch commands reach the shell as parameters instead
// (launch/path_parameters.h).
#ifndef LAUNCHER_LAUNCH_SHELL_ESCAPE_H
#define LAUNCHER_LAUNCH_SHELL_ESCAPE_H

#include "core/sstring.h"

// The text with a backslash before every double quote, backslash, dollar sign and
// backquote: inside double quotes the shell then reads it literally.
SString escapeForShell(const SString& text);

#endif
