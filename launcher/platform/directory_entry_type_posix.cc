// Where a listing names no types (POSIX leaves d_type out), each entry is examined.
#include "platform/directory_entry_type.h"

bool isListedDirectory(const struct dirent& entry, int directory, const std::string& prefix,
                       const MountTable& mounts) {
  return isExaminedDirectory(directory, entry.d_name, prefix, mounts);
}
