// On Linux the listing names each entry's type where the file system knows it (d_type), so
// that most entries cost no extra system call; the others are examined.
#include <sys/stat.h>

#include "platform/directory_entry_type.h"

bool isListedDirectory(const struct dirent& entry, int, const std::string& prefix,
                       const MountTable&) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
  struct stat info;
  return lstat((prefix + entry.d_name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
