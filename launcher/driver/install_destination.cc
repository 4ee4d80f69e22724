#include "driver/install_destination.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/launcher_exception.h"
#include "core/system_error.h"
#include "driver/launcher.h"
#include "platform/platform_impl.h"

InstallDestination::InstallDestination(const SString& directory) : m_directory(directory) {
  // Each prefix that ends at a separator, then the whole path, from the root inwards.
  for (unsigned end = 1; end <= directory.length(); ++end) {
    if (end < directory.length() && directory[end] != '/') continue;
    if (directory[end - 1] == '/') continue;  // doubled or trailing separators
    const SString component = directory.substr(0, end);
    struct stat status;
    if (stat(component.c_str(), &status) == 0) {
      if (S_ISDIR(status.st_mode)) continue;
      // Something else of that name is in the way: the directory itself, or one on its path.
      fail(component, end == directory.length() ? EEXIST : ENOTDIR);
    }
    if (errno != ENOENT) fail(component, errno);
    if (mkdir(component.c_str(), 0777) != 0) {
      // Made by someone else in the meantime: used as it is, and not ours to remove.
      const int error = errno;
      if (error == EEXIST && stat(component.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        continue;
      fail(component, error);
    }
    m_created.push_back(component);
    Launcher::logMessage(SString("Created the directory ") + component);
  }
  if (access(directory.c_str(), W_OK | X_OK) != 0) {
    const int error = errno;
    removeCreated();
    throw LauncherException(
        catalogMessage(CATALOG_DIRECTORY_NOT_WRITABLE, directory, errorDescription(error)));
  }
}

void InstallDestination::fail(const SString& component, int error) {
  removeCreated();
  SString reason(errorDescription(error));
  if (component.compare(m_directory) != 0) reason = component + ": " + reason;
  throw LauncherException(catalogMessage(CATALOG_DIRECTORY_NOT_CREATED, m_directory, reason));
}

void InstallDestination::removeCreated() {
  for (long i = m_created.count - 1; i >= 0; --i) {
    // Only an empty directory goes: one that holds anything stays, with its parents. One
    // that is gone already (an installer moved it) is passed over.
    if (rmdir(m_created.at(i).c_str()) != 0) {
      if (errno == ENOENT) continue;
      break;
    }
    Launcher::logMessage(SString("Removed the directory ") + m_created.at(i) +
                         ", made for a JVM that was not installed");
  }
  m_created.clear();
}
