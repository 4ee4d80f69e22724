// Fixtures shared by the tests of the JVM and launch subsystems: a temporary directory tree
// that removes itself, and the launcher's log redirected to a file that the test reads.
#ifndef LAUNCHER_LAUNCH_TEST_SUPPORT_H
#define LAUNCHER_LAUNCH_TEST_SUPPORT_H

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/sstring.h"
#include "driver/launcher.h"
#include "support/scratch_directory.h"
#include "support/sstring_printer.h"

using test_support::str;

// A scratch directory of the tests' support with builders of files and directories in it.
class TempDir : public test_support::ScratchDirectory {
 public:
  TempDir() : ScratchDirectory("launch-test-") {}

  std::string operator/(const std::string& relative) const { return file(relative); }

  // Writes a file (making its directories), optionally executable; returns its path.
  std::string write(const std::string& relative, const std::string& content,
                    bool executable = false) const {
    const std::string full = mkdirs(relative);
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out << content;
    out.close();
    if (executable) chmod(full.c_str(), 0755);
    return full;
  }
  // Makes the directories of a relative path (all but its last component); returns the path.
  std::string mkdirs(const std::string& relative) const {
    std::string::size_type slash = 0;
    while ((slash = relative.find('/', slash + 1)) != std::string::npos)
      mkdir(file(relative.substr(0, slash)).c_str(), 0755);
    return file(relative);
  }
  std::string mkdir_p(const std::string& relative) const {
    mkdirs(relative + "/");
    return file(relative);
  }

};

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

// The launcher's log goes to a file of its own for the test's duration.
class LogCapture {
 public:
  LogCapture() : m_file(m_dir / "test.log") { Launcher::setLogFileName(SString(m_file.c_str())); }
  ~LogCapture() { Launcher::setLogFileName(SString()); }

  // The lines logged so far, without the separator line that starts each process's log.
  std::vector<std::string> lines() const {
    std::ifstream in(m_file);
    std::vector<std::string> result;
    std::string line;
    while (std::getline(in, line))
      if (line != "------------------") result.push_back(line);
    return result;
  }
  std::string text() const {
    std::string all;
    for (const std::string& line : lines()) all += line + "\n";
    return all;
  }
  void clear() const { std::ofstream(m_file, std::ios::trunc); }

 private:
  TempDir m_dir;
  std::string m_file;
};

#endif
