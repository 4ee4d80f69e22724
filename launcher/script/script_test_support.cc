/*
 * Runs a script the way a test needs it: the text is written to a real tag file, parsed by TagFile
 * and executed by Instructions. Exceptions from the execution and the recorded Launcher calls are
 * gathered into one Outcome. Variables and recorded calls are process-wide, so SetUp and TearDown
 * both clear them.
 */
#include "script/script_test_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>

#include "driver/launcher.h"
#include "script/instructions.h"
#include "script/recording_operations.h"
#include "tagfile/tag_file.h"

void clearVariables() {
  for (long n = 1; n <= 10; ++n) {
    Launcher::setStringVariable(n, "");
  }
  for (long n = 1; n <= 5; ++n) {
    Launcher::setLongVariable(n, 0);
  }
}

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  // Indexed by Outcome::Kind, so the order must follow the enum.
  static const char* const kKinds[] = {"normal", "InstructionsException",
                                       "LauncherException"};
  out << kKinds[outcome.kind] << " '" << outcome.message << "' line " << outcome.lineNumber
      << " calls:";
  for (const std::string& call : outcome.calls) {
    out << " " << call;
  }
  return out;
}

void ScriptTest::SetUp() {
  // writeFile builds its paths from this, so it must be set before a test writes anything.
  m_directory = m_scratch.path();
  clearVariables();
  recording_operations::reset();
}

void ScriptTest::TearDown() {
  recording_operations::reset();
  clearVariables();
}

std::string ScriptTest::writeFile(const std::string& name, const std::string& text) {
  const std::string path = m_directory + "/" + name;
  FILE* file = fopen(path.c_str(), "w");
  // EXPECT_NE lets the function go on after a failure, hence the separate null check before
  // writing.
  EXPECT_NE(file, nullptr) << path;
  if (file != nullptr) {
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
  }
  return path;
}

Outcome ScriptTest::run(const std::vector<std::string>& lines) {
  std::string text = "INSTRUCTIONS:\n";
  for (const std::string& line : lines) {
    text += "  " + line + "\n";
  }
  text += "/:\n";
  return runFile(text);
}

Outcome ScriptTest::runFile(const std::string& text) {
  const std::string path = writeFile("instructions.tag", text);
  // Built outside the try block, so a syntax error in the tag file leaves runFile as an exception
  // and does not become an Outcome.
  TagFile tagFile(SString(path.c_str()));
  Instructions instructions(tagFile);
  Outcome outcome;
  try {
    instructions.execute();
  } catch (const InstructionsException& error) {
    outcome.kind = Outcome::kInstructionsError;
    outcome.message = str(error.message);
    outcome.lineNumber = error.lineNumber;
  } catch (const LauncherException& error) {
    outcome.kind = Outcome::kLauncherError;
    outcome.message = str(error.message);
  }
  // Taken after the handlers, so the calls made before a failure are kept too.
  outcome.calls = recording_operations::calls();
  return outcome;
}
