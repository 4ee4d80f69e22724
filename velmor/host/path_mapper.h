// OS/2 paths on the simulated machine: "C:\DIR\File" names a file below the host directory of
// drive C:, each component matched without regard to case (OS/2 file systems keep case but
// ignore it). "/" separates like "\"; a path without a drive is on the boot drive, relative to
// its root; "." and ".." are taken lexically and never climb above the root.
//
// Also the rule that finds programs and modules named by OS/2 names.
#ifndef VELMOR_HOST_PATH_MAPPER_H
#define VELMOR_HOST_PATH_MAPPER_H

#include <string>

#include "host/machine.h"
#include "os2/os2.h"

namespace os2host {

struct ResolvedPath {
  APIRET rc = NO_ERROR;            // ERROR_INVALID_DRIVE, ERROR_NOT_READY, ERROR_PATH_NOT_FOUND, ...
  const DriveConfig* drive = nullptr;  // points into the machine snapshot given
  std::string hostPath;            // the object, or where it would be created
  std::string os2Path;             // "C:\Dir\Name": existing components in their stored case
  std::string parentHostPath;      // the directory that holds it (the drive's directory for a root)
  std::string name;                // the last component as stored, or as given when missing
  bool exists = false;
  bool isRoot = false;
};

// Resolves `path`. With rc NO_ERROR every component but the last exists and is a directory;
// `exists` tells whether the last one does.
ResolvedPath resolvePath(const MachineConfig& machine, const char* path);

// Like resolvePath, but the last component is returned unresolved in `name` (it may be a
// wildcard pattern); hostPath and os2Path then name the directory that holds it.
ResolvedPath resolveParent(const MachineConfig& machine, const char* path);

// Creates the missing directories that lead to `path` (not the last component itself).
void createDirectories(const MachineConfig& machine, const std::string& path);

// True when two names are the same without regard to case in the machine's code page.
bool sameNameIgnoringCase(const MachineConfig& machine, const std::string& a, const std::string& b);

// Upper-cases a name in the machine's code page (ASCII only when it cannot be converted).
std::string upperCaseName(const MachineConfig& machine, const std::string& name);

// Programs and modules named by OS/2 names. A name with a drive or a backslash is an OS/2 path
// and maps to its host file. A bare name is looked up in the program path's directories, in
// order, as its lower-case base name without extension (EAUTIL.EXE -> eautil), modules with
// ".so" (WPINSTAL.DLL -> wpinstal.so). Returns the host path, or "" with `rc` set.
std::string findProgram(const MachineConfig& machine, const std::string& os2Name, APIRET& rc);
std::string findModule(const MachineConfig& machine, const std::string& os2Name, APIRET& rc);

}  // namespace os2host

#endif
