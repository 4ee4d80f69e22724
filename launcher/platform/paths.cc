#include "platform/paths.h"

#include <unistd.h>

#include <cerrno>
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
