// The directory that INSTALL_JVM puts a JVM into when the user names it (the prompt or
// "-tw:jvmdest") and the one of the "INSTALL_JVM" action: made with its missing parents, and
// checked for writing before the installer runs. Every failure names the directory and the
// system's reason. A destination whose installation failed loses the directories made for
// it, as long as they are still empty: nothing that was there before, and nothing that an
// installer left, is ever removed.
#ifndef LAUNCHER_DRIVER_INSTALL_DESTINATION_H
#define LAUNCHER_DRIVER_INSTALL_DESTINATION_H

#include "core/sstring.h"
#include "core/string_deque.h"

class InstallDestination {
 public:
  // Makes the directory (an absolute path) and its missing parents; throws LauncherException
  // when one cannot be made, or the directory cannot be written to.
  explicit InstallDestination(const SString& directory);
  InstallDestination(const InstallDestination&) = delete;
  InstallDestination& operator=(const InstallDestination&) = delete;

  // Removes the directories that the constructor made and that are still empty, deepest
  // first. Call it when the installation has failed.
  void removeCreated();
  // The directories the constructor made, outermost first.
  const StringDeque& created() const { return m_created; }

 private:
  [[noreturn]] void fail(const SString& component, int error);

  SString m_directory;
  StringDeque m_created;
};

#endif  // LAUNCHER_DRIVER_INSTALL_DESTINATION_H
