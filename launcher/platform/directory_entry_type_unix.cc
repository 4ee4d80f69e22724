/*
 * Tells directories from other entries, asking the mount table before any fstatat call.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/directory_entry_type.h"

bool isExaminedDirectory(int directory, const char* name, const std::string& prefix,
                         const MountTable& mounts) {
  const std::string path = prefix + name;
  if (mounts.isMountPoint(path)) return true;
  struct stat info;
  if (fstatat(directory, name, &info, AT_SYMLINK_NOFOLLOW) == 0) return S_ISDIR(info.st_mode);
  // An entry gone since the listing (ENOENT) counts as no directory.
  return errno == EACCES;
}
