// The mount table of the Linux build: /proc/self/mountinfo, and the walk that stays out of the
// kernel's pseudo file systems it names.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/mount_table.h"

namespace {

// lstat examines a symbolic link itself, so for /proc/self the result is the device of the file
// system that holds the link.
dev_t deviceOf(const char* path) {
  struct stat info;
  return lstat(path, &info) == 0 ? info.st_dev : 0;
}

// One text holds all the lines, and each case then looks up one device in it, so a line that is
// wrongly accepted or dropped shows under its own device number.
TEST(MountTableTest, NamesTheFileSystemsThatTheWalkStaysOutOf) {
  MountTable table;
  // The type stands behind the lone "-", whose place varies with the optional fields: index 6 in
  // the /proc line, 7 in the /sys line with "shared:7". The /short line has six fields and no "-",
  // so it adds nothing.
  table.parse(
      "26 32 0:24 / /proc rw,relatime - proc proc rw\n"
      "27 32 0:25 / /sys rw,relatime shared:7 - sysfs sysfs rw\n"
      "32 2 254:0 / / rw,relatime shared:1 master:2 - ext4 /dev/vda rw\n"
      "40 32 0:40 / /net rw,relatime - autofs /etc/auto.net rw,fd=6,pgrp=1,timeout=300,"
      "minproto=5,maxproto=5,indirect,pipe_ino=123\n"
      "41 32 0:41 / /data rw,relatime - autofs /etc/auto.direct rw,fd=6,pgrp=1,direct\n"
      "42 40 0:42 / /net/host rw - nfs4 host:/ rw,vers=4.2\n"
      "43 32 0:43 / /mnt/my\\040disk rw - fuse.sshfs me@host: rw\n"
      "44 32 0:44 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
      "45 32 0:45 / /x rw - binfmt_misc binfmt_misc rw\n"
      "not a mount line\n"
      "46 32 0:x / /bad rw - proc proc rw\n"
      "47 32 0:47 / /short rw\n"
      // Raw vertical tabs, form feeds and carriage returns belong to the mount point: the
      // kernel escapes only blank, tab, line feed and backslash.
      "50 32 8:1 / /m/a\vb\v-\vproc rw - ext4 /dev/sdb1 rw\n"
      "51 32 8:2 / /m/c\fd\f-\fsysfs\r rw - ext4 /dev/sdb2 rw\n"
      "52 32 8:3 / /m/tab\\011line\\012back\\134slash rw - xfs /dev/sdb3 rw\n"
      "53\t32\t0:53\t/\t/tabbed\trw\t-\tproc\tproc\trw\n"
      // Device numbers of more than 32 bits, or with a sign, are refused, not cut short.
      "60 32 4294967296:61 / /wide rw - proc proc rw\n"
      "61 32 0:4294967358 / /wide-minor rw - proc proc rw\n"
      "62 32 0:-62 / /negative rw - proc proc rw\n"
      "63 32 +0:63 / /plus rw - proc proc rw\n"
      "64 32 0:4294967295 / /widest rw - debugfs debugfs rw\n");
  struct Case {
    const char* name;
    unsigned major, minor;
    bool mountRoot;
    const char* skipped;  // null: walked
  };
  // The refused numbers are looked up under the values that a careless conversion would give:
  // 4294967296 cut to 32 bits is 0, 4294967358 is 62, and -62 taken as unsigned is 4294967234. The
  // limit itself, 4294967295, must still be accepted.
  const Case cases[] = {
      {"proc", 0, 24, true, "proc"},
      {"sysfs, with optional fields", 0, 25, true, "sysfs"},
      {"below the mount point of a pseudo file system", 0, 25, false, "sysfs"},
      {"the root file system, two optional fields", 254, 0, true, nullptr},
      {"an indirect map's root lists its keys", 0, 40, true, nullptr},
      {"a key of an indirect map not mounted yet", 0, 40, false, "autofs"},
      {"a direct automount point not mounted yet", 0, 41, true, "autofs"},
      {"a network file system mounted by the automounter", 0, 42, true, nullptr},
      {"a FUSE file system", 0, 43, true, nullptr},
      {"cgroup2", 0, 44, true, "cgroup2"},
      {"binfmt_misc", 0, 45, true, "binfmt_misc"},
      {"a device the table does not hold", 8, 4, true, nullptr},
      {"a line with a malformed device number is passed over", 0, 46, true, nullptr},
      {"a line without a file-system type is passed over", 0, 47, true, nullptr},
      {"vertical tabs in a mount point split no field", 8, 1, true, nullptr},
      {"form feeds and a carriage return split no field", 8, 2, true, nullptr},
      {"fields separated by tabs", 0, 53, true, "proc"},
      {"a major number beyond 32 bits is not cut to 0", 0, 61, true, nullptr},
      {"a minor number beyond 32 bits is not cut to 62", 0, 62, true, nullptr},
      {"a negative minor number is not taken as a large one", 0, 4294967234u, true, nullptr},
      {"a plus sign is refused", 0, 63, true, nullptr},
      {"the largest 32-bit number is taken", 0, 4294967295u, true, "debugfs"},
  };
  for (const Case& c : cases) {
    const char* skipped = table.skippedFileSystem(makedev(c.major, c.minor), c.mountRoot);
    // EXPECT_STREQ takes two null pointers as equal and a null as different from any string, so
    // walked devices need no separate check.
    EXPECT_STREQ(skipped, c.skipped) << c.name;
  }

  struct MountPointCase {
    const char* name;
    std::string path;
    bool mounted;
  };
  // Paths are compared whole and after unescaping. A directory below a mount point is thus no
  // mount point, and a refused line such as /wide must leave out its path as well as its device.
  const MountPointCase mountPoints[] = {
      {"the root", "/", true},
      {"an escaped blank", "/mnt/my disk", true},
      {"the escape itself is no path", "/mnt/my\\040disk", false},
      {"escaped tab, line feed and backslash", "/m/tab\tline\nback\\slash", true},
      {"raw vertical tabs", "/m/a\vb\v-\vproc", true},
      {"a raw carriage return at the end", "/m/c\fd\f-\fsysfs\r", true},
      {"a directory below a mount point", "/net/host/export", false},
      {"a refused line's mount point", "/wide", false},
  };
  for (const MountPointCase& c : mountPoints) {
    EXPECT_EQ(table.isMountPoint(c.path), c.mounted) << c.name;
  }

  MountTable none;
  none.parse("");
  EXPECT_TRUE(none.empty());
  // An empty table skips nothing: 0:24 was proc in the table above, but here nothing is known
  // about it and it is walked.
  EXPECT_EQ(none.skippedFileSystem(makedev(0, 24), true), nullptr);
}

// Reads the running system's own mounts, so it needs /proc mounted at its usual place.
TEST(MountTableTest, TheSystemsTableIsTheKernelsOwn) {
  EXPECT_STREQ(MountTable::systemTablePath(), "/proc/self/mountinfo");
  MountTable system;
  std::string problem;
  // Stops here on failure, because the checks below would then only repeat it against an empty
  // table.
  ASSERT_TRUE(system.load(&problem)) << problem;
  ASSERT_FALSE(system.empty());
  // For proc the second argument makes no difference; it matters for autofs alone.
  EXPECT_STREQ(system.skippedFileSystem(deviceOf("/proc/self"), true), "proc");
  EXPECT_TRUE(system.isMountPoint("/proc"));
  EXPECT_TRUE(system.isMountPoint("/"));

  MountTable missing;
  // The open must fail with ENOENT, as the directory does not exist either. The message is the
  // path, a colon and the system's text for that error, and the table stays empty.
  EXPECT_FALSE(missing.loadFrom("/nonexistent/mountinfo", &problem));
  EXPECT_EQ(problem, std::string("/nonexistent/mountinfo: ") + std::strerror(ENOENT));
  EXPECT_TRUE(missing.empty());
}

}  // namespace
