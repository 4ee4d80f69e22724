/*
 * Collects drives and settings in m_config and hands them to the host with apply(); a later change
 * reaches the host only through another apply(). The file helpers bypass the simulated system:
 * hostPath() turns an OS/2 path into a path below m_root, and the ordinary host calls do the rest.
 * Tests can therefore prepare files and check results independently of the code under test.
 * trace() and clearTrace() use the same mapping for os2trace.log in the root of each drive that
 * has a host directory, and snapshot() leaves those logs out.
 */
#include "simulated_machine.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "support/test_text.h"

namespace velmor_test {

// m_root is taken from m_scratch, so m_scratch must stay declared before it: members are
// initialized in the order of declaration.
SimulatedMachine::SimulatedMachine() : m_scratch("velmor-machine-"), m_root(m_scratch.path()) {
  m_config.bootDrive = 'C';
  m_config.codePage = "IBM850";
  // EAUTIL.EXE and the stand-ins for CMD.EXE, WPINSTAL.DLL and NETAPI32.DLL.
  m_config.programPath = {OS2HOST_TEST_PROGRAMS_DIR};
  setenv("TWJE_DBG", "ON", 1);
  // Values inherited from the shell that runs the tests would otherwise reach the code under test.
  unsetenv("TMP");
  unsetenv("TEMP");
}

// Runs before the members are destroyed, so the host has dropped this machine's drives by the time
// m_scratch goes away.
SimulatedMachine::~SimulatedMachine() {
  os2host::configure(os2host::MachineConfig());
}

// The directory is made at once, named after the letter in lower case: drive 'C' is m_root + "/c".
// Settings changed through the returned reference still need apply().
os2host::DriveConfig& SimulatedMachine::addDrive(char letter, const std::string& fsName) {
  os2host::DriveConfig drive;
  drive.letter = letter;
  drive.hostDir = m_root + "/" + static_cast<char>(std::tolower(letter));
  drive.fsName = fsName;
  mkdir(drive.hostDir.c_str(), 0755);
  m_config.drives.push_back(drive);
  return m_config.drives.back();
}

// hostDir stays empty, and that is how trace() and clearTrace() know to skip the drive.
os2host::DriveConfig& SimulatedMachine::addEmptyDrive(char letter) {
  os2host::DriveConfig drive;
  drive.letter = letter;
  drive.fsName = "FAT";
  drive.removable = true;
  m_config.drives.push_back(drive);
  return m_config.drives.back();
}

void SimulatedMachine::addProgramDirectory(const std::string& hostDirectory) {
  m_config.programPath.push_back(hostDirectory);
}

void SimulatedMachine::apply() { os2host::configure(m_config); }

// "C:\OS2\OS2.INI" becomes m_root + "/c/OS2/OS2.INI", and "C:X" becomes m_root + "/c/X". Only the
// drive letter changes case, so on a case-sensitive host the rest must be spelled as the file was
// created. A text shorter than two characters throws std::out_of_range.
std::string SimulatedMachine::hostPath(const std::string& os2Path) const {
  std::string path = m_root + "/" + static_cast<char>(std::tolower(os2Path.at(0)));
  std::string rest = os2Path.substr(2);
  std::replace(rest.begin(), rest.end(), '\\', '/');
  if (!rest.empty() && rest[0] != '/') {
    path += '/';
  }
  return path + rest;
}

// Replaces existing content. The parent directory must exist, or the test fails here.
void SimulatedMachine::writeFile(const std::string& os2Path, const std::string& content) const {
  std::ofstream out(hostPath(os2Path), std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) {
    ADD_FAILURE() << "cannot write " << os2Path;
  }
}

std::string SimulatedMachine::readFile(const std::string& os2Path) const {
  return test_support::readFile(hostPath(os2Path));
}

bool SimulatedMachine::exists(const std::string& os2Path) const {
  struct stat status;
  return stat(hostPath(os2Path).c_str(), &status) == 0;
}

bool SimulatedMachine::isDirectory(const std::string& os2Path) const {
  struct stat status;
  return stat(hostPath(os2Path).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

void SimulatedMachine::makeDirectory(const std::string& os2Path) const {
  if (mkdir(hostPath(os2Path).c_str(), 0755) != 0) {
    ADD_FAILURE() << "cannot create directory " << os2Path;
  }
}

// Read-only takes the write permission from everyone, writable gives it back to the owner alone:
// 0664 becomes 0444 and then 0644. A path that does not exist is passed over silently.
void SimulatedMachine::setHostWritable(const std::string& os2Path, bool writable) const {
  struct stat status;
  const std::string path = hostPath(os2Path);
  if (stat(path.c_str(), &status) == 0) {
    chmod(path.c_str(), writable ? (status.st_mode | S_IWUSR) : (status.st_mode & ~0222));
  }
}

std::vector<std::string> SimulatedMachine::listDirectory(const std::string& os2Path) const {
  std::vector<std::string> names;
  if (DIR* directory = opendir(hostPath(os2Path).c_str())) {
    while (dirent* entry = readdir(directory)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") {
        names.push_back(name);
      }
    }
    closedir(directory);
  }
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// Appends one line per entry, in sorted order because readdir promises none, followed by a file's
// content or a directory's entries. The handle is closed before descending, so deep trees do not
// pile up open directories.
void describeTree(const std::string& directory, const std::string& relative, std::string& out) {
  std::vector<std::string> names;
  if (DIR* handle = opendir(directory.c_str())) {
    while (dirent* entry = readdir(handle)) {
      const std::string name = entry->d_name;
      if (name != "." && name != ".." && name != "os2trace.log") {
        names.push_back(name);
      }
    }
    closedir(handle);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string path = directory + "/" + name;
    struct stat status;
    // lstat describes a symbolic link itself, so the walk does not follow links out of the tree.
    if (lstat(path.c_str(), &status) != 0) {
      continue;
    }
    std::ostringstream line;
    line << relative << name << (S_ISDIR(status.st_mode) ? "/" : "") << " mode "
         << (status.st_mode & 07777) << " size " << status.st_size << " written "
         << status.st_mtim.tv_sec << "." << status.st_mtim.tv_nsec;
    std::vector<char> attributes(65536);
    const ssize_t listed = llistxattr(path.c_str(), attributes.data(), attributes.size());
    std::vector<std::string> attributeNames;
    // The names lie back to back, each with its terminator: "user.a" and "user.bc" give listed =
    // 15 and start at 0 and 7. If the list cannot be read, listed is -1 and the loop does not run.
    for (ssize_t at = 0; at < listed; at += static_cast<ssize_t>(std::strlen(&attributes[at])) + 1) {
      attributeNames.push_back(&attributes[at]);
    }
    std::sort(attributeNames.begin(), attributeNames.end());
    for (const std::string& attribute : attributeNames) {
      std::vector<char> value(65536);
      const ssize_t size = lgetxattr(path.c_str(), attribute.c_str(), value.data(), value.size());
      // A failed read gives -1, which must not become a string length; the attribute is then shown
      // as empty.
      line << " [" << attribute << "=" << std::string(value.data(), size > 0 ? size : 0) << "]";
    }
    out += line.str() + "\n";
    if (S_ISREG(status.st_mode)) {
      out += test_support::readFile(path) + "\n";
    } else if (S_ISDIR(status.st_mode)) {
      describeTree(path, relative + name + "/", out);
    }
  }
}

}  // namespace

std::string SimulatedMachine::snapshot() const {
  std::string out;
  describeTree(m_root, "", out);
  return out;
}

std::string SimulatedMachine::trace(char drive) const {
  if (drive != 0) {
    return readFile(std::string(1, drive) + ":\\os2trace.log");
  }
  std::string all;
  for (const os2host::DriveConfig& each : m_config.drives) {
    if (!each.hostDir.empty()) {
      all += readFile(std::string(1, each.letter) + ":\\os2trace.log");
    }
  }
  return all;
}

void SimulatedMachine::clearTrace() const {
  for (const os2host::DriveConfig& each : m_config.drives) {
    if (!each.hostDir.empty()) {
      // The result is ignored because a drive without a log has nothing to remove.
      unlink(hostPath(std::string(1, each.letter) + ":\\os2trace.log").c_str());
    }
  }
}

}  // namespace velmor_test
