// The mount table as the directory walk needs it: for a directory's device number, whether
// the walk must stay out of it. Where no table can be read, the table is empty and every
// directory is walked.
//
// Reading the system's table, its format and the names of the file systems that the walk
// stays out of are the platform's part (mount_table_linux.cc, mount_table_posix.cc); the
// lookup is shared (mount_table.cc).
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
  // Replaces the table by the mounts of a text in the format of the system's table; lines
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
  // The platform's name of a pseudo file system (never walked) of that type, or null.
  static const char* pseudoFileSystem(const std::string& type);
  // Orders the mounts by device, for the lookup.
  void sortByDevice();

  std::vector<Mount> m_mounts;  // ordered by device
};

#endif  // LAUNCHER_PLATFORM_MOUNT_TABLE_H
