// Temporary files and directories, the clean-up lists and their deletion at the end of the run.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/text_helpers.h"
#include "driver/launcher.h"
#include "platform/file_navigator.h"
#include "platform/platform_impl.h"

StringDeque PlatformImpl::m_sdqCreatedFiles;
StringDeque PlatformImpl::m_sdqCreatedDrs;
SString PlatformImpl::m_tempDir;
bool PlatformImpl::m_deleteLauncher = false;
volatile std::sig_atomic_t PlatformImpl::m_canceled = false;

namespace {

const char kTempPrefix[] = "twj";
const char kDefaultTempDir[] = "/var/tmp/";

bool usableDirectory(const char* path) {
  struct stat info;
  return path != nullptr && *path != '\0' && stat(path, &info) == 0 && S_ISDIR(info.st_mode) &&
         access(path, W_OK | X_OK) == 0;
}

// The directory that new temporary entries go into: TMPDIR when usable, else the launcher's
// temporary directory, else /var/tmp/, else /tmp.
SString tempParent() {
  SString own = PlatformImpl::getSystemTempDirectory();
  const char* fromEnvironment = std::getenv("TMPDIR");
  if (usableDirectory(fromEnvironment)) return SString(fromEnvironment);
  if (usableDirectory(own.c_str())) return own;
  if (usableDirectory(kDefaultTempDir)) return SString(kDefaultTempDir);
  return SString("/tmp");
}

// parent/twjXXXXXX as a writable buffer for mkstemp and mkdtemp, which fill in the unique part
// and create the entry in one step, so no other process can claim the name in between.
std::vector<char> nameTemplate() {
  SString name = temporaryEntryDirectory();
  while (name.length() > 1 && name[name.length() - 1] == '/') name.erase(name.length() - 1, 1);
  if (name.length() != 1 || name[0] != '/') name += '/';
  name += kTempPrefix;
  name += "XXXXXX";
  return std::vector<char>(name.c_str(), name.c_str() + name.length() + 1);
}

// Exact byte comparison of two paths.
bool samePath(const SString& a, const SString& b) {
  return a.length() == b.length() && std::memcmp(a.c_str(), b.c_str(), a.length()) == 0;
}

void removeFirst(StringDeque& list, const SString& path) {
  for (long i = 0; i < list.count; ++i) {
    if (samePath(list.at(i), path)) {
      list.erase(i);
      return;
    }
  }
}

}  // namespace

SString temporaryEntryDirectory() {
  SString parent = tempParent();
  // A relative choice is made absolute now: the launcher may change its working directory
  // later (a launch can), and the listed paths must still name the same entries then.
  if (parent[0] != '/') {
    std::vector<char> buffer(256);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
      if (errno != ERANGE) return parent;
      buffer.resize(buffer.size() * 2);
    }
    SString absolute(buffer.data());
    appendPathSeparator(absolute);
    absolute += parent;
    parent = absolute;
  }
  return parent;
}

SString PlatformImpl::createTempSubDirectory() {
  std::vector<char> name = nameTemplate();
  if (mkdtemp(name.data()) == nullptr) throw LauncherException(SString(std::strerror(errno)));
  SString path(name.data());
  m_sdqCreatedDrs.push_back(path);
  return path;
}

SString PlatformImpl::createTempFile() {
  std::vector<char> name = nameTemplate();
  int fd = mkstemp(name.data());
  SString path(name.data());
  if (fd < 0) {
    SString text("Error creating tmp file ");
    text += path;
    throw LauncherException(text);
  }
  m_sdqCreatedFiles.push_back(path);
  close(fd);
  return path;
}

void PlatformImpl::addFileToCleanupList(const SString& path) { m_sdqCreatedFiles.push_back(path); }

void PlatformImpl::removeFileFromCleanupList(const SString& path) {
  removeFirst(m_sdqCreatedFiles, path);
}

void PlatformImpl::removeDirFromCleanupList(const SString& path) {
  removeFirst(m_sdqCreatedDrs, path);
}

void deleteListedTemporaryEntries() {
  for (long i = 0; i < PlatformImpl::m_sdqCreatedFiles.count; ++i) {
    PlatformImpl::deleteFile(PlatformImpl::m_sdqCreatedFiles.at(i));
  }
  for (long i = 0; i < PlatformImpl::m_sdqCreatedDrs.count; ++i) {
    PlatformImpl::deleteFile(PlatformImpl::m_sdqCreatedDrs.at(i));
  }
}

void PlatformImpl::cleanup() {
  deleteListedTemporaryEntries();
  if (m_deleteLauncher) deleteLauncher();
}

void PlatformImpl::setSystemTempDir(const SString& dir) {
  struct stat info;
  if (stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) m_tempDir = dir;
}

SString PlatformImpl::getSystemTempDirectory() {
  if (m_tempDir.empty()) m_tempDir = kDefaultTempDir;
  return m_tempDir;
}

void PlatformImpl::deleteFile(const SString& path) {
  if (FileNavigator::isDirectory(path.c_str())) {
    DeleteFullDir walker;
    walker.process(path);
  } else {
    deleteOneFile(path);
  }
}

void PlatformImpl::deleteLauncher() {
  SString file = Launcher::getLauncherFileName();
  unsigned slash = file.rfind('/', SString::npos);
  SString directory = slash == SString::npos ? SString() : file.substr(0, slash);
  unlink(file.c_str());
  if (!directory.empty()) rmdir(directory.c_str());
}

bool deleteOneFile(const SString& path) {
  if (std::remove(path.c_str()) == 0) return true;
  logDeleteFileFailure(path, errno);
  return false;
}

void logDeleteFileFailure(const SString& path, int error) {
  SString text("Could not delete ");
  text += path;
  text += " :  ";
  text += std::strerror(error);
  Launcher::logMessage(text, LOG_WARNING);
}
