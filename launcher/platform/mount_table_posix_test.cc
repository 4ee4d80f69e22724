// The mount table of the POSIX build: a table in the format of Solaris' /etc/mnttab, and the
// walk that stays out of the pseudo file systems and automount points it names. These tests
// run through mnttab_view (tests/support), which shows the machine's mounts at /etc/mnttab.
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/launcher.h"
#include "platform/file_navigator.h"
#include "platform/mount_table.h"
#include "platform/platform_impl.h"
#include "platform/test_support/platform_fixtures.h"
#include "support/log_capture.h"
#include "support/scratch_directory.h"
#include "support/solaris_mount_table.h"

using test_support::ScratchDirectory;

namespace {

// lstat does not follow a final symbolic link, so /proc/self gives the device of the proc mount
// that holds the link. A path that cannot be read gives 0.
dev_t deviceOf(const char* path) {
  struct stat info;
  return lstat(path, &info) == 0 ? info.st_dev : 0;
}

// Lines as Solaris 10 and 11 write them, and lines that the table passes over.
const char kTable[] =
    "rpool/ROOT/s11\t/\tzfs\tdev=4010002\t1700000000\n"
    "/devices\t/devices\tdevfs\tdev=8580000\t1700000001\n"
    "/dev\t/dev\tdev\tdev=85c0000\t1700000002\n"
    "ctfs\t/system/contract\tctfs\tdev=8600001\t1700000003\n"
    "proc\t/proc\tproc\tdev=8640000\t1700000004\n"
    "mnttab\t/etc/mnttab\tmntfs\tdev=8680001\t1700000005\n"
    "swap\t/system/volatile\ttmpfs\txattr,dev=86c0001\t1700000006\n"
    "objfs\t/system/object\tobjfs\tdev=8700001\t1700000007\n"
    "sharefs\t/etc/dfs/sharetab\tsharefs\tdev=8740001\t1700000008\n"
    "fd\t/dev/fd\tfd\trw,dev=8880001\t1700000009\n"
    "-hosts\t/net\tautofs\tnosuid,indirect,ignore,nobrowse,dev=8980001\t1700000010\n"
    "auto_home\t/home\tautofs\tindirect,ignore,nobrowse,dev=8980002\t1700000011\n"
    "/etc/auto_direct\t/data\tautofs\tdirect,ignore,dev=8980003\t1700000012\n"
    "server:/export\t/net/server/export\tnfs\tvers=4,xattr,dev=8a00001\t1700000013\n"
    "server:/u\t/mnt/my disk\tnfs\trw,DEV=1,dev=8a00002\t1700000014\n"
    "not a mount line\n"
    "x\t/four-fields\tproc\tdev=8b00001\n"
    "x\t/six-fields\tproc\tdev=8b00002\t1\textra\n"
    "x\trelative\tproc\tdev=8b00003\t1\n"
    "x\t/no-type\t\tdev=8b00004\t1\n"
    "x\t/malformed\tproc\tdev=8zz\t1\n"
    "x\t/hex-prefix\tproc\tdev=0x8b00005\t1\n"
    "x\t/negative\tproc\tdev=-8b00006\t1\n"
    "x\t/wide\tproc\tdev=1008b00007\t1\n"
    "x\t/no-device\tproc\trw\t1\n"
    "x\t/widest\tproc\tdev=ffffffff\t1\n";

// Feeds the whole table to the parser once and then asks it by device number and by path. The two
// kinds of question are kept apart because a line can answer one and not the other.
TEST(MountTableTest, ReadsTheSolarisTableAndItsPseudoFileSystems) {
  MountTable table;
  table.parse(kTable);
  struct Case {
    const char* name;
    unsigned long device;
    // True when the directory asked about is the root of its mount. The answer turns on it for
    // automount entries: 0x8980001, an indirect map, is walked at its root and skipped below it,
    // while 0x8980003, a direct one, is skipped at the root itself.
    bool mountRoot;
    const char* skipped;  // null: walked
  };
  // Most of the malformed lines name the type proc, so one accepted by mistake would answer "proc"
  // instead of null. The wide number 1008b00007 would become 0x8b00007 if cut to 32 bits, and
  // -8b00006 would wrap to 0xf74ffffa; those are the devices asked for here.
  const Case cases[] = {
      {"zfs, the root", 0x4010002, true, nullptr},
      {"devfs", 0x8580000, true, "devfs"},
      {"dev", 0x85c0000, true, "dev"},
      {"ctfs, the process contracts", 0x8600001, true, "ctfs"},
      {"proc", 0x8640000, true, "proc"},
      {"below the mount point of proc", 0x8640000, false, "proc"},
      {"mntfs, the table itself", 0x8680001, true, "mntfs"},
      {"tmpfs on swap", 0x86c0001, true, nullptr},
      {"objfs, the kernel's objects", 0x8700001, true, "objfs"},
      {"sharefs", 0x8740001, true, "sharefs"},
      {"fd, the descriptors", 0x8880001, true, "fd"},
      {"an indirect map's root lists its keys", 0x8980001, true, nullptr},
      {"a key of an indirect map not mounted yet", 0x8980001, false, "autofs"},
      {"the home directories' map", 0x8980002, true, nullptr},
      {"a direct automount point not mounted yet", 0x8980003, true, "autofs"},
      {"NFS", 0x8a00001, true, nullptr},
      {"an option that merely looks like dev= in another case", 0x1, true, nullptr},
      {"four fields, no time", 0x8b00001, true, "proc"},
      {"six fields", 0x8b00002, true, nullptr},
      {"a mount point that is not absolute", 0x8b00003, true, nullptr},
      {"no type", 0x8b00004, true, nullptr},
      {"a prefixed hexadecimal number", 0x8b00005, true, nullptr},
      {"a negative number", static_cast<unsigned long>(-0x8b00006L) & 0xFFFFFFFFul, true,
       nullptr},
      {"a number beyond 32 bits is not cut short", 0x8b00007, true, nullptr},
      {"the largest 32-bit number", 0xFFFFFFFFul, true, "proc"},
      {"a device the table does not hold", 0x1234, true, nullptr},
  };
  for (const Case& c : cases) {
    // EXPECT_STREQ takes two null pointers as equal and a null and a text as different, so walked
    // and skipped rows need no separate checks.
    EXPECT_STREQ(table.skippedFileSystem(static_cast<dev_t>(c.device), c.mountRoot), c.skipped)
        << c.name;
  }

  struct MountPointCase {
    const char* name;
    std::string path;
    bool mounted;
  };
  // A line's mount point is recorded before its options are read, so /malformed and /no-device
  // count as mount points although no device leads to them. A line with a wrong field count or a
  // relative path leaves nothing. Paths are compared whole: /net and /net/server/export are in the
  // table, yet /net/server is no mount point.
  const MountPointCase mountPoints[] = {
      {"the root", "/", true},
      {"a blank belongs to the mount point", "/mnt/my disk", true},
      {"an automount point", "/data", true},
      {"a mount point with a malformed device number", "/malformed", true},
      {"a mount point without a device number", "/no-device", true},
      {"a line of six fields", "/six-fields", false},
      {"a relative mount point", "relative", false},
      {"below a mount point", "/net/server", false},
  };
  for (const MountPointCase& c : mountPoints) {
    EXPECT_EQ(table.isMountPoint(c.path), c.mounted) << c.name;
  }

  MountTable none;
  none.parse("");
  EXPECT_TRUE(none.empty());
}

// Covers the ways a table is loaded from disk: a written copy of the table above, the running
// system's own, and a file that does not exist.
TEST(MountTableTest, TheSystemsTableIsEtcMnttab) {
  EXPECT_STREQ(MountTable::systemTablePath(), "/etc/mnttab");
  ScratchDirectory tree{"platform-test-", true};
  const std::string fixture = tree.write("mnttab", kTable);
  MountTable fromFile;
  std::string problem;
  ASSERT_TRUE(fromFile.loadFrom(fixture, &problem)) << problem;
  EXPECT_STREQ(fromFile.skippedFileSystem(0x8600001, true), "ctfs");

  // mnttab_view shows this machine's mounts there.
  MountTable system;
  ASSERT_TRUE(system.load(&problem)) << problem;
  // This holds only when the dev= number in the shown table, read back as hexadecimal, equals the
  // st_dev that the running system reports for its proc mount.
  EXPECT_STREQ(system.skippedFileSystem(deviceOf("/proc/self"), true), "proc");
  EXPECT_TRUE(system.isMountPoint("/proc"));

  MountTable missing;
  EXPECT_FALSE(missing.loadFrom(tree.path("none"), &problem));
  EXPECT_EQ(problem, tree.path("none") + ": " + std::strerror(ENOENT));
  EXPECT_TRUE(missing.empty());
}

// Records the directories that the walk lists and the files it reports.
class Recorder : public FileNavigator {
 public:
  Recorder() : FileNavigator(true, 4) {}
  // Returns false for each file so that the walk goes on; the test needs files from more than one
  // directory.
  bool processFile(const SString& path) override {
    // The leading "F " keeps a visited file apart from the same path in a log line, since both end
    // up in one text.
    seen += std::string("F ") + path.c_str() + "\n";
    return false;
  }
  std::string seen;
};

// The mounts and the replaced table belong to the child alone. Its standard output is the only way
// back: the visited files, a line "====", then the walk's log.
TEST(MountTableTest, TheWalkStaysOutOfWhatTheSolarisTableNamesPseudoOrNotMounted) {
  // File systems of our own in a mount namespace of a child process, named in its table as
  // Solaris names its pseudo file systems and automount points.
  ScratchDirectory tree{"platform-test-", true};
  // These directories are the mount points, so they must exist before the child mounts anything on
  // them.
  for (const char* dir : {"t/proc", "t/contract", "t/fd", "t/home", "t/memory"})
    tree.directory(dir);
  // An ordinary directory with nothing mounted on it, which the walk must enter.
  tree.write("t/plain/status");
  const std::string root = tree.path("t");
  std::string seen = runInChildProcess([&] {
    std::string problem;
    if (!test_support::enterPrivateMountNamespace(&problem)) {
      std::printf("no mount namespace: %s\n", problem.c_str());
      return;
    }
    bool mounted = mount("proc", (root + "/proc").c_str(), "proc", 0, nullptr) == 0;
    // Each status file is created after its mount and so lies in the mounted file system. Without
    // a file there, its absence from the walk's report would prove nothing. Once a step fails, the
    // && skips the remaining mounts.
    for (const char* dir : {"/contract", "/fd", "/home", "/memory"}) {
      mounted = mounted &&
                mount("tmpfs", (root + dir).c_str(), "tmpfs", 0, "size=64k") == 0 &&
                std::fclose(std::fopen((root + dir + "/status").c_str(), "w")) == 0;
    }
    // Three of the tmpfs mounts are given other types in the table. /memory is left out of the map
    // and stays a plain tmpfs, which shows that the walk judges by the table's type and does not
    // shun every mount.
    const std::map<std::string, std::string> solarisTypes = {
        {root + "/contract", "ctfs"}, {root + "/fd", "fd"}, {root + "/home", "autofs"}};
    // The table is shown only when all mounts worked. The message below therefore prints both
    // errno, for a mount, and problem, for the table.
    if (!mounted || !test_support::showMnttab(test_support::currentMnttab(solarisTypes),
                                              &problem)) {
      std::printf("cannot mount: %s %s\n", std::strerror(errno), problem.c_str());
      return;
    }
    // The capture must be in place before the walk starts. Its file lies inside the tree being
    // walked and may be reported too, which does not matter because the checks look for particular
    // lines.
    test_support::LogCapture log(root + "/plain/walk.log");
    Recorder walker;
    walker.process(root.c_str());
    std::printf("%s====\n%s", walker.seen.c_str(), log.contents().c_str());
  });
  // The child's early returns print a reason but no "====", so a failed setup stops here with that
  // reason shown.
  ASSERT_NE(seen.find("====\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("F " + root + "/memory/status\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("F " + root + "/plain/status\n"), std::string::npos) << seen;
  // The closing slash makes each search match any file below the directory, not one particular
  // name.
  for (const char* left : {"/proc/", "/contract/", "/fd/", "/home/"}) {
    EXPECT_EQ(seen.find("F " + root + left), std::string::npos) << left << "\n" << seen;
  }
  // /home is the root of its mount, where an indirect map would be listed; it is left out as an
  // automount point of the other kind.
  for (const std::string& line :
       {"Not searching " + root + "/proc (proc file system).",
        "Not searching " + root + "/contract (ctfs file system).",
        "Not searching " + root + "/fd (fd file system).",
        "Not searching " + root + "/home (autofs file system)."}) {
    // The line feeds on both sides demand a whole log line. For the first one, the end of the
    // "====" line supplies the leading line feed.
    EXPECT_NE(seen.find("\n" + line + "\n"), std::string::npos) << line << "\n" << seen;
  }
}

}  // namespace
