#include "driver/launcher_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/paths.h"

namespace {

bool isExecutableFile(const SString& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

// As given when it is absolute or the working directory cannot be read.
SString relativeToWorkingDirectory(const SString& name) {
  if (name.c_str()[0] == '/') return name;
  return pathInDirectory(currentWorkingDirectory(), name);
}

// The first PATH entry that holds an executable file of that name, as entry/name.
SString findAlongPath(const SString& name) {
  const char* searchPath = std::getenv("PATH");
  if (!searchPath || !*searchPath) return SString();
  SString entries(searchPath);
  unsigned start = 0;
  for (;;) {
    unsigned end = entries.find(':', start);
    SString dir(entries, start, end == SString::npos ? SString::npos : end - start);
    // An empty entry: the bare name, in the working directory.
    const SString candidate = pathInDirectory(dir, name);
    if (isExecutableFile(candidate)) return candidate;
    if (end == SString::npos) return SString();
    start = end + 1;
  }
}

}  // namespace

SString launcherPathFromProgramName(const char* programName) {
  SString name(programName ? programName : "");
  if (name.c_str()[0] == '/') return name;
  if (!name.empty() && name.find('/') == SString::npos) {
    SString found = findAlongPath(name);
    if (!found.empty()) return relativeToWorkingDirectory(found);
  }
  return relativeToWorkingDirectory(name);
}
