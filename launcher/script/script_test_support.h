// Shared pieces of the interpreter's tests: a temporary directory that holds the script files
// of a test, a fresh variable store, and the outcome of running a script.
#ifndef LAUNCHER_SCRIPT_SCRIPT_TEST_SUPPORT_H
#define LAUNCHER_SCRIPT_SCRIPT_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sstring.h"
#include "support/scratch_directory.h"
#include "support/sstring_printer.h"

using test_support::str;

// Every string variable empty, every numeric variable 0.
void clearVariables();

// How a run ended.
struct Outcome {
  enum Kind { kNormal, kInstructionsError, kLauncherError };
  Kind kind = kNormal;
  std::string message;
  long lineNumber = 0;  // for kInstructionsError
  std::vector<std::string> calls;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome);

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the text as a tag file in the temporary directory and returns its path.
  std::string writeFile(const std::string& name, const std::string& text);

  // Runs the lines as the value block of the INSTRUCTIONS tag of a real tag file.
  Outcome run(const std::vector<std::string>& lines);
  // Runs a whole tag file text.
  Outcome runFile(const std::string& text);

  test_support::ScratchDirectory m_scratch{"script_test_"};
  std::string m_directory;
};

#endif
