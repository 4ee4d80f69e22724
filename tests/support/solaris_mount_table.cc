/*
 * Turns the kernel's mountinfo text into an mnttab table and mounts that table at /etc/mnttab.
 * currentMnttab reads the text and mnttabOfMountinfo converts it line by line; showMnttab then
 * puts the result in place. The table is a snapshot, so mounts made after currentMnttab do not
 * appear in it.
 */
#include "support/solaris_mount_table.h"

#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace test_support {

namespace {

// Runs of blanks give no empty fields. An empty line or a final blank leads to one round with
// start equal to the size, which adds nothing and ends the loop.
std::vector<std::string> blankSeparated(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (start <= line.size()) {
    size_t end = line.find_first_of(" \t", start);
    if (end == std::string::npos) end = line.size();
    if (end > start) fields.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

// The kernel writes blank, tab, line feed and backslash as \ooo.
std::string unescaped(const std::string& field) {
  std::string text;
  for (size_t i = 0; i < field.size(); ++i) {
    // For \040 the sum is 0 * 64 + 4 * 8 + 0 = 32, a blank. The first digit stops at 3 so that the
    // value fits a byte (\377 is 255). Other backslashes are kept as they are.
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      text.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                       (field[i + 3] - '0')));
      i += 3;
    } else {
      text.push_back(field[i]);
    }
  }
  return text;
}

std::string failure(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

std::string mnttabOfMountinfo(const std::string& mountinfo,
                              const std::map<std::string, std::string>& typeOf) {
  std::istringstream lines(mountinfo);
  std::string line;
  std::string table;
  while (std::getline(lines, line)) {
    const std::vector<std::string> field = blankSeparated(line);
    // Six fixed fields come first, then a varying number of optional ones up to a lone "-". With
    // one optional field the dash is at index 7, and type, source and options are at 8, 9 and 10.
    size_t separator = 6;
    while (separator < field.size() && field[separator] != "-") ++separator;
    // Also drops short lines and lines without a dash, so the indexes used below exist.
    if (separator + 3 >= field.size()) continue;
    const std::string mountPoint = unescaped(field[4]);
    if (mountPoint.find_first_of("\t\n") != std::string::npos) continue;
    unsigned major = 0;
    unsigned minor = 0;
    if (std::sscanf(field[2].c_str(), "%u:%u", &major, &minor) != 2) continue;
    const unsigned long long device = makedev(major, minor);
    // These are the file system's own options, after the dash; the per-mount ones in field[5] are
    // not used.
    std::string options = unescaped(field[separator + 3]);
    if (device <= 0xFFFFFFFFull) {
      char number[32];
      // Device 8:1 is 0x801 and gives ",dev=801".
      std::snprintf(number, sizeof number, ",dev=%llx", device);
      options += number;
    }
    auto renamed = typeOf.find(mountPoint);
    const std::string type =
        renamed != typeOf.end() ? renamed->second : unescaped(field[separator + 1]);
    table += unescaped(field[separator + 2]) + "\t" + mountPoint + "\t" + type + "\t" + options +
             "\t1700000000\n";
  }
  return table;
}

std::string currentMnttab(const std::map<std::string, std::string>& typeOf) {
  // If the file cannot be read, the table comes out empty and no error is reported.
  std::ifstream file("/proc/self/mountinfo");
  std::ostringstream text;
  text << file.rdbuf();
  return mnttabOfMountinfo(text.str(), typeOf);
}

bool enterPrivateMountNamespace(std::string* problem) {
  if (unshare(CLONE_NEWNS) != 0) {
    *problem = failure("unshare(CLONE_NEWNS)");
    return false;
  }
  // A new namespace copies the mounts along with their propagation. Where they are shared, mounts
  // made here would still spread to the machine, so the whole tree is made private.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    *problem = failure("making the mounts private");
    return false;
  }
  return true;
}

bool showMnttab(const std::string& text, std::string* problem) {
  // The file lives on a file system of its own, which stays reachable only through the
  // mount that shows it: the directory made for it is gone again afterwards.
  char directory[] = "/tmp/mnttab-view-XXXXXX";
  if (mkdtemp(directory) == nullptr) {
    *problem = failure("mkdtemp");
    return false;
  }
  const std::string dir = directory;
  bool shown = false;
  if (mount("mnttab-view", directory, "tmpfs", MS_NOSUID | MS_NODEV, "size=4m,mode=755") != 0) {
    *problem = failure("mounting a tmpfs on " + dir);
  } else {
    // The temporary stream closes at the end of the statement, so the text is written out before
    // the file is shown.
    std::ofstream(dir + "/mnttab") << text;
    struct stat existing;
    if (lstat("/etc/mnttab", &existing) == 0) {
      // Shown before in this namespace: the file is replaced.
      shown = mount((dir + "/mnttab").c_str(), "/etc/mnttab", nullptr, MS_BIND, nullptr) == 0;
      if (!shown) *problem = failure("binding " + dir + "/mnttab over /etc/mnttab");
    } else {
      // /etc as it is, with mnttab added: a read-only overlay of the two.
      const std::string layers = "lowerdir=" + dir + ":/etc";
      // The leftmost lowerdir is the top layer, so its mnttab is the one seen.
      shown = mount("mnttab-view", "/etc", "overlay", MS_RDONLY, layers.c_str()) == 0;
      if (!shown) *problem = failure("mounting an overlay of " + dir + " and /etc on /etc");
    }
    // The bind mount or overlay keeps the file system alive without this mount, which has to go
    // before rmdir can remove the directory.
    umount2(directory, MNT_DETACH);
  }
  rmdir(directory);
  return shown;
}

}  // namespace test_support
