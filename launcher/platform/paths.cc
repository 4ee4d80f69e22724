#include "platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "core/text_helpers.h"

SString currentWorkingDirectory() {
  // Deep directories exceed any fixed buffer: grow it until the whole name fits.
  std::vector<char> buffer(1024, '\0');
  for (;;) {
    if (getcwd(buffer.data(), buffer.size())) return SString(buffer.data());
    if (errno != ERANGE) return SString();
    if (buffer.size() > (1u << 24)) {
      errno = ENAMETOOLONG;
      return SString();
    }
    buffer.assign(buffer.size() * 2, '\0');
  }
}

SString pathInDirectory(const SString& directory, const SString& name) {
  SString path(directory);
  appendPathSeparator(path);
  path += name;
  return path;
}

SString absolutePath(const SString& path) {
  if (path.empty() || path[0] == '/') return path;
  const SString directory = currentWorkingDirectory();
  if (directory.empty()) return SString();
  return pathInDirectory(directory, path);
}

SString programOnSearchPath(const SString& name, const SString& searchPath) {
  if (searchPath.empty()) return SString();
  unsigned start = 0;
  for (;;) {
    unsigned colon = searchPath.find(':', start);
    const unsigned end = colon == SString::npos ? searchPath.length() : colon;
    SString directory = searchPath.substr(start, end - start);
    if (directory.empty()) directory = ".";
    const SString candidate = pathInDirectory(directory, name);
    struct stat info;
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    if (colon == SString::npos) return SString();
    start = colon + 1;
  }
}

SString resolvedPath(const SString& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return SString();
  SString result(resolved);
  std::free(resolved);
  return result;
}
