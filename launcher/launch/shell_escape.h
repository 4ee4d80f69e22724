// Escaping of a text for use between double quotes in a /bin/sh command.
#ifndef LAUNCHER_LAUNCH_SHELL_ESCAPE_H
#define LAUNCHER_LAUNCH_SHELL_ESCAPE_H

#include "core/sstring.h"

// The text with a backslash before every double quote, backslash, dollar sign and
// backquote: inside double quotes the shell then reads it literally.
SString escapeForShell(const SString& text);

#endif
