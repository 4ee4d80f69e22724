// Paths: the working directory, joining a directory and a name, making a path absolute.
#ifndef LAUNCHER_PLATFORM_PATHS_H
#define LAUNCHER_PLATFORM_PATHS_H

#include "core/sstring.h"

// The whole current working directory, however long. Empty when it cannot be read; errno
// then tells why.
SString currentWorkingDirectory();

// The directory, the path separator unless the directory is empty or already ends with one,
// then the name.
SString pathInDirectory(const SString& directory, const SString& name);

// The path made absolute against the current working directory: a child run in a directory
// or a later change of directory must not change what it names. An absolute path is returned
// as it is, and so is an empty one; empty when the working directory cannot be read.
SString absolutePath(const SString& path);

// The first executable regular file of that name in the directories of a search path (the
// form of PATH: directories separated by colons, an empty one standing for the current
// directory), as the shell would find it; empty when there is none.
SString programOnSearchPath(const SString& name, const SString& searchPath);

// The path with every symbolic link resolved, as an absolute path without "." or ".."
// components; empty when it cannot be resolved.
SString resolvedPath(const SString& path);

#endif  // LAUNCHER_PLATFORM_PATHS_H
