// Helpers for the platform tests: a scratch directory of real files that removes itself, the
// capture of what the code under test prints, scoped environment variables, a reset console,
// and running a piece of code in a child process without root's privileges.
#ifndef LAUNCHER_PLATFORM_TEST_SUPPORT_TEST_TREE_H
#define LAUNCHER_PLATFORM_TEST_SUPPORT_TEST_TREE_H

#include <functional>
#include <string>

#include "support/scratch_directory.h"
#include "support/test_text.h"

// A scratch directory of the tests' support (world-searchable, so an unprivileged child can
// reach it) with builders of files, directories and links in it.
class TestTree {
 public:
  TestTree();

  const std::string& root() const { return m_directory.path(); }
  // root + "/" + relative
  std::string path(const std::string& relative) const;
  // Creates the file (and its missing parent directories) holding the text.
  std::string file(const std::string& relative, const std::string& text = "");
  std::string dir(const std::string& relative);
  std::string symlink(const std::string& relative, const std::string& target);
  bool exists(const std::string& relative) const;  // without following a final link

 private:
  test_support::ScratchDirectory m_directory;
};

using test_support::readFile;

// Captures what is written to standard output (descriptor 1 and stdout) while it lives.
class CapturedStdout {
 public:
  CapturedStdout();
  ~CapturedStdout();
  CapturedStdout(const CapturedStdout&) = delete;
  CapturedStdout& operator=(const CapturedStdout&) = delete;
  std::string text();  // everything printed so far

 private:
  int m_saved;
  std::string m_file;
};

// Sets (or, with a null value, unsets) an environment variable; restores it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string m_name;
  bool m_wasSet;
  std::string m_old;
};

// Puts the console back to its state at program start.
void resetConsole();

// Runs body in a forked child and returns what it returned. When the tests run as root the
// child first becomes the user nobody, so that file permissions apply to it; otherwise it
// keeps the current user, to whom they apply anyway. The child ends with _exit.
std::string runUnprivileged(const std::function<std::string()>& body);
// The user id that runUnprivileged's child has.
unsigned unprivilegedUid();

// Runs body in a forked child whose standard output and standard error go to a file; returns
// what the child printed. The child ends through exit() after body, like a program's main.
std::string runInChildProcess(const std::function<void()>& body, int* exitStatus = nullptr);

#endif  // LAUNCHER_PLATFORM_TEST_SUPPORT_TEST_TREE_H
