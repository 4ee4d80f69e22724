// Paths: the working directory, joining a directory and a name, splitting a path into its
// directory and its name, making a path absolute.
//
// One rule for separators, and these functions are where it lives. A join puts the platform's
// separator (PlatformImpl::getPathSeparator, "/" here) between a directory and a name once:
// never doubled, and never after an empty directory, which stands for the working directory.
// A split cuts at the last separator. A path that may come in another system's form is also
// cut at a backslash (PathForm::kAnySystem): the original launcher's path ("-tw:orig", from a
// launcher that may have run elsewhere) where its directory and side files are taken, and
// the name that a launch script gives "APPLICATION_ARCHIVE".
#ifndef LAUNCHER_PLATFORM_PATHS_H
#define LAUNCHER_PLATFORM_PATHS_H

#include "core/sstring.h"

// Which characters a split takes for separators.
enum class PathForm {
  kThisPlatform,  // the platform's separator: paths this launcher made or found on disk
  kAnySystem      // a backslash as well
};

// The whole current working directory, however long. Empty when it cannot be read; errno
// then tells why.
SString currentWorkingDirectory();

// Appends the platform path separator unless the text is empty or already ends with it.
void appendPathSeparator(SString& text);

// The directory, the path separator unless the directory is empty or already ends with one,
// then the name.
SString pathInDirectory(const SString& directory, const SString& name);

// Everything before the last separator, without it; empty when there is none, and for a
// name right below the root ("/name").
SString directoryOf(const SString& path, PathForm form = PathForm::kThisPlatform);
// Everything behind the last separator; the whole path when there is none.
SString nameOf(const SString& path, PathForm form = PathForm::kThisPlatform);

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
