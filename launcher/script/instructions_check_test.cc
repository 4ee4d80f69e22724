// Instructions::check: every line read as execute() reads it, no operation called.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/launcher.h"
#include "script/instructions.h"
#include "script/recording_operations.h"
#include "script/script_test_support.h"
#include "tagfile/tag_file.h"

namespace {

// Turns each report of a check into one line of text, kept in order of arrival, so a test can
// compare the whole result with a list of strings. An error reads "7: SET statement is missing
// =.", a warning has "warning: " behind the line number, and an entry reference reads "1: ILAUNCH
// 10 id type 1".
struct Findings : InstructionsCheck {
  void lineError(long lineNumber, const SString& message) override {
    found.push_back(std::to_string(lineNumber) + ": " + str(message));
  }
  // In the cases below ILAUNCH and VERIFY refer to a file by id and EXECUTE_LAUNCHER by position.
  // The text spells out which one was passed, because a mix-up of the two would not show in the
  // number.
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
    // Expected reports in line order; an empty list means the check must stay silent.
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
    // The prefix supplies the indent of the first script line, so the later lines of a script
    // bring their own. A script has to end with a newline, or the closing /: would not stand on
    // its own line.
    TagFile tagFile(SString(writeFile("check.tag", "INSTRUCTIONS:\n  " + c.script + "/:\n").c_str()));
    Instructions script(tagFile);
    Findings findings;
    script.check(findings);
    EXPECT_EQ(findings.found, c.found);
    // front() is evaluated when the assertion fails, and then the list holds at least one call, so
    // it is not read from an empty list.
    EXPECT_TRUE(recording_operations::calls().empty()) << recording_operations::calls().front();
  }
}

// A check evaluates SET but assigns nothing: a second script checked, or the run after the
// check, sees the variables as they were.
TEST_F(ScriptTest, CheckAssignsNoVariable) {
  // S1 and N1 start with values that the script would replace by "changed" and 5, so an assignment
  // made by the check would show below. N2 and S2 are not preset and must still be 0 and empty.
  Launcher::setStringVariable(1, "before");
  Launcher::setLongVariable(1, 7);
  TagFile tagFile(SString(writeFile("check.tag",
                                    "INSTRUCTIONS:\n  SET S1 = changed\n  SET N1 = 5\n"
                                    "  SET N2 = x\n  SET N3 = @S1@\n  SET S2 = @S9\n/:\n")
                              .c_str()));
  Findings findings;
  Instructions(tagFile).check(findings);
  // A number is judged unless a variable brings it in; a bad reference is reported.
  ASSERT_EQ(findings.found.size(), 2u);
  EXPECT_EQ(findings.found[0],
            "3: Invalid value specified for SET command Invalid numeric expression in x");
  // Just the line number is compared, so the test does not depend on the wording for the unclosed
  // @S9.
  EXPECT_EQ(findings.found[1].compare(0, 3, "5: "), 0) << findings.found[1];
  EXPECT_EQ(str(Launcher::getStringVariable(1)), "before");
  EXPECT_EQ(Launcher::getLongVariable(1), 7);
  EXPECT_EQ(Launcher::getLongVariable(2), 0);
  EXPECT_EQ(str(Launcher::getStringVariable(2)), "");
}

// An unknown command goes to its own report, which by default is a line error like the others.
TEST_F(ScriptTest, CheckReportsAnUnknownCommandApart) {
  // Replaces the report for unknown commands alone. The missing label still arrives through the
  // inherited lineError and lands in found, so the two lists show that a line is reported in one
  // place and not in both.
  struct Apart : Findings {
    void unknownCommand(long lineNumber, const SString& message) override {
      unknown.push_back(std::to_string(lineNumber) + ": " + str(message));
    }
    std::vector<std::string> unknown;
  };
  TagFile tagFile(SString(
      writeFile("check.tag", "INSTRUCTIONS:\n  INITIALIZE_UI\n  FIND_JMV 1 1\n  GOTO X\n/:\n")
          .c_str()));
  Apart apart;
  Instructions(tagFile).check(apart);
  EXPECT_EQ(apart.unknown, std::vector<std::string>{"2: Invalid command (FIND_JMV). "});
  EXPECT_EQ(apart.found, std::vector<std::string>{"3: Label not found (X)"});
  // Findings leaves unknownCommand at its default, so both reports land in one list, still in line
  // order.
  Findings together;
  Instructions(tagFile).check(together);
  EXPECT_EQ(together.found, (std::vector<std::string>{"2: Invalid command (FIND_JMV). ",
                                                      "3: Label not found (X)"}));
}

}  // namespace
