// Paths as parameters of the shell: every path that the launcher puts into a command reaches
// /bin/sh as the value of a parameter in the child's environment, never as text the shell
// parses. The value of a parameter expansion is not read again, so no byte of a path can act
// as syntax, whatever the command around it is.
//
// While a command is assembled, a path stands as a marker: a zero byte, the macro that gave
// the path, a zero byte, the path, a zero byte (macro and path as hexadecimal digits). No
// text that an assembly takes in can hold a zero byte (tag files end a line's text at one,
// side-file lines are cut at one, the environment and arguments are C texts), so no script,
// tag value or argument can forge a marker. A marker holds no macro delimiter, quote, blank,
// comma or parenthesis, so the macro passes and argument lists carry it through untouched.
#ifndef LAUNCHER_LAUNCH_PATH_PARAMETERS_H
#define LAUNCHER_LAUNCH_PATH_PARAMETERS_H

#include "core/sstring.h"
#include "core/string_deque.h"

// The marker for a path, which the macro (as a user writes it, "%TEMP_DIR%()") gave.
SString pathMarker(const SString& path, const SString& macro);

struct PathMarker {
  SString path;
  SString macro;
  unsigned length = 0;  // of the marker in the text
};
// Reads the marker that begins at text[at]; false when none does.
bool readPathMarker(const SString& text, unsigned at, PathMarker& marker);

// The text with every marker replaced by its path as it is, for places no shell reads (an
// environment variable, a log line) and for a script's expression once evaluated.
SString withPathsAsTheyAre(const SString& text);

// A command for /bin/sh -c and the environment entries ("TW_PATH_1=/opt/jdk", ...) that it
// refers to.
struct ShellCommand {
  SString text;
  StringDeque environment;

  ShellCommand() = default;
  ShellCommand(const ShellCommand&) = delete;
  ShellCommand& operator=(const ShellCommand&) = delete;
};

// The command with each marker replaced by a reference to the parameter that holds its path,
// in the form that the shell reads as exactly that value where the marker stands
// (shell_places.h). A path that stands where no parameter can, and cannot be written there as
// it is, fails the launch with "The launch script <name> places <macro> where its path cannot
// be passed safely.".
void shellCommand(const SString& text, const SString& scriptName, ShellCommand& command);

#endif
