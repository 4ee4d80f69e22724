// Quoting for /bin/sh of the texts that must reach a program as they are: the pass-through
// arguments and every path that the launcher itself puts into a command.
//
// A path goes into a command being assembled as a stand-in (literalPath): a run of bytes that
// holds no macro delimiter, quote, blank or comma, so that the launch script's passes and its
// argument lists carry it through untouched, whatever the path holds. shellCommand() then puts
// each path in, in the form that the shell reads literally where it stands in the finished
// command: outside quotes, inside double quotes or inside single quotes.
#ifndef LAUNCHER_LAUNCH_SHELL_ESCAPE_H
#define LAUNCHER_LAUNCH_SHELL_ESCAPE_H

#include "core/sstring.h"

// The text with a backslash before every double quote, backslash, dollar sign and
// backquote: inside double quotes the shell then reads it literally.
SString escapeForShell(const SString& text);

// The stand-in for a path; an empty path has none (it stays empty).
SString literalPath(const SString& path);
// The text with every stand-in replaced by its path as it is, for places no shell reads
// (an environment variable, a log line).
SString withPathsAsTheyAre(const SString& text);
// The command with every stand-in replaced by its path quoted for the place where it stands.
SString shellCommand(const SString& command);

#endif
