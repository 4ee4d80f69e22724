// The mount table as the directory walk needs it: for a directory's device number, whether
// the walk must stay out of it. Read from /proc/self/mountinfo; where that file cannot be
// read, the table is empty and every directory is walked.
//
// Read once per walk and then only read: the walk's read-ahead threads share one table.
#ifndef LAUNCHER_PLATFORM_MOUNT_TABLE_H
#define LAUNCHER_PLATFORM_MOUNT_TABLE_H

#include <sys/types.h>

#include <string>
#include <vector>

class MountTable {
 public:
  // Replaces the table by the system's current mounts.
  void load();
  // Replaces the table by the mounts of a text in the format of /proc/self/mountinfo; lines
  // that do not have that format are passed over.
  void parse(const std::string& text);

  // The file-system type to name when a directory on the device is not walked, or null when
  // it is walked. Pseudo file systems (proc, sysfs, ...) are never walked. On autofs only the
  // root of an indirect map is walked: it lists the map's keys without mounting anything,
  // and a key that is mounted shows its own file system. Every other autofs directory is a
  // mount point not mounted yet, which merely opening would mount. mountRoot says whether
  // the directory lies on another device than the directory it was listed in.
  const char* skippedFileSystem(dev_t device, bool mountRoot) const;

  bool empty() const { return m_mounts.empty(); }

 private:
  struct Mount {
    dev_t device;
    std::string type;
    bool indirectMap;  // autofs only: the mount is the root of an indirect map
  };
  std::vector<Mount> m_mounts;  // ordered by device
};

#endif  // LAUNCHER_PLATFORM_MOUNT_TABLE_H
