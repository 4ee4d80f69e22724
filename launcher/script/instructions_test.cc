/*
 * Runs short instruction scripts and compares what they leave behind: the recorded operation calls
 * in order, the launcher's variables, and for a failure its kind, message and line number. Scripts
 * are given to run as a list of instruction lines or to runFile as the text of a whole tag file,
 * and both return an Outcome. Variables outlive a script, so the tables of instruction lines clear
 * them before each row. Where a script depends on what an operation does, a reaction hooked into
 * the recorder sets variables or throws in its place. The line limit test builds Instructions
 * itself, because it has to set the limit before execute.
 */
#include "script/instructions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/launcher.h"
#include "script/recording_operations.h"
#include "script/script_test_support.h"
#include "tagfile/tag_file.h"

namespace {

using Lines = std::vector<std::string>;
using Calls = std::vector<std::string>;

// One script and the calls it must make, in order and with evaluated arguments. Empty calls mean
// that the script ends without reaching an operation.
struct CallCase {
  const char* name;
  Lines lines;
  Calls calls;
};

TEST_F(ScriptTest, CommandsCallTheirOperations) {
  // Some expected values need working out. Seconds are cut to a signed 16-bit number: 65541 is
  // 65536 + 5 and gives 5, while 32768 wraps to -32768. A number is read up to its first
  // unsuitable character, so 1abc gives 1 and 0x gives 0. In -@N2@ the value 1 is put in behind
  // the minus sign, which gives -1. In the last row the tag file removes the outer quotes and
  // halves the doubled ones, so the instruction is LAUNCH "my jvm" 5.
  const CallCase cases[] = {
      {"each command once",
       {"INITIALIZE_UI", "FIND_JVM 1 0", "VERIFY 0 1 3", "INSTALL_JVM 0", "INSTALL_JVM 1",
        "INSTALL_JVM 2", "LAUNCH /opt/jvm/desc 5", "ILAUNCH 4 10", "EXECUTE_LAUNCHER 2"},
       {"initializeUI()", "findJVM(1, 0)", "verifyJVM(0, 1, 3)", "installJVM(0)",
        "installJVM(1)", "installJVM(2)", "launch(\"/opt/jvm/desc\", 5)", "ilaunch(4, 10)",
        "executeEmbeddedLauncher(2)"}},
      {"arguments are expressions",
       {"SET N2 = 1", "SET N3 = 6", "SET S1 = /tmp/@N3@", "FIND_JVM @N2@ 0",
        "VERIFY @N2@ @N2@ @N3@", "LAUNCH @S1@ @N3@", "ILAUNCH @N3@ -@N2@"},
       {"findJVM(1, 0)", "verifyJVM(1, 1, 6)", "launch(\"/tmp/6\", 6)", "ilaunch(6, -1)"}},
      {"quoted file name with blanks",
       {"LAUNCH \"my jvm\" 5", "LAUNCH \"say \"\"hi\"\"\" 0"},
       {"launch(\"my jvm\", 5)", "launch(\"say \"hi\"\", 0)"}},
      {"seconds keep their low 16 bits", {"LAUNCH x 65541", "ILAUNCH 1 32768"},
       {"launch(\"x\", 5)", "ilaunch(1, -32768)"}},
      {"tokens behind the arguments are ignored",
       {"FIND_JVM 1 1 and more", "INITIALIZE_UI now", "INSTALL_JVM 1 2"},
       {"findJVM(1, 1)", "initializeUI()", "installJVM(1)"}},
      {"tabs separate tokens", {"FIND_JVM\t0\t1"}, {"findJVM(0, 1)"}},
      {"comments and labels do nothing",
       {"// a comment", ":L1", ":L1 // comment", "// FIND_JVM 1 1", "INITIALIZE_UI"},
       {"initializeUI()"}},
      {"numbers with trailing text", {"VERIFY 1abc 0x 7z"}, {"verifyJVM(1, 0, 7)"}},
      {"a quoted line of the tag file is one instruction",
       {"\"LAUNCH \"\"my jvm\"\" 5\""}, {"launch(\"my jvm\", 5)"}},
  };
  for (const CallCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows assign N2, N3 and S1, and variables survive the end of a script, so without this a row
    // could pass on values left by an earlier one.
    clearVariables();
    recording_operations::reset();
    const Outcome outcome = run(c.lines);
    // The kind is checked as well as the calls, because a script that fails after its last
    // expected call would leave the same list.
    EXPECT_EQ(outcome.kind, Outcome::kNormal) << outcome;
    EXPECT_EQ(outcome.calls, c.calls);
  }
}

TEST_F(ScriptTest, EmptyScriptRunsNothing) {
  // Three ways to have no instructions: the tag is missing, its block is empty, or the file itself
  // is empty. Each one ends normally, unlike a tag with an empty quoted value, which counts as a
  // line without a command and fails.
  const char* const files[] = {
      "OTHER: x\n",
      "INSTRUCTIONS:\n/:\n",
      "",
  };
  for (const char* file : files) {
    SCOPED_TRACE(file);
    const Outcome outcome = runFile(file);
    EXPECT_EQ(outcome.kind, Outcome::kNormal) << outcome;
    EXPECT_TRUE(outcome.calls.empty());
  }
}

TEST_F(ScriptTest, GotoAndJumpSteerTheScript) {
  // A GOTO argument is evaluated before the search: with N4 = 2, L@N4@ looks for L2, and a@@b
  // looks for a@b. The label line is matched as written, so the single at-sign in :a@b stands for
  // itself. JMP0 jumps on exactly zero; -1 falls through just as 1 does.
  const CallCase cases[] = {
      {"GOTO back to the first line runs the second line again",
       {":START", "INITIALIZE_UI", "JMP0 @N2@ END", "SET N2 = 0", "GOTO START", ":END",
        "FIND_JVM 0 0"},
       {"initializeUI()", "initializeUI()", "findJVM(0, 0)"}},
      {"GOTO skips forward",
       {"GOTO L2", "INITIALIZE_UI", ":L2", "FIND_JVM 0 0"}, {"findJVM(0, 0)"}},
      {"label given by a variable",
       {"SET S3 = L2", "GOTO @S3@", "INITIALIZE_UI", ":L2", "FIND_JVM 0 0"},
       {"findJVM(0, 0)"}},
      {"label built from text and a variable",
       {"SET N4 = 2", "GOTO L@N4@", "INITIALIZE_UI", ":L2", "FIND_JVM 0 0"},
       {"findJVM(0, 0)"}},
      {"a doubled at-sign in a label stands for one at-sign",
       {"GOTO a@@b", "INITIALIZE_UI", ":a@b", "FIND_JVM 0 0"}, {"findJVM(0, 0)"}},
      {"GOTO to a label on the last line ends the script",
       {"GOTO END", "INITIALIZE_UI", ":END"}, {}},
      {"the first of two equal labels wins",
       {"GOTO A", ":A", "FIND_JVM 1 1", "GOTO END", ":A", "FIND_JVM 0 0", ":END"},
       {"findJVM(1, 1)"}},
      {"JMP0 on a non-zero value falls through without looking up the label",
       {"JMP0 1 NOWHERE", "INITIALIZE_UI"}, {"initializeUI()"}},
      {"JMP0 on zero jumps", {"JMP0 0 OUT", "INITIALIZE_UI", ":OUT", "FIND_JVM 1 0"},
       {"findJVM(1, 0)"}},
      {"JMP0 on a negative value falls through", {"JMP0 -1 OUT", "INITIALIZE_UI", ":OUT"},
       {"initializeUI()"}},
  };
  for (const CallCase& c : cases) {
    SCOPED_TRACE(c.name);
    clearVariables();
    recording_operations::reset();
    // Has to follow clearVariables, which would wipe it. In the first row N2 = 1 lets JMP0 fall
    // through once; the script then sets N2 to 0 and goes back, and the second pass jumps to END.
    // That gives two initializeUI calls before findJVM.
    Launcher::setLongVariable(2, 1);  // the loop runs twice
    const Outcome outcome = run(c.lines);
    EXPECT_EQ(outcome.kind, Outcome::kNormal) << outcome;
    EXPECT_EQ(outcome.calls, c.calls);
  }
}

// The usual installer script: find a JVM, launch it, or install the bundled one.
TEST_F(ScriptTest, ScriptTestsWhatTheOperationsLeaveInTheVariables) {
  // N1 tells the script whether a JVM is at hand, and S2 or S1 holds what to launch. LAUNCH @S2@ 5
  // works without quotes even though the value has a blank in it, because the line is split into
  // tokens before references are replaced. If nothing is found, N1 is 0, the script jumps to
  // INSTALL, and the second JMP0 falls through once the installation has set N1 to 1.
  const Lines script = {
      "INITIALIZE_UI",
      "FIND_JVM 1 0",
      "JMP0 @N1@ INSTALL",
      "LAUNCH @S2@ 5",
      "GOTO END",
      ":INSTALL",
      "INSTALL_JVM 1",
      "JMP0 @N1@ END",
      "LAUNCH \"@S1@\" 0",
      ":END",
  };
  // found decides what the simulated search leaves in the variables, and so which branch of the
  // script runs.
  struct Case {
    const char* name;
    bool found;
    Calls calls;
  };
  const Case cases[] = {
      {"JVM found", true,
       {"initializeUI()", "findJVM(1, 0)", "launch(\"/tmp/found jvm/desc\", 5)"}},
      {"JVM installed", false,
       {"initializeUI()", "findJVM(1, 0)", "installJVM(1)",
        "launch(\"/tmp/installed jvm/jvm\", 0)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearVariables();
    recording_operations::reset();
    // A local copy that the reaction captures by value, so the reaction holds no reference to the
    // table row.
    const bool found = c.found;
    recording_operations::setReaction([found](const std::string& call) {
      // rfind with position 0 can match at the start of the text alone, so this tests for a prefix
      // and accepts the call with whatever arguments follow the name.
      if (call.rfind("findJVM", 0) == 0) {
        // A failed search also writes its variables, 0 and empty texts, so the script's test of N1
        // sees the result of this search and not an older value.
        Launcher::setLongVariable(1, found ? 1 : 0);
        Launcher::setStringVariable(1, found ? "/opt/jvm" : "");
        Launcher::setStringVariable(2, found ? "/tmp/found jvm/desc" : "");
      } else if (call.rfind("installJVM", 0) == 0) {
        Launcher::setLongVariable(1, 1);
        Launcher::setStringVariable(1, "/tmp/installed jvm/jvm");
      }
    });
    const Outcome outcome = run(script);
    EXPECT_EQ(outcome.kind, Outcome::kNormal) << outcome;
    EXPECT_EQ(outcome.calls, c.calls);
  }
}

// One SET line and the variable it must change. A row names a numeric or a string variable by its
// number; the one left at 0 is not looked at, and its expected value is then just a filler.
struct SetCase {
  const char* name;
  const char* line;
  long numeric;       // variable number, 0 for none
  long numericValue;
  long string;        // variable number, 0 for none
  const char* stringValue;
};

TEST_F(ScriptTest, SetAssignsVariables) {
  // An unquoted right side is cut at the first blank and then evaluated. So a b gives "a", while
  // @S3@ is a single word that survives the cut and brings in the full "a b". Just the first
  // equals sign separates the sides, so S1 = a=b stores "a=b". Values convert in both directions:
  // the text "42" in S4 becomes a number in N3, and -9 in N5 becomes the text "-9" in S10.
  const SetCase cases[] = {
      {"number", "SET N1 = 1", 1, 1, 0, ""},
      {"number with trailing text", "SET N1 = 12abc", 1, 12, 0, ""},
      {"lower-case name, negative", "SET n2 = -4", 2, -4, 0, ""},
      {"number from a string variable", "SET N3 = @S4@", 3, 42, 0, ""},
      {"no blanks around the equals sign", "SET S1=x", 0, 0, 1, "x"},
      {"empty right side", "SET S1 =", 0, 0, 1, ""},
      {"unquoted text ends at a blank", "SET S1 = a b", 0, 0, 1, "a"},
      {"quoted text keeps blanks", "SET S1 = \"a b\"", 0, 0, 1, "a b"},
      {"quoted text with references", "SET S3 = \"some text @S4@\"", 0, 0, 3, "some text 42"},
      {"doubled quotes", "SET S1 = \"say \"\"hi\"\"\"", 0, 0, 1, "say \"hi\""},
      {"the first equals sign splits", "SET S1 = a=b", 0, 0, 1, "a=b"},
      {"number into a string variable", "SET S10 = @N5@", 0, 0, 10, "-9"},
      {"literal at-sign", "SET S1 = user@@host", 0, 0, 1, "user@host"},
      {"text is cut before references are replaced", "SET S2 = @S3@", 0, 0, 2, "a b"},
      {"text behind the closing quote is dropped", "SET S1 = \"x\"y", 0, 0, 1, "x"},
      {"quoted number with a leading blank", "SET N1 = \" 5\"", 1, 5, 0, ""},
      {"number written with a plus sign", "SET N4 = +8", 4, 8, 0, ""},
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.name);
    clearVariables();
    // S1 starts as "old" so that the row with an empty right side proves something: an assignment
    // that was skipped would leave "old" instead of an empty text. S4, N5 and S3 are the sources
    // that the rows refer to. All four have to be set after clearVariables, and again for each
    // row, since a row may overwrite them, as the one assigning S3 does.
    Launcher::setStringVariable(1, "old");
    Launcher::setStringVariable(4, "42");
    Launcher::setLongVariable(5, -9);
    Launcher::setStringVariable(3, "a b");
    const Outcome outcome = run({c.line});
    EXPECT_EQ(outcome.kind, Outcome::kNormal) << outcome;
    if (c.numeric != 0) {
      EXPECT_EQ(Launcher::getLongVariable(c.numeric), c.numericValue);
    }
    if (c.string != 0) {
      EXPECT_EQ(str(Launcher::getStringVariable(c.string)), c.stringValue);
    }
  }
}

// A script that must fail, with the kind of failure and its full message. The message is compared
// character by character, so leading and missing blanks in the table matter.
struct ErrorCase {
  const char* name;
  Lines lines;
  Outcome::Kind kind;
  const char* message;
  // Rows of kind kLauncherError put 0 here, and the loop does not compare it.
  long line;  // for kInstructionsError
};

// A failure tied to an instruction line, so the row's line number is checked too.
const Outcome::Kind kScript = Outcome::kInstructionsError;
// A failure that reaches the caller as a plain launcher error, without the number of the line that
// caused it.
const Outcome::Kind kLauncher = Outcome::kLauncherError;

TEST_F(ScriptTest, ErrorsNameTheFailingLine) {
  // Rows that break two rules at once fix the order of the checks. FIND_JVM x reports the bad
  // number and not the missing second argument, so arguments are evaluated one by one from the
  // left. SET N6 = @N9@ reports N6, so the left side comes first. The same bad reference ends
  // differently by place: in SET S1 = @N9@ the error gets its line number, while in FIND_JVM @N9@
  // 0 it passes through as a launcher error. GOTO L@N2@ searches for L4 but names the label as the
  // script wrote it.
  const ErrorCase cases[] = {
      {"unknown command", {"INITIALIZE_UI", "FOO 1"}, kScript, "Invalid command (FOO). ", 2},
      {"commands are case-sensitive", {"find_jvm 1 1"}, kScript, "Invalid command (find_jvm). ",
       1},
      {"comment marker glued to text", {"//x"}, kScript, "Invalid command (//x). ", 1},

      {"FIND_JVM without arguments", {"FIND_JVM"}, kScript,
       "The first argument to FIND_JVM should be a 1 if the UI should be displayed or a 0 if "
       "the UI should be suppressed.", 1},
      {"FIND_JVM with one argument", {"FIND_JVM 1"}, kScript,
       "The second argument to FIND_JVM should be a 1 if a find failure message should be "
       "displayed in a UI or 0 if no message should be displayed.", 1},
      {"FIND_JVM with a non-boolean", {"FIND_JVM 2 0"}, kScript, " Invalid boolean value (2)",
       1},
      {"FIND_JVM with text", {"FIND_JVM x 0"}, kScript, "Invalid numeric expression (x)", 1},
      {"FIND_JVM evaluates its first argument before reading the second", {"FIND_JVM x"},
       kScript, "Invalid numeric expression (x)", 1},

      {"GOTO without label", {"GOTO"}, kScript,
       "The GOTO command requires a label as its only argument.", 1},
      {"GOTO to a missing label", {"INITIALIZE_UI", "GOTO NOWHERE"}, kScript,
       "Label not found (NOWHERE)", 2},
      {"GOTO to a label that resolves to nothing", {"GOTO @S5@"}, kScript,
       "Label @S5@ resolved to a blank string. Labels cannot be blank.", 1},
      {"GOTO names the label as written", {"SET N2 = 4", "GOTO L@N2@"}, kScript,
       "Label not found (L@N2@)", 2},
      {"GOTO to a label with a bad reference", {"GOTO @N1"}, kScript,
       "Invalid label specified. Unclosed variable reference.", 1},
      {"a label line with a comment is no target", {":L1 // comment", "GOTO L1"}, kScript,
       "Label not found (L1)", 2},

      {"ILAUNCH without arguments", {"ILAUNCH"}, kScript,
       "The first argument to ILAUNCH should be the file index number of the jvm file.", 1},
      {"ILAUNCH without seconds", {"ILAUNCH 1"}, kScript,
       "The second argument to ILAUNCH should be the number of seconds to display the UI "
       "during the launch.", 1},
      {"ILAUNCH with bad seconds", {"ILAUNCH 1 soon"}, kScript,
       " Invalid numeric expression (soon)", 1},

      {"INSTALL_JVM without option", {"INSTALL_JVM"}, kScript,
       "The first argument to INSTALL_JVM should be a 0, 1 or 2.", 1},

      {"EXIT without status", {"EXIT"}, kScript,
       "The argument to EXIT should be the exit status of the launcher, a number from 0 to 255.",
       1},
      {"EXIT above 255", {"INITIALIZE_UI", "EXIT 256"}, kScript,
       "The argument to EXIT should be the exit status of the launcher, a number from 0 to 255.",
       2},
      {"EXIT below 0", {"EXIT -1"}, kScript,
       "The argument to EXIT should be the exit status of the launcher, a number from 0 to 255.",
       1},
      {"EXIT with text", {"EXIT done"}, kScript, "Invalid numeric expression (done)", 1},
      {"INSTALL_JVM with option 3", {"INSTALL_JVM 3"}, kScript,
       "The first argument to INSTALL_JVM should be a 0, 1 or 2.", 1},
      {"INSTALL_JVM with a negative option", {"INSTALL_JVM -1"}, kScript,
       "The first argument to INSTALL_JVM should be a 0, 1 or 2.", 1},

      {"JMP0 alone", {"JMP0"}, kScript,
       "The second argument to JMP0 must be numeric. Empty expression.", 1},
      {"JMP0 with text", {"JMP0 x L"}, kScript,
       "The second argument to JMP0 must be numeric.Invalid numeric expression (x)", 1},
      {"JMP0 without label", {"JMP0 0"}, kScript,
       "JMP0 requires a jump label as its second argument.", 1},
      {"JMP0 on zero to a missing label", {"INITIALIZE_UI", "JMP0 0 NOWHERE"}, kScript,
       "Label not found (NOWHERE)", 2},
      {"JMP0 on an empty variable", {"JMP0 @S1@ L"}, kScript,
       "The second argument to JMP0 must be numeric.Invalid numeric expression ()", 1},
      {"JMP0 reads its value before it looks for the label", {"JMP0 x"}, kScript,
       "The second argument to JMP0 must be numeric.Invalid numeric expression (x)", 1},

      {"LAUNCH without seconds", {"LAUNCH \"my jvm\""}, kScript,
       "The second argument to LAUNCH should be the number of seconds to display the UI during "
       "the launch.", 1},
      {"LAUNCH alone", {"LAUNCH"}, kScript,
       "The second argument to LAUNCH should be the number of seconds to display the UI during "
       "the launch.", 1},
      {"LAUNCH with an empty quoted name", {"LAUNCH \"\" 5"}, kScript,
       "Invalid jvm file name specified in LAUNCH. Empty expression.", 1},

      {"VERIFY without arguments", {"VERIFY"}, kScript,
       "The first argument to VERIFY should be a 1 if the UI should be displayed or a 0 if the "
       "UI should be suppressed.", 1},
      {"VERIFY with one argument", {"VERIFY 1"}, kScript,
       "The second argument to VERIFY should be a 1 if a find failure message should be "
       "displayed in a UI or 0 if no message should be displayed.", 1},
      {"VERIFY with two arguments", {"VERIFY 1 0"}, kScript,
       "The third argument to VERIFY should be the file index number of the jvm file.", 1},

      {"EXECUTE_LAUNCHER without argument", {"EXECUTE_LAUNCHER"}, kScript,
       "The argument to EXECUTE_LAUNCHER should be the position of the embedded launcher in "
       "the file index.", 1},

      {"SET alone", {"SET"}, kScript, "Malformed SET statement.", 1},
      {"SET without equals sign", {"SET N1"}, kScript, "SET statement is missing =.", 1},
      {"SET of a number to nothing", {"SET N1 ="}, kScript,
       "Invalid value specified for SET command Invalid numeric expression in ", 1},
      {"SET of a number to text", {"INITIALIZE_UI", "SET N1 = abc"}, kScript,
       "Invalid value specified for SET command Invalid numeric expression in abc", 2},
      {"SET of a variable that does not exist", {"INITIALIZE_UI", "SET N6 = 1"}, kScript,
       "Invalid variable specified on left hand side of SET statement. Variable number is "
       "invalid (6)", 2},
      {"SET of a reference with at-signs", {"SET @S1@ = 1"}, kScript,
       "Invalid variable specified on left hand side of SET statement. Invalid variable "
       "reference (@S1@). Must use N or S as the variable type, e.g. N2 or S1.", 1},
      {"SET with nothing left of the equals sign", {"SET = 1"}, kScript,
       "Invalid variable specified on left hand side of SET statement. Variable references "
       "must be at least 2 characters (e.g. N1 and S10).", 1},
      {"SET checks its left side before it evaluates the right", {"SET N6 = @N9@"}, kScript,
       "Invalid variable specified on left hand side of SET statement. Variable number is "
       "invalid (6)", 1},
      {"SET blanks on both sides of the statement only", {"\"SET   \""}, kScript,
       "Malformed SET statement.", 1},
      {"SET with a bad reference on the right", {"SET S1 = @N9@"}, kScript,
       "Invalid expression specified for SET command Variable number is invalid (9)", 1},
      {"SET with an empty quoted string", {"SET S1 = \"\""}, kScript,
       "Invalid expression specified for SET command Empty expression.", 1},
      {"SET with an unclosed reference", {"SET S1 = @N1"}, kScript,
       "Invalid expression specified for SET command Unclosed variable reference.", 1},
      {"SET with a missing closing quote", {"SET S1 = \"abc"}, kScript,
       "Expected double quote to end argument near 1", 1},

      {"bad reference in an argument passes through without a line", {"FIND_JVM @N9@ 0"},
       kLauncher, " Variable number is invalid (9)", 0},
      {"missing closing quote in LAUNCH passes through", {"LAUNCH \"my jvm"}, kLauncher,
       "Expected ending quote in \"my jvm:  Invalid jvm file name specified in LAUNCH.", 0},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    clearVariables();
    recording_operations::reset();
    const Outcome outcome = run(c.lines);
    EXPECT_EQ(outcome.kind, c.kind) << outcome;
    EXPECT_EQ(outcome.message, c.message);
    if (c.kind == kScript) {
      EXPECT_EQ(outcome.lineNumber, c.line);
    }
  }
}

TEST_F(ScriptTest, LineNumbersCountInstructionsNotFileLines) {
  const Outcome outcome = runFile(
      "TITLE: sample\n"
      "\n"
      "INSTRUCTIONS:\n"
      "  // first instruction\n"
      "\n"
      "  INITIALIZE_UI\n"
      "  GOTO MISSING\n"
      "/:\n");
  EXPECT_EQ(outcome.kind, Outcome::kInstructionsError) << outcome;
  EXPECT_EQ(outcome.message, "Label not found (MISSING)");
  EXPECT_EQ(outcome.lineNumber, 3);
}

// A value on the same line as the tag needs no closing /: and forms a script of one line.
TEST_F(ScriptTest, SingleValueTagHoldsOneInstruction) {
  const Outcome outcome = runFile("INSTRUCTIONS: FIND_JVM 0 1\n");
  EXPECT_EQ(outcome.kind, Outcome::kNormal) << outcome;
  EXPECT_EQ(outcome.calls, Calls{"findJVM(0, 1)"});
}

TEST_F(ScriptTest, EmptyCommandLineIsAnError) {
  // A single value that is empty is the only way to get an instruction line without a token.
  const Outcome outcome = runFile("INSTRUCTIONS: \"\"\n");
  EXPECT_EQ(outcome.kind, Outcome::kInstructionsError) << outcome;
  EXPECT_EQ(outcome.message, "No command specified.");
  EXPECT_EQ(outcome.lineNumber, 1);
}

// EXIT is a normal end, not an error: the status goes to setExitStatus and no later line runs. 255
// is accepted here and 256 is refused in ErrorsNameTheFailingLine, which marks the upper bound. In
// the last row the jump passes over EXIT 1, so 0 is the one status set.
TEST_F(ScriptTest, ExitEndsTheScriptAtOnceWithItsStatus) {
  const CallCase cases[] = {
      {"the lines after EXIT do not run", {"INITIALIZE_UI", "EXIT 7", "INITIALIZE_UI"},
       {"initializeUI()", "setExitStatus(7)"}},
      {"an expression", {"SET N3 = 255", "EXIT @N3@", "FIND_JVM 1 1"}, {"setExitStatus(255)"}},
      {"reached by a jump", {"GOTO END", "EXIT 1", ":END", "EXIT 0"}, {"setExitStatus(0)"}},
  };
  for (const CallCase& c : cases) {
    SCOPED_TRACE(c.name);
    clearVariables();
    recording_operations::reset();
    const Outcome outcome = run(c.lines);
    EXPECT_EQ(outcome.kind, Outcome::kNormal) << outcome;
    EXPECT_EQ(outcome.calls, c.calls);
  }
  // The same script runs again from its first line.
  recording_operations::reset();
  EXPECT_EQ(run({"EXIT 3"}).calls, Calls{"setExitStatus(3)"});
}

TEST_F(ScriptTest, ErrorStopsTheScriptAndKeepsWhatWasDone) {
  const Outcome outcome = run({"SET S1 = done", "INITIALIZE_UI", "BAD", "SET S1 = later",
                               "INITIALIZE_UI"});
  EXPECT_EQ(outcome.kind, Outcome::kInstructionsError) << outcome;
  EXPECT_EQ(outcome.lineNumber, 3);
  EXPECT_EQ(outcome.calls, Calls{"initializeUI()"});
  EXPECT_EQ(str(Launcher::getStringVariable(1)), "done");
}

// An exception from an operation is not turned into an instructions error: it keeps its message
// and gets no line number. The findJVM call is listed although it threw, because the recorder
// notes a call before it runs the reaction.
TEST_F(ScriptTest, FailingOperationStopsTheScriptUnchanged) {
  recording_operations::setReaction([](const std::string& call) {
    if (call.rfind("findJVM", 0) == 0) {
      throw LauncherException(SString("No matching JVM. search failed"));
    }
  });
  const Outcome outcome = run({"INITIALIZE_UI", "FIND_JVM 1 1", "INITIALIZE_UI"});
  EXPECT_EQ(outcome.kind, Outcome::kLauncherError) << outcome;
  EXPECT_EQ(outcome.message, "No matching JVM. search failed");
  EXPECT_EQ(outcome.calls, (Calls{"initializeUI()", "findJVM(1, 1)"}));
}

TEST_F(ScriptTest, LoopingVariableInAScriptFailsOnItsLine) {
  const Outcome outcome = run({"SET S1 = x@@S1@@", "SET S2 = @S1@", "SET S3 = @S2@"});
  // Line 1 stores "x@S1@" literally; line 2 expands S1 without end.
  EXPECT_EQ(str(Launcher::getStringVariable(1)), "x@S1@");
  EXPECT_EQ(outcome.kind, Outcome::kInstructionsError) << outcome;
  EXPECT_EQ(outcome.lineNumber, 2);
  EXPECT_EQ(outcome.message,
            "Invalid expression specified for SET command Too many variable substitutions in "
            "the expression (@S1@). A variable refers to itself, directly or through other "
            "variables.");
}

TEST_F(ScriptTest, VariablesPersistAcrossScripts) {
  // An assertion that stops the test, because the second script has no meaning unless this one has
  // set both variables.
  ASSERT_EQ(run({"SET S7 = kept", "SET N4 = 9"}).kind, Outcome::kNormal);
  // With N4 still 9, JMP0 falls through and LAUNCH receives both kept values. Had N4 gone back to
  // 0, the jump to END would leave no call at all.
  const Outcome outcome = run({"JMP0 @N4@ END", "LAUNCH @S7@ @N4@", ":END"});
  EXPECT_EQ(outcome.kind, Outcome::kNormal) << outcome;
  EXPECT_EQ(outcome.calls, Calls{"launch(\"kept\", 9)"});
}

TEST_F(ScriptTest, LineLimitStopsALoopOnTheLineBeyondIt) {
  const std::string path = writeFile(
      "loop.tag", "INSTRUCTIONS:\n  :TOP\n  INITIALIZE_UI\n  // again\n  GOTO TOP\n/:\n");
  TagFile tagFile(SString(path.c_str()));
  Instructions instructions(tagFile);
  // Has to be set before execute, since this script has no end of its own. Labels and comments
  // count towards the limit like commands do.
  instructions.setLineLimit(10);
  try {
    instructions.execute();
    // Reached if execute returns, which would mean that the limit did not stop the loop.
    FAIL() << "the loop ran to an end";
  } catch (const InstructionsException& error) {
    EXPECT_EQ(str(error.message), "Too many instruction lines executed.");
    // Lines 1 to 4, then 2 to 4 twice (a jump goes behind its label): the eleventh is line 2.
    EXPECT_EQ(error.lineNumber, 2);
  }
  // The ten permitted lines contain INITIALIZE_UI three times. The eleventh line would be the
  // fourth, and its absence shows that the limit is tested before the line runs.
  EXPECT_EQ(recording_operations::calls(),
            (Calls{"initializeUI()", "initializeUI()", "initializeUI()"}));

  // A script that ends within the bound runs as without one.
  const std::string once = writeFile("once.tag", "INSTRUCTIONS:\n  INITIALIZE_UI\n/:\n");
  TagFile onceFile(SString(once.c_str()));
  Instructions bounded(onceFile);
  // The limit is inclusive: one permitted line is enough for a script of one line.
  bounded.setLineLimit(1);
  // Drops the three calls of the loop, which would otherwise still be in the record compared
  // below.
  recording_operations::reset();
  bounded.execute();
  EXPECT_EQ(recording_operations::calls(), Calls{"initializeUI()"});
}

}  // namespace
