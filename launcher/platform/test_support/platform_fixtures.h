// Helpers for the platform tests: the capture of what the code under test prints, a reset
// console, and running a piece of code in a child process, without root's privileges or with
// its output collected. The scratch tree, the log capture and ScopedEnv are the tests' own
// (tests/support).
#ifndef LAUNCHER_PLATFORM_TEST_SUPPORT_PLATFORM_FIXTURES_H
#define LAUNCHER_PLATFORM_TEST_SUPPORT_PLATFORM_FIXTURES_H

#include <functional>
#include <string>

#include "support/test_text.h"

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

#endif  // LAUNCHER_PLATFORM_TEST_SUPPORT_PLATFORM_FIXTURES_H
