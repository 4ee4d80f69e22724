// On Linux the listing names each entry's type where the file system knows it (d_type), so
// that most entries cost no extra system call; the others are examined.
#include "platform/directory_entry_type.h"

bool isListedDirectory(const struct dirent& entry, int directory, const std::string& prefix,
                       const MountTable& mounts) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
  return isExaminedDirectory(directory, entry.d_name, prefix, mounts);
}
