// Small file, environment and conversion services of the platform.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <vector>

#include "core/system_error.h"
#include "core/text_helpers.h"
#include "driver/launcher.h"
#include "platform/paths.h"
#include "platform/platform_impl.h"

bool PlatformImpl::fileExists(const SString& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

bool PlatformImpl::checkFreeSpace(const SString& dir, long bytes) {
  // A relative directory is not examined as given: the current directory stands for it.
  SString examined;
  if (!dir.empty() && dir[0] == '/') {
    examined = dir;
  } else {
    examined = currentWorkingDirectory();
    if (examined.empty()) throw LauncherException(SString(errorDescription(errno)));
  }
  struct statvfs stats;
  if (statvfs(examined.c_str(), &stats) != 0) {
    throw LauncherException(SString(errorDescription(errno)));
  }
  double fragment = stats.f_frsize != 0 ? static_cast<double>(stats.f_frsize)
                                        : static_cast<double>(stats.f_bsize);
  double required = bytes > 0 ? static_cast<double>(bytes) : 0.0;
  if (fragment > 0) {
    double fragments = static_cast<double>(static_cast<unsigned long long>(required) /
                                           static_cast<unsigned long long>(fragment));
    if (fragments * fragment < required) fragments += 1;
    required = fragments * fragment;
  }
  double available = fragment * static_cast<double>(stats.f_bavail);
  return available >= required;
}

SString writeFailureMessage(int error, const SString& path) {
  SString text = PlatformImpl::getMessageText(MSG_ERROR_WRITING_FILE);
  text += convertToString(static_cast<long>(error));
  text += " (";
  text += errorDescription(error);
  text += ": ";
  text += path;
  text += ").";
  text += PlatformImpl::getMessageText(MSG_LOW_DISK_SPACE_HINT);
  return text;
}

void PlatformImpl::setFileExecutable(const SString& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return;
  chmod(path.c_str(), (info.st_mode & 07777) | 0111);
}

SString PlatformImpl::getEnvironmentVariable(const SString& name) {
  const char* value = std::getenv(name.c_str());
  return value == nullptr ? SString() : SString(value);
}

void PlatformImpl::setEnvironmentVariable(const SString& name, const SString& value) {
  // setenv keeps its own copy for the rest of the process and refuses a name that putenv
  // would misread (empty, or holding "=").
  if (setenv(name.c_str(), value.c_str(), 1) != 0) {
    const int error = errno;
    Launcher::logMessage(systemError(SString("Could not set environment variable ") + name, error),
                         LOG_WARNING);
  }
}

void PlatformImpl::getJVMSearchPartitions(StringDeque& roots) { roots.push_back(SString("/")); }

SString PlatformImpl::getPathSeparator() { return SString("/"); }

SString PlatformImpl::getPlatformHint(const SString&) { return SString(); }

long PlatformImpl::convertToLong(char* p) {
  const unsigned char* b = reinterpret_cast<const unsigned char*>(p);
  uint32_t value = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
  return static_cast<int32_t>(value);
}

short PlatformImpl::convertToShort(char* p) {
  const unsigned char* b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<short>(static_cast<int16_t>(static_cast<uint16_t>((b[0] << 8) | b[1])));
}

SString PlatformImpl::wideToMultiByte(const wchar_t* text) {
  if (text == nullptr) return SString();
  size_t length = std::wcstombs(nullptr, text, 0);
  if (length != static_cast<size_t>(-1)) {
    std::vector<char> buffer(length + 1, '\0');
    std::wcstombs(buffer.data(), text, length + 1);
    return SString(buffer.data(), static_cast<unsigned>(length));
  }
  // Some character has no form in the locale's encoding (always so for non-ASCII text in the
  // C locale): convert one character at a time. One that fails keeps its byte when it has a
  // byte's value, as a single-byte C locale gives it; any other becomes a question mark.
  SString result;
  std::mbstate_t state = std::mbstate_t();
  char bytes[MB_LEN_MAX];
  for (const wchar_t* c = text; *c != L'\0'; ++c) {
    std::mbstate_t before = state;
    size_t n = std::wcrtomb(bytes, *c, &state);
    if (n != static_cast<size_t>(-1)) {
      result.append(bytes, static_cast<unsigned>(n));
      continue;
    }
    state = before;
    result += (*c >= 0 && *c <= 0xFF) ? static_cast<char>(*c) : '?';
  }
  return result;
}
