// Whether an entry that a directory listing returned is a directory: the part of the walk's
// directory reads that differs by platform (directory_entry_type_linux.cc: the listing's own
// type; directory_entry_type_posix.cc: the entry examined). Private to launcher/platform;
// called by the walking thread and the reader threads alike.
#ifndef LAUNCHER_PLATFORM_DIRECTORY_ENTRY_TYPE_H
#define LAUNCHER_PLATFORM_DIRECTORY_ENTRY_TYPE_H

#include <dirent.h>

#include <string>

#include "platform/mount_table.h"

// entry: as readdir returned it from the directory open on the descriptor `directory`, whose
// path followed by a separator is `prefix`. Symbolic links never count as directories.
bool isListedDirectory(const struct dirent& entry, int directory, const std::string& prefix,
                       const MountTable& mounts);

// The entry examined, for a listing that names no type (directory_entry_type_unix.cc). A
// mount point counts as a directory unexamined: examining it would wait for its file system,
// which hangs when its server is gone, and the walk reads it when it gets there. An entry
// that cannot be examined because its directory is readable but not searchable also counts
// as one: nothing can be reached through it, and as a directory it is passed over unlisted,
// never reported as a file.
bool isExaminedDirectory(int directory, const char* name, const std::string& prefix,
                         const MountTable& mounts);

#endif  // LAUNCHER_PLATFORM_DIRECTORY_ENTRY_TYPE_H
