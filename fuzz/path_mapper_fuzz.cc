// The simulated OS/2 machine's path mapper, on a machine of a few drives over scratch
// directories, in a single-byte and a double-byte code page. A resolved path never leaves its
// drive's directory, its parts agree with each other, and the OS/2 path it reports resolves
// to the same host object again. Programs and modules are found only in the program path or
// on a drive.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "fuzz_support.h"
#include "host/machine.h"
#include "host/path_mapper.h"

namespace {

// Index 0 uses IBM850, index 1 IBM-943; the drives and program path are the same. Filled once in
// LLVMFuzzerInitialize and only read afterwards.
os2host::MachineConfig g_machines[2];
std::string g_programs;

// The slash after the prefix is required, so "/s/cd" does not count as inside "/s/c".
bool inside(const std::string& path, const std::string& directory) {
  return path == directory ||
         (path.size() > directory.size() && path.compare(0, directory.size(), directory) == 0 &&
          path[directory.size()] == '/');
}

// No "." or ".." component and no empty one below the directory.
bool lexicallyPlain(const std::string& path, const std::string& directory) {
  std::size_t start = directory.size();
  while (start < path.size()) {
    const std::size_t end = path.find('/', start + 1);
    const std::string component = path.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    if (component.empty() || component == "." || component == "..") return false;
    if (end == std::string::npos) break;
    start = end;
  }
  return true;
}

void makeDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0755) != 0) fuzz::fail("mkdir", path);
}

// Takes a full path below the scratch directory and cuts that prefix and its slash off, because
// writeScratchFile puts them back. The file's directory must exist already.
void makeFile(const std::string& path) {
  if (fuzz::writeScratchFile(path.substr(fuzz::scratchDirectory().size() + 1), "x").empty()) {
    fuzz::fail("file", path);
  }
}

std::string describe(const os2host::ResolvedPath& path) {
  return "rc " + std::to_string(path.rc) + " host " + fuzz::printable(path.hostPath) + " os2 " +
         fuzz::printable(path.os2Path) + " parent " + fuzz::printable(path.parentHostPath) +
         " name " + fuzz::printable(path.name);
}

void checkResolved(const os2host::MachineConfig& machine, const std::string& input,
                   const os2host::ResolvedPath& path, bool parentForm) {
  const std::string what = fuzz::printable(input) + ": " + describe(path);
  // A refused path is a valid outcome and its other fields are not examined.
  if (path.rc != NO_ERROR) return;
  FUZZ_CHECK(path.drive != nullptr, what);
  const std::string& root = path.drive->hostDir;
  FUZZ_CHECK(inside(path.hostPath, root) && lexicallyPlain(path.hostPath, root), what);
  // Holds for a drive's root as well: its reported parent may not lie above the drive's directory.
  FUZZ_CHECK(inside(path.parentHostPath, root) && lexicallyPlain(path.parentHostPath, root), what);
  FUZZ_CHECK(path.os2Path.size() >= 3 && path.os2Path[0] == path.drive->letter &&
                 path.os2Path.compare(1, 2, ":\\") == 0,
             what);
  FUZZ_CHECK(path.isRoot == (path.hostPath == root), what);
  if (!parentForm) {
    FUZZ_CHECK(path.isRoot || path.hostPath == path.parentHostPath + "/" + path.name, what);
    // Only an existing object is resolved a second time; the reported name of a missing one is not
    // tested.
    if (path.exists) {
      // What the mapper reports as the object's OS/2 path names that object.
      const os2host::ResolvedPath again = os2host::resolvePath(machine, path.os2Path.c_str());
      FUZZ_CHECK(again.rc == NO_ERROR && again.hostPath == path.hostPath,
                 what + "\nagain: " + describe(again));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string root = fuzz::scratchDirectory();
  makeDirectory(root + "/c");
  makeDirectory(root + "/c/Dir");
  makeDirectory(root + "/c/Dir/Sub");
  makeDirectory(root + "/c/dir2");
  makeFile(root + "/c/File.txt");
  makeFile(root + "/c/Dir/Read.me");
  makeFile(root + "/c/Dir/\xE6\x97\xA5.txt");
  makeDirectory(root + "/d");
  makeFile(root + "/d/\x83\x5C.dat");  // a double-byte character whose second byte is "\"
  makeDirectory(root + "/programs");
  makeFile(root + "/programs/eautil");
  // writeScratchFile creates files without execute permission.
  chmod((root + "/programs/eautil").c_str(), 0755);
  makeFile(root + "/programs/wpinstal.so");
  g_programs = root + "/programs";

  for (int i = 0; i < 2; ++i) {
    os2host::MachineConfig& machine = g_machines[i];
    os2host::DriveConfig a;
    // Drive A is given no host directory, which is why the search check below tests hostDir for
    // empty.
    a.letter = 'A';
    a.removable = true;
    os2host::DriveConfig c;
    c.letter = 'C';
    c.hostDir = root + "/c";
    os2host::DriveConfig d;
    d.letter = 'D';
    d.hostDir = root + "/d";
    d.fsName = "FAT";
    os2host::DriveConfig e;
    e.letter = 'E';
    // Nothing here creates this directory, so drive E has a root that is missing on the host.
    e.hostDir = root + "/gone";
    machine.drives = {a, c, d, e};
    machine.codePage = i == 0 ? "IBM850" : "IBM-943";
    machine.programPath = {g_programs};
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 600) return 0;
  const os2host::MachineConfig& machine = g_machines[data[0] & 1];
  // Bit 0 picks the machine, bits 1 and 2 the use, and bit 3 matters only for use 3. Uses 0 and 2
  // resolve a path, 2 adding the name checks, 1 resolves in the parent form and 3 searches. For
  // example 0x0F gives machine 1, use 3 and a module search, 0x06 machine 0 and a program search.
  const int use = data[0] >> 1 & 3;
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  // Cut at the first zero byte, so that the calls taking c_str() and those taking the string work
  // on the same text; without a zero byte the whole input stays.
  const std::string path = input.substr(0, input.find('\0'));

  if (use == 3) {
    APIRET rc = NO_ERROR;
    const bool module = data[0] & 8;
    const std::string found = module ? os2host::findModule(machine, path, rc)
                                     : os2host::findProgram(machine, path, rc);
    if (!found.empty()) {
      bool onDrive = false;
      for (const os2host::DriveConfig& drive : machine.drives) {
        // An empty hostDir has to be skipped: inside() would accept every path starting with "/"
        // for it, and the check could not fail for an absolute path.
        onDrive = onDrive || (!drive.hostDir.empty() && inside(found, drive.hostDir));
      }
      FUZZ_CHECK(onDrive || inside(found, g_programs), fuzz::printable(path) + " found as " + found);
    }
    return 0;
  }
  const bool parentForm = use == 1;
  const os2host::ResolvedPath resolved = parentForm ? os2host::resolveParent(machine, path.c_str())
                                                    : os2host::resolvePath(machine, path.c_str());
  checkResolved(machine, path, resolved, parentForm);
  if (use == 2) {
    // Must hold for any bytes, including broken double-byte sequences: a name equals itself, and
    // upper-casing a second time changes nothing.
    FUZZ_CHECK(os2host::sameNameIgnoringCase(machine, path, path), fuzz::printable(path));
    const std::string upper = os2host::upperCaseName(machine, path);
    FUZZ_CHECK(os2host::upperCaseName(machine, upper) == upper, fuzz::printable(path));
  }
  return 0;
}
