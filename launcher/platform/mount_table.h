// The mount table as the directory walk needs it: for a directory's device number, whether
// the walk must stay out of it, and which paths are mount points. Where no table can be
// read, the table is empty and every directory is walked.
//
// The system's table, its format and the names of the file systems that the walk stays out
// of are the platform's part (mount_table_linux.cc: /proc/self/mountinfo;
// mount_table_posix.cc: a table in the format of Solaris' /etc/mnttab); reading and the
// lookups are shared (mount_table.cc).
//
// Read once per walk and then only read: the walk's read-ahead threads share one table.
#ifndef LAUNCHER_PLATFORM_MOUNT_TABLE_H
#define LAUNCHER_PLATFORM_MOUNT_TABLE_H

#include <sys/types.h>

#include <string>
#include <vector>

class MountTable {
 public:
  // Replaces the table by the system's current mounts. False when the system's table cannot
  // be read: the table is then empty, and problem (when given) says why, for the log.
  bool load(std::string* problem = nullptr);
  // As load, from the file at path.
  bool loadFrom(const std::string& path, std::string* problem = nullptr);
  // Replaces the table by the mounts of a text in the format of the system's table; lines
  // that do not have that format are passed over.
  void parse(const std::string& text);
  // The path of the system's table.
  static const char* systemTablePath();

  // The file-system type to name when a directory on the device is not walked, or null when
  // it is walked. Pseudo file systems (proc, sysfs, ...) are never walked. On autofs only the
  // root of an indirect map is walked: it lists the map's keys without mounting anything,
  // and a key that is mounted shows its own file system. Every other autofs directory is a
  // mount point not mounted yet, which merely opening would mount. mountRoot says whether
  // the directory lies on another device than the directory it was listed in.
  const char* skippedFileSystem(dev_t device, bool mountRoot) const;

  // Whether something is mounted at the path (absolute, without a trailing separator, as the
  // walk forms the paths below a root "/"). Such an entry is known to be a directory without
  // examining it, which would wait for a file system whose server is gone.
  bool isMountPoint(const std::string& path) const;

  bool empty() const { return m_mounts.empty() && m_mountPoints.empty(); }

 private:
  struct Mount {
    dev_t device;
    std::string type;
    bool indirectMap;  // autofs only: the mount is the root of an indirect map
  };
  // The platform's name of a pseudo file system (never walked) of that type, or null.
  static const char* pseudoFileSystem(const std::string& type);
  // Adds the mount of one line of the system's table; a line that does not have the table's
  // format adds nothing. The platform's file (mount_table_<platform>.cc) reads it.
  void addLine(const std::string& line);
  // Orders the mounts by device and the mount points by path, for the lookups.
  void index();

  std::vector<Mount> m_mounts;              // those with a device number, ordered by device
  std::vector<std::string> m_mountPoints;   // ordered
};

#endif  // LAUNCHER_PLATFORM_MOUNT_TABLE_H
