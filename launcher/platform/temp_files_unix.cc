// Temporary files and directories, the clean-up lists and their deletion at the end of the run.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/system_error.h"
#include "core/text_helpers.h"
#include "driver/launcher.h"
#include "platform/file_navigator.h"
#include "platform/paths.h"
#include "platform/platform_impl.h"

StringDeque PlatformImpl::m_sdqCreatedFiles;
StringDeque PlatformImpl::m_sdqCreatedDrs;
SString PlatformImpl::m_tempDir;
bool PlatformImpl::m_deleteLauncher = false;
volatile std::sig_atomic_t PlatformImpl::m_canceled = false;

namespace {

const char kTempPrefix[] = "twj";
const char kDefaultTempDir[] = "/var/tmp/";

// A path that a Java class path cannot take: a line feed ends the line of every text it goes
// into, and ":" separates class-path entries.
bool holdsClassPathBreaker(const SString& path) {
  return path.find('\n', 0) != SString::npos || path.find(':', 0) != SString::npos;
}

// Why the directory cannot take temporary entries; empty when it can.
SString unusableBecause(const SString& directory) {
  if (holdsClassPathBreaker(directory)) return catalogMessage(CATALOG_PATH_BREAKS_CLASS_PATH);
  struct stat info;
  if (stat(directory.c_str(), &info) != 0) return SString(errorDescription(errno));
  if (!S_ISDIR(info.st_mode)) return SString(errorDescription(ENOTDIR));
  if (access(directory.c_str(), W_OK | X_OK) != 0) return SString(errorDescription(errno));
  return SString();
}

// Each directory passed over is logged once in a run, however many entries are made.
void logPassedOver(const SString& line) {
  static StringDeque logged;
  for (long i = 0; i < logged.count; ++i)
    if (logged.at(i).compare(line) == 0) return;
  logged.push_back(line);
  Launcher::logMessage(line, LOG_WARNING);
}

// The directory that new temporary entries go into, absolute: the one given with -tw:tempdir,
// else TMPDIR, else /var/tmp/, else /tmp, the first of them that is usable. Empty when none
// is; problems then lists each one tried with the reason.
SString chooseTempParent(SString& problems) {
  struct Candidate {
    const char* source;  // how the user named it; null for the defaults
    SString directory;
  };
  std::vector<Candidate> candidates;
  // The default that the first query fills in is not a choice of the user's.
  const SString& named = PlatformImpl::m_tempDir;
  if (!named.empty() && named.compare(kDefaultTempDir) != 0)
    candidates.push_back({"-tw:tempdir", named});
  const char* fromEnvironment = std::getenv("TMPDIR");
  if (fromEnvironment != nullptr && *fromEnvironment != '\0')
    candidates.push_back({"TMPDIR", SString(fromEnvironment)});
  candidates.push_back({nullptr, SString(kDefaultTempDir)});
  candidates.push_back({nullptr, SString("/tmp")});

  for (const Candidate& candidate : candidates) {
    SString directory = absolutePath(candidate.directory);
    SString reason =
        directory.empty() ? SString(errorDescription(errno)) : unusableBecause(directory);
    if (reason.empty()) return directory;
    SString label(candidate.directory);
    if (candidate.source) label += SString(" (") + candidate.source + ")";
    logPassedOver(SString("Temporary directory ") + label + " passed over: " + reason);
    if (!problems.empty()) problems += ", ";
    problems += label + ": " + reason;
  }
  return SString();
}

// parent/twjXXXXXX as a writable buffer for mkstemp and mkdtemp, which fill in the unique part
// and create the entry in one step, so no other process can claim the name in between.
std::vector<char> nameTemplate() {
  SString problems;
  SString name = chooseTempParent(problems);
  if (name.empty()) {
    throw LauncherException(catalogMessage(CATALOG_NO_USABLE_TEMP_DIRECTORY, problems));
  }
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
  SString problems;
  const SString directory = chooseTempParent(problems);
  return directory.empty() ? SString("/tmp") : directory;
}

SString PlatformImpl::createTempSubDirectory() {
  std::vector<char> name = nameTemplate();
  const std::vector<char> pattern = name;  // what the failure names, not a half-made name
  if (mkdtemp(name.data()) == nullptr) {
    const int error = errno;
    throw LauncherException(systemError(
        catalogMessage(CATALOG_CREATING_TEMP_DIRECTORY, SString(pattern.data())), error));
  }
  SString path(name.data());
  m_sdqCreatedDrs.push_back(path);
  return path;
}

SString PlatformImpl::createTempFile() {
  std::vector<char> name = nameTemplate();
  const std::vector<char> pattern = name;
  int fd = mkstemp(name.data());
  SString path(name.data());
  if (fd < 0) {
    const int error = errno;
    throw LauncherException(
        systemError(SString("Error creating tmp file ") + pattern.data(), error));
  }
  m_sdqCreatedFiles.push_back(path);
  close(fd);
  return path;
}

void PlatformImpl::addFileToCleanupList(const SString& path) { m_sdqCreatedFiles.push_back(path); }

void PlatformImpl::addDirToCleanupList(const SString& path) { m_sdqCreatedDrs.push_back(path); }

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
  // Such a directory would half work (the verification of every JVM fails): it is refused
  // openly instead.
  if (holdsClassPathBreaker(dir)) {
    throw LauncherException(catalogMessage(CATALOG_TEMPDIR_OPTION_REFUSED, dir,
                                           catalogMessage(CATALOG_PATH_BREAKS_CLASS_PATH)));
  }
  struct stat info;
  const bool found = stat(dir.c_str(), &info) == 0;
  const int error = found ? ENOTDIR : errno;
  if (found && S_ISDIR(info.st_mode)) {
    m_tempDir = dir;
  } else if (!dir.empty()) {
    Launcher::logMessage(SString("Temporary directory ") + dir + " (-tw:tempdir) ignored: " +
                             errorDescription(error),
                         LOG_WARNING);
  }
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
  const SString file = Launcher::getLauncherFileName();
  const SString directory = directoryOf(file);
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
  text += errorDescription(error);
  Launcher::logMessage(text, LOG_WARNING);
}
