#include "driver/launcher_path.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "core/text_helpers.h"

namespace {

bool isExecutableFile(const SString& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

SString relativeToWorkingDirectory(const SString& name) {
  if (name.c_str()[0] == '/') return name;
  SString path = currentWorkingDirectory();
  appendPathSeparator(path);
  path += name;
  return path;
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
    SString candidate = dir;  // an empty entry: the bare name, in the working directory
    appendPathSeparator(candidate);
    candidate += name;
    if (isExecutableFile(candidate)) return candidate;
    if (end == SString::npos) return SString();
    start = end + 1;
  }
}

}  // namespace

SString currentWorkingDirectory() {
  // Deep directories exceed any fixed buffer: grow it until the whole name fits.
  std::vector<char> buffer(1024, '\0');
  for (;;) {
    if (getcwd(buffer.data(), buffer.size())) return SString(buffer.data());
    if (errno != ERANGE || buffer.size() > (1u << 24)) return SString();
    buffer.assign(buffer.size() * 2, '\0');
  }
}

SString launcherPathFromProgramName(const char* programName) {
  SString name(programName ? programName : "");
  if (name.c_str()[0] == '/') return name;
  if (!name.empty() && name.find('/') == SString::npos) {
    SString found = findAlongPath(name);
    if (!found.empty()) return relativeToWorkingDirectory(found);
  }
  return relativeToWorkingDirectory(name);
}
