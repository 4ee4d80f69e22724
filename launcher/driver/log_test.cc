/*
 * Checks what Launcher's logging leaves in a real file: prefixes, the separator line, lost lines
 * and held lines. The log name and the flag for the separator are static, so the expected texts
 * rely on each test starting with the flag cleared.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "driver/launcher.h"
#include "support/log_capture.h"
#include "support/scratch_directory.h"
#include "support/sstring_printer.h"
#include "support/test_text.h"

namespace {

class LogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = m_scratch.path();
    m_path = m_log.file();
  }
  std::string contents() const { return m_log.contents(); }
  test_support::ScratchDirectory m_scratch{"launcher_log_test_"};
  // Declared after m_scratch because its initializer asks m_scratch for the path; it is also
  // destroyed first.
  test_support::LogCapture m_log{m_scratch.path("run.log")};
  std::string m_dir;
  std::string m_path;
};

TEST_F(LogFile, OneSeparatorThenPrefixedLines) {
  Launcher::logMessage("plain", LOG_INFO);
  Launcher::logMessage(SString("careful"), LOG_WARNING);
  Launcher::logMessage("broken", LOG_ERROR);
  // A type that is neither warning nor error gets no prefix, even a value outside the enumeration.
  Launcher::logMessage("odd kind", static_cast<LogMessageType>(7));
  Launcher::logMessage(SString("two\nlines"));
  EXPECT_EQ(contents(),
            "------------------\n"
            "plain\n"
            "WARNING: careful\n"
            "ERROR: broken\n"
            "odd kind\n"
            "two\nlines\n");
}

// The separator marks the first write of a run, not the start of a file, so it follows the text
// already there.
TEST_F(LogFile, AppendsToAnExistingFile) {
  { std::ofstream(m_path) << "earlier run\n"; }
  Launcher::logMessage("now", LOG_INFO);
  EXPECT_EQ(contents(), "earlier run\n------------------\nnow\n");
}

TEST_F(LogFile, EmptyNameOrUnopenableFileLosesTheLine) {
  Launcher::setLogFileName(SString());
  Launcher::logMessage("nowhere", LOG_ERROR);
  EXPECT_FALSE(Launcher::m_logFileInitialized);
  // Opening for append creates a missing file but not its directories, so this open fails. The
  // flag is set only after a successful open, which leaves the separator for the line that is
  // finally written.
  Launcher::setLogFileName(SString((m_dir + "/missing/dir/x.log").c_str()));
  Launcher::logMessage("lost", LOG_ERROR);
  EXPECT_FALSE(Launcher::m_logFileInitialized) << "no separator was written anywhere";
  Launcher::setLogFileName(SString(m_path.c_str()));
  Launcher::logMessage("found", LOG_INFO);
  EXPECT_EQ(contents(), "------------------\nfound\n");
}

TEST_F(LogFile, RelativeNameStaysInTheDirectoryItWasGivenIn) {
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(m_dir.c_str()), 0);
  // The name becomes absolute here, while the scratch directory is current; resolved at the time
  // of writing, it would point into "/".
  Launcher::setLogFileName("run.log");
  ASSERT_EQ(chdir("/"), 0);  // as running a program in another directory does
  Launcher::logMessage("after the change", LOG_INFO);
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_EQ(contents(), "------------------\nafter the change\n");
}

// Holds nest: the innermost one receives the lines, and its end brings back the one before, so
// "third" goes to the outer text. Prefixes are added while holding, but the separator is not.
TEST_F(LogFile, HeldLinesWaitUntilTheyAreWritten) {
  SString outer;
  SString inner;
  {
    const Launcher::HeldLogLines holdOuter(outer);
    Launcher::logMessage("first", LOG_INFO);
    {
      const Launcher::HeldLogLines holdInner(inner);
      Launcher::logMessage(SString("second"), LOG_WARNING);
    }
    Launcher::logMessage("third", LOG_ERROR);
  }
  // No hold is left, so this is the first write to the file and brings the separator. The held
  // texts follow in the order they are written out, inner before outer, whatever order they were
  // logged in.
  Launcher::logMessage("written at once", LOG_INFO);
  EXPECT_EQ(test_support::str(outer), "first\nERROR: third\n");
  EXPECT_EQ(test_support::str(inner), "WARNING: second\n");
  Launcher::writeLogLines(inner);
  Launcher::writeLogLines(outer);
  EXPECT_EQ(contents(),
            "------------------\nwritten at once\nWARNING: second\nfirst\nERROR: third\n");
}

}  // namespace
