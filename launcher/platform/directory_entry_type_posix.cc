// Where a listing names no types (POSIX leaves d_type out), each entry is examined.
#include <sys/stat.h>

#include "platform/directory_entry_type.h"

bool isListedDirectory(const struct dirent& entry, int, const std::string& prefix,
                       const MountTable&) {
  struct stat info;
  return lstat((prefix + entry.d_name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
