/*
 * Builds a root file system on a tmpfs and moves the calling process into it with chroot. The
 * order matters: the private namespace comes first, so that the mounts stay in it, and the bind
 * mounts come before chroot, since their sources are the machine's paths. A failing step returns
 * false at once and does not undo the mounts already made.
 */
#include "support/own_root.h"

#include <limits.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/solaris_mount_table.h"

namespace test_support {

namespace {

// What programs need to run: the system's own directories.
const char* const kSystemDirectories[] = {"/usr", "/bin",   "/sbin",   "/lib",
                                          "/lib32", "/lib64", "/libx32", "/etc"};
const char kJavaRuntimes[] = "/usr/lib/jvm";

bool failed(const std::string& what, std::string* problem) {
  *problem = what + ": " + std::strerror(errno);
  return false;
}

// Uses lstat, so a link reports the device it lies on, not its target's. 0 stands for a path that
// cannot be examined.
dev_t deviceOf(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 ? info.st_dev : 0;
}

// Creates the missing directories of path, but only on the root's own file systems, never in
// a directory shown from the machine.
bool makeDirectories(const std::string& path, const std::vector<dev_t>& own,
                     std::string* problem) {
  // For /r/opt/x the rounds handle /r, /r/opt and /r/opt/x. The search starts at 1 to pass over
  // the leading slash, and in the last round npos makes substr return the whole path.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    struct stat info;
    if (lstat(part.c_str(), &info) != 0) {
      // The parent decides where the new directory would land. A bind mount keeps the device
      // number of its source, so a parent shown from the machine does not match the devices in
      // own.
      const std::string parent = part.substr(0, part.rfind('/'));
      const dev_t device = deviceOf(parent.empty() ? "/" : parent);
      bool ours = false;
      for (dev_t d : own) ours = ours || d == device;
      if (!ours) {
        *problem = part + " would be made in a directory of the machine";
        return false;
      }
      if (mkdir(part.c_str(), 0755) != 0) return failed("mkdir " + part, problem);
    }
    if (slash == std::string::npos) break;
  }
  return true;
}

}  // namespace

bool canHaveOwnRoot() { return geteuid() == 0; }

bool enterOwnRoot(const std::string& at, const std::vector<std::string>& shown,
                  std::string* problem, bool withSystem) {
  if (!enterPrivateMountNamespace(problem)) return false;
  if (mount("own-root", at.c_str(), "tmpfs", 0, "mode=755") != 0) {
    return failed("mounting a tmpfs on " + at, problem);
  }
  // Taken after the mount, so this is the device of the tmpfs and not of the directory beneath it.
  std::vector<dev_t> own = {deviceOf(at)};
  for (const char* dir : kSystemDirectories) {
    if (!withSystem) break;
    struct stat info;
    if (lstat(dir, &info) != 0) continue;
    const std::string inRoot = at + dir;
    // Where /bin is a link, say to usr/bin, the link itself is copied; a bind mount would follow
    // it. readlink adds no terminator, hence the byte kept free in target.
    if (S_ISLNK(info.st_mode)) {
      char target[PATH_MAX];
      const ssize_t n = readlink(dir, target, sizeof target - 1);
      if (n < 0) return failed(std::string("readlink ") + dir, problem);
      target[n] = '\0';
      if (symlink(target, inRoot.c_str()) != 0) return failed("symlink " + inRoot, problem);
      continue;
    }
    if (mkdir(inRoot.c_str(), 0755) != 0 ||
        mount(dir, inRoot.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
      return failed(std::string("showing ") + dir, problem);
    }
  }
  // Has to follow the bind mount of /usr, which brings the runtimes into view. The device of the
  // tmpfs that covers them joins own, so that makeDirectories can create mount points there for
  // the runtimes named in shown.
  struct stat runtimes;
  if (lstat((at + kJavaRuntimes).c_str(), &runtimes) == 0 && S_ISDIR(runtimes.st_mode)) {
    if (mount("no-runtimes", (at + kJavaRuntimes).c_str(), "tmpfs", 0, "mode=755") != 0) {
      return failed(std::string("hiding ") + kJavaRuntimes, problem);
    }
    own.push_back(deviceOf(at + kJavaRuntimes));
  }
  if (mkdir((at + "/dev").c_str(), 0755) != 0 ||
      mount("/dev", (at + "/dev").c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
    return failed("showing /dev", problem);
  }
  if (mkdir((at + "/proc").c_str(), 0555) != 0 ||
      mount("proc", (at + "/proc").c_str(), "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC,
            nullptr) != 0) {
    return failed("mounting /proc", problem);
  }
  if (mkdir((at + "/sys").c_str(), 0555) != 0 ||
      mount("sysfs", (at + "/sys").c_str(), "sysfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
            nullptr) != 0) {
    return failed("mounting /sys", problem);
  }
  // The umask cuts the mode given to mkdir, so chmod sets it in full.
  if (mkdir((at + "/tmp").c_str(), 01777) != 0 || chmod((at + "/tmp").c_str(), 01777) != 0) {
    return failed("making /tmp", problem);
  }
  for (const std::string& dir : shown) {
    if (dir.empty() || dir[0] != '/') {
      *problem = "not an absolute path: " + dir;
      return false;
    }
    const std::string inRoot = at + dir;
    if (!makeDirectories(inRoot, own, problem)) return false;
    // Not recursive, unlike the system directories: a file system mounted below dir does not
    // appear.
    if (mount(dir.c_str(), inRoot.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      return failed("showing " + dir, problem);
    }
  }
  if (chroot(at.c_str()) != 0) return failed("chroot " + at, problem);
  // chroot leaves the working directory outside the new root; this brings it inside.
  if (chdir("/") != 0) return failed("chdir /", problem);
  // The POSIX build's tests see the mounts at /etc/mnttab: there, the root's own.
  struct stat table;
  // Read after chroot, mountinfo gives the mount points as seen from the new root. Without an
  // /etc/mnttab the step is skipped and the result is still true.
  if (lstat("/etc/mnttab", &table) == 0 && !showMnttab(currentMnttab(), problem)) return false;
  return true;
}

}  // namespace test_support
