// Instructions::check: every line read as execute() reads it, no operation called.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/instructions.h"
#include "script/recording_operations.h"
#include "script/script_test_support.h"
#include "tagfile/tag_file.h"

namespace {

struct Findings : InstructionsCheck {
  void lineError(long lineNumber, const SString& message) override {
    found.push_back(std::to_string(lineNumber) + ": " + str(message));
  }
  void entryReference(long lineNumber, const char* command, long number, bool byPosition,
                      int fileType) override {
    found.push_back(std::to_string(lineNumber) + ": " + command + " " + std::to_string(number) +
                    (byPosition ? " position" : " id") + " type " + std::to_string(fileType));
  }
  void lineWarning(long lineNumber, const SString& message) override {
    found.push_back(std::to_string(lineNumber) + ": warning: " + str(message));
  }
  std::vector<std::string> found;
};

TEST_F(ScriptTest, CheckReadsEveryLineAndRunsNone) {
  struct Case {
    const char* name;
    std::string script;
    std::vector<std::string> found;
  } cases[] = {
      {"every command, nothing wrong",
       "INITIALIZE_UI\n  FIND_JVM 1 1\n  JMP0 @N1@ END\n  INSTALL_JVM 2\n  LAUNCH \"@S1@\" 5\n"
       "  SET S3 = x\n  GOTO END\n  :END\n",
       {}},
      {"constant file numbers are passed on, variable ones are not",
       "ILAUNCH 10 5\n  VERIFY 0 0 11\n  EXECUTE_LAUNCHER 3\n  ILAUNCH @N2@ 5\n"
       "  VERIFY 0 0 @N3@\n  EXECUTE_LAUNCHER @N4@\n",
       {"1: ILAUNCH 10 id type 1", "2: VERIFY 11 id type 1", "3: EXECUTE_LAUNCHER 3 position type 7"}},
      {"each bad line reported, the check goes on",
       "FIND_JMV 1 1\n  GOTO NOWHERE\n  JMP0 1 MISSING\n  INSTALL_JVM 3\n  FIND_JVM 1\n"
       "  LAUNCH x\n  SET N1\n  INITIALIZE_UI\n",
       {"1: Invalid command (FIND_JMV). ", "2: Label not found (NOWHERE)",
        "3: Label not found (MISSING)", "4: The first argument to INSTALL_JVM should be a 0, 1 or 2.",
        "5: The second argument to FIND_JVM should be a 1 if a find failure message should be "
        "displayed in a UI or 0 if no message should be displayed.",
        "6: The second argument to LAUNCH should be the number of seconds to display the UI "
        "during the launch.",
        "7: SET statement is missing =."}},
      {"MESSAGE: a quoted text is fine, an unquoted one with more words shows only the first",
       "MESSAGE \"Needs Java 17: apt install openjdk-17-jre\"\n  MESSAGE @S1@\n"
       "  MESSAGE Needs Java 17\n  MESSAGE\n  MESSAGE \"unclosed\n",
       {"3: warning: MESSAGE shows only \"Needs\", the rest of the line is ignored: put a text "
        "with blanks in double quotes",
        "4: The MESSAGE command needs the text to show as its argument.",
        "5: Expected ending quote in \"unclosed:  Invalid text specified in MESSAGE."}},
      {"INSTALL_JVM 2 with a default directory",
       "INSTALL_JVM 2 \"/opt/my runtime\"\n  INSTALL_JVM 2 \"/opt\n  INSTALL_JVM 1 \"/ignored\n",
       {"2: Expected ending quote in \"/opt:  Invalid default directory specified in "
        "INSTALL_JVM."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recording_operations::reset();
    TagFile tagFile(SString(writeFile("check.tag", "INSTRUCTIONS:\n  " + c.script + "/:\n").c_str()));
    Instructions script(tagFile);
    Findings findings;
    script.check(findings);
    EXPECT_EQ(findings.found, c.found);
    EXPECT_TRUE(recording_operations::calls().empty()) << recording_operations::calls().front();
  }
}

}  // namespace
