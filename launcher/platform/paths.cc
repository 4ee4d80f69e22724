/*
 * Joins, splits and resolves paths held as SString text. Both splits rely on lastSeparator for the
 * cut and the width to skip, and every join passes through appendPathSeparator. When the system
 * refuses a request, the result is an empty text.
 */
#include "platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "core/text_helpers.h"
#include "platform/platform_impl.h"

namespace {

// The position of the path's last separator and the separator's length; npos when it has none.
unsigned lastSeparator(const SString& path, PathForm form, unsigned& length) {
  const SString separator = PlatformImpl::getPathSeparator();
  length = separator.length();
  if (form == PathForm::kThisPlatform) return path.rfind(separator);
  length = 1;
  // find_last_of matches any one character of the set, hence the length of 1.
  return path.find_last_of(separator + "\\");
}

}  // namespace

SString currentWorkingDirectory() {
  // Deep directories exceed any fixed buffer: grow it until the whole name fits.
  std::vector<char> buffer(1024, '\0');
  for (;;) {
    if (getcwd(buffer.data(), buffer.size())) return SString(buffer.data());
    if (errno != ERANGE) return SString();
    // The size is tested before doubling: 2^24 bytes still passes, 2^25 is tried, and only then
    // does the search give up.
    if (buffer.size() > (1u << 24)) {
      errno = ENAMETOOLONG;
      return SString();
    }
    buffer.assign(buffer.size() * 2, '\0');
  }
}

void appendPathSeparator(SString& text) {
  if (text.empty()) return;
  SString separator = PlatformImpl::getPathSeparator();
  if (stringEndsWith(text, separator.c_str()) == SString::npos) text.append(separator);
}

SString pathInDirectory(const SString& directory, const SString& name) {
  SString path(directory);
  appendPathSeparator(path);
  path += name;
  return path;
}

SString directoryOf(const SString& path, PathForm form) {
  unsigned length = 0;
  const unsigned separator = lastSeparator(path, form, length);
  return separator == SString::npos ? SString() : path.substr(0, separator);
}

SString nameOf(const SString& path, PathForm form) {
  unsigned length = 0;
  const unsigned separator = lastSeparator(path, form, length);
  // In "C:\setup\setup.exe" with kAnySystem the cut is at 8, so the name starts at 9.
  return separator == SString::npos ? path : path.substr(separator + length);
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
    // Covers "a::b" and also a trailing colon, where start equals the length and the last piece is
    // empty.
    if (directory.empty()) directory = ".";
    const SString candidate = pathInDirectory(directory, name);
    struct stat info;
    // Directories often carry execute permission too, so access alone would accept them.
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    if (colon == SString::npos) return SString();
    start = colon + 1;
  }
}

SString resolvedPath(const SString& path) {
  // Given a null buffer, realpath allocates the result, which must be freed once copied.
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return SString();
  SString result(resolved);
  std::free(resolved);
  return result;
}
