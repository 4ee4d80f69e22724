// LogCapture: the launcher's log sent to a file that the test reads.
#ifndef TESTS_SUPPORT_LOG_CAPTURE_H
#define TESTS_SUPPORT_LOG_CAPTURE_H

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "driver/launcher.h"
#include "support/scratch_directory.h"
#include "support/test_text.h"

namespace test_support {

// While the object lives, the launcher's log (Launcher::logMessage) goes to its file, which
// starts as a new run's log does, with the separator line; afterwards the log goes nowhere.
// Defined in the header: it calls the launcher, which the tests that use it link and the
// support library does not.
class LogCapture {
 public:
  // A file in a scratch directory of its own.
  LogCapture()
      : m_directory(new ScratchDirectory("log-capture-")), m_file(m_directory->path("test.log")) {
    start();
  }
  // The file given, where the test needs its log (on a file system of its own, say).
  explicit LogCapture(const std::string& file) : m_file(file) { start(); }
  ~LogCapture() { Launcher::setLogFileName(SString()); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::string& file() const { return m_file; }
  // The file as the log wrote it.
  std::string contents() const { return readFile(m_file); }
  // The lines logged so far, without the separator line that starts each run's log.
  std::vector<std::string> lines() const {
    std::vector<std::string> result;
    for (const std::string& line : test_support::lines(contents()))
      if (line != kSeparator) result.push_back(line);
    return result;
  }
  // The same lines, each ended by a newline.
  std::string text() const {
    std::string all;
    for (const std::string& line : lines()) all += line + "\n";
    return all;
  }
  // Empties the file; the next line starts it again as a new run's log.
  void clear() const {
    std::ofstream(m_file, std::ios::trunc);
    Launcher::m_logFileInitialized = false;
  }

 private:
  static constexpr const char* kSeparator = "------------------";

  void start() {
    Launcher::m_logFileInitialized = false;
    Launcher::setLogFileName(SString(m_file.c_str()));
  }

  std::unique_ptr<ScratchDirectory> m_directory;  // none for a file that the test gives
  std::string m_file;
};

}  // namespace test_support

#endif  // TESTS_SUPPORT_LOG_CAPTURE_H
