// Fixtures shared by the tests of the JVM and launch subsystems: the working directory put
// back after a launch script moved it, and GoogleTest's SString printer. The scratch tree and
// the log capture are the tests' own (tests/support).
#ifndef LAUNCHER_LAUNCH_TEST_SUPPORT_H
#define LAUNCHER_LAUNCH_TEST_SUPPORT_H

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/sstring.h"
#include "driver/launcher.h"
#include "support/sstring_printer.h"

using test_support::str;

// Running a launch script moves the process into the launcher's directory; this puts it back.
class WorkingDirectoryGuard {
 public:
  WorkingDirectoryGuard() {
    char* cwd = getcwd(nullptr, 0);
    m_directory = cwd ? cwd : "/";
    free(cwd);
  }
  ~WorkingDirectoryGuard() {
    if (chdir(m_directory.c_str()) != 0) perror("chdir");
  }
  WorkingDirectoryGuard(const WorkingDirectoryGuard&) = delete;
  WorkingDirectoryGuard& operator=(const WorkingDirectoryGuard&) = delete;

 private:
  std::string m_directory;
};

#endif
