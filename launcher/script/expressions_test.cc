/*
 * Checks how script expressions are evaluated: replacing variable references, removing quotes,
 * reading one token of a line, and reading numbers and booleans. The fixture stores known
 * variables through Launcher's static setters, then calls the evaluation members of Instructions
 * directly, without running a script. The table tests turn an evaluation into one string, either
 * "=" and the result or the exception's type and message, so error wording is pinned as tightly as
 * results. Other tests overwrite the variables to build cycles, long chains and paths with
 * at-signs in them.
 */
#include <gtest/gtest.h>

#include <string>

#include "driver/launcher.h"
#include "script/instructions.h"
#include "script/script_test_support.h"
#include "tagfile/tag_file.h"

namespace {

// The evaluation members on an interpreter whose script is empty; errors therefore report
// line 1.
class ExpressionTest : public ::testing::Test {
 protected:
  // S1 and the string variables above S4 get no value here; the rows that expect an empty value
  // rely on that for S5. S3 holds a reference rather than plain text, so "@S3@" becomes "@N1@" in
  // the first pass and 7 only in the second.
  void SetUp() override {
    clearVariables();
    Launcher::setLongVariable(1, 7);
    Launcher::setLongVariable(2, -12);
    Launcher::setLongVariable(3, 1);
    Launcher::setStringVariable(2, "abc");
    Launcher::setStringVariable(3, "@N1@");
    Launcher::setStringVariable(4, "42");
  }
  // The setters are static members of Launcher, so a stored value outlives the fixture object and
  // could otherwise be seen by tests of another fixture in the same process.
  void TearDown() override { clearVariables(); }

  // Runs the evaluation and describes how it ended: "=" and the result, or the kind of
  // exception and its message.
  template <typename Evaluation>
  std::string outcome(Evaluation evaluation) {
    // The two exception types are separate classes, so both need a handler. An exception of
    // another type escapes, and GoogleTest reports the test as failed.
    try {
      return "=" + evaluation();
    } catch (const InstructionsException& error) {
      // No line has been executed, so m_currentLine is still 0 and throwException reports 0 + 1.
      EXPECT_EQ(error.lineNumber, 1);
      return "InstructionsException: " + str(error.message);
    } catch (const LauncherException& error) {
      return "LauncherException: " + str(error.message);
    }
  }

  std::string evalExpr(const std::string& text) {
    return outcome([&] {
      // The evaluation rewrites its argument in place, so the input goes into a local string and
      // the result is read back from it.
      SString value(text.c_str());
      m_instructions.evalExpr(value, SString("Ctx"));
      return str(value);
    });
  }

  // Must be declared before m_instructions, which keeps a reference to it: members are built in
  // declaration order and destroyed in reverse.
  TagFile m_tagFile;
  Instructions m_instructions{m_tagFile};
};

struct Case {
  const char* name;
  const char* input;
  const char* expected;  // "=" and the result, or the exception and its message
};

// The rows pin the pass rule: the text is read again only after a reference was replaced. "x@@"
// replaces none and ends as "x@". "@N1@ x@@" becomes "7 x@" in the first pass, and the second pass
// then takes the single at-sign for the start of a reference that is never closed.
TEST_F(ExpressionTest, EvalExprReplacesReferences) {
  const Case cases[] = {
      {"numeric", "@N1@", "=7"},
      {"string inside text", "x@S2@y", "=xabcy"},
      {"doubled at-sign", "x@@", "=x@"},
      {"doubled at-sign inside", "a@@b", "=a@b"},
      {"lower-case type", "@n1@", "=7"},
      {"negative number", "@N2@", "=-12"},
      {"two references side by side", "@s2@@N1@", "=abc7"},
      {"value holding a reference, second pass", "@S3@", "=7"},
      {"empty value", "[@S5@]", "=[]"},
      {"whole text may become empty", "@S5@", "="},
      {"no references", "plain text", "=plain text"},
      // Control bytes around hexadecimal digits are text like any other, no place of a path.
      {"bytes around hexadecimal digits", "\x01" "41" "\x02", "=\x01" "41" "\x02"},
      {"doubled at-signs around a name stay one reference deep", "@@N1@@", "=@N1@"},
      {"after a replacement the next pass reads a literal at-sign again", "@N1@ x@@",
       "InstructionsException: Ctx Unclosed variable reference."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(evalExpr(c.input), c.expected);
  }
}

// The exception type is part of the expectation: an empty or unclosed expression raises
// InstructionsException, while a closed reference with a bad type, number or length raises
// LauncherException. In "@N1@@" the second at-sign closes N1, so the third opens a new reference.
TEST_F(ExpressionTest, EvalExprRejectsBadReferences) {
  const Case cases[] = {
      {"empty expression", "", "InstructionsException: Ctx Empty expression."},
      {"unclosed reference", "@N1", "InstructionsException: Ctx Unclosed variable reference."},
      {"unclosed after a good one", "@N1@@", "InstructionsException: Ctx Unclosed variable "
                                            "reference."},
      {"numeric number too high", "@N9@", "LauncherException: Ctx Variable number is invalid (9)"},
      {"number missing", "@Nx@", "LauncherException: Ctx Variable number is invalid (x)"},
      {"string zero", "@S0@", "LauncherException: Ctx Variable number is invalid (0)"},
      {"string above ten", "@S11@", "LauncherException: Ctx Variable number is invalid (11)"},
      {"unknown type", "@X1@",
       "LauncherException: Ctx Invalid variable reference (X1). Must use N or S as the variable "
       "type, e.g. N2 or S1."},
      {"too short", "@N@",
       "LauncherException: Ctx Variable references must be at least 2 characters (e.g. N1 and "
       "S10)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(evalExpr(c.input), c.expected);
  }
}

struct SelfReference {
  const char* name;
  const char* s1;
  const char* s2;
};

// These values would keep producing references forever, so the evaluation has to give up by
// itself. The rows cover text that keeps its size, grows slowly and grows fast, since a bound on
// length alone would not stop the first kind.
TEST_F(ExpressionTest, EvalExprStopsAVariableThatRefersToItself) {
  const SelfReference cases[] = {
      {"directly", "@S1@", ""},
      {"growing by one each pass", "a@S1@", ""},
      {"through another variable", "@S2@", "x@S1@"},
      {"doubling each pass", "@S1@@S1@", ""},
      {"many times in one value", "xxxxxxxx@S1@@S1@@S1@@S1@@S1@", ""},
  };
  for (const SelfReference& c : cases) {
    SCOPED_TRACE(c.name);
    // Both variables are set in every round, so that neither the "abc" from SetUp nor the previous
    // row's values take part.
    Launcher::setStringVariable(1, c.s1);
    Launcher::setStringVariable(2, c.s2);
    // The message quotes the expression as it was passed in, not the text it had grown to when the
    // evaluation stopped.
    EXPECT_EQ(evalExpr("<@S1@>"),
              "InstructionsException: Ctx Too many variable substitutions in the expression "
              "(<@S1@>). A variable refers to itself, directly or through other variables.");
  }
  // A long text beside a circle that does not grow is also stopped soon.
  Launcher::setStringVariable(1, "@S1@");
  // S2 brings in 512,000 characters without any reference, while S1 replaces itself with four
  // characters each time. The text therefore stays at one large size, and every further pass over
  // it would be costly.
  Launcher::setStringVariable(2, std::string(500 * 1024, 'y').c_str());
  EXPECT_EQ(evalExpr("@S2@@S1@"),
            "InstructionsException: Ctx Too many variable substitutions in the expression "
            "(@S2@@S1@). A variable refers to itself, directly or through other variables.");
}

TEST_F(ExpressionTest, PathsLeftByOperationsAreInsertedAsTheyAre) {
  // A path that an operation found or wrote may hold at-signs: they are never references.
  const std::string path = "/tmp/a b/@DESC@/@N1@/x@@y/@S2@/twjA1";
  // The variable is marked as a path by the setter used, not by its content: the same text stored
  // with setStringVariable below is expanded.
  Launcher::setPathVariable(2, path.c_str());
  EXPECT_EQ(evalExpr("@S2@"), "=" + path);
  // S3 needs a second pass to reach 7, so the path already inserted by the first pass has to
  // survive being read again. The quotes stay because evalExpr, unlike evalStringExpr, does not
  // remove them.
  EXPECT_EQ(evalExpr("\"[@S2@] @N1@ @S3@\""), "=\"[" + path + "] 7 7\"");
  // Set again by the script, the variable holds text that is expanded in turn.
  Launcher::setStringVariable(2, path.c_str());
  // "@DESC@" is the first reference in the text, so it is the one reported.
  EXPECT_EQ(evalExpr("@S2@"),
            "LauncherException: Ctx Invalid variable reference (DESC). Must use N or S as "
            "the variable type, e.g. N2 or S1.");
}

// In both texts the first reference is good and the second fails, so a half-replaced text would
// show up here. The quoted one also proves that the quotes are still there, although they are
// removed before references are replaced.
TEST_F(ExpressionTest, FailedEvaluationLeavesTheTextAsItWas) {
  SString text("@N1@ @N9@");
  EXPECT_THROW(m_instructions.evalExpr(text, SString("Ctx")), LauncherException);
  EXPECT_EQ(str(text), "@N1@ @N9@");
  SString quoted("\"@S2@ @S2\"");
  EXPECT_THROW(m_instructions.evalStringExpr(quoted, SString("Ctx")), InstructionsException);
  EXPECT_EQ(str(quoted), "\"@S2@ @S2\"");
}

TEST_F(ExpressionTest, EvalExprExpandsLongChainsAndManyReferences) {
  // S1 -> S2 -> ... -> S10 -> N1: the deepest chain the store allows without a cycle.
  for (long n = 1; n < 10; ++n) {
    // Reaching 7 takes eleven replacements, S1 to S10 and then N1, and must not be mistaken for a
    // cycle.
    Launcher::setStringVariable(n, ("@S" + std::to_string(n + 1) + "@").c_str());
  }
  Launcher::setStringVariable(10, "@N1@");
  EXPECT_EQ(evalExpr("@S1@"), "=7");

  // Here the number of replacements is high but the depth is one: 3000 references in a single text
  // must not trip the cycle bound either.
  std::string many;
  std::string expected = "=";
  for (int i = 0; i < 3000; ++i) {
    many += "@N1@,";
    expected += "7,";
  }
  EXPECT_EQ(evalExpr(many), expected);

  // Each variable names the next one twice: 1023 replacements, 512 copies of the last value.
  for (long n = 1; n < 10; ++n) {
    // The replacements double at each level, 1 for S1, 2 for S2 and so on up to 512 for S10, which
    // adds up to 1023.
    const std::string next = "@s" + std::to_string(n + 1) + "@";
    Launcher::setStringVariable(n, (next + next).c_str());
  }
  Launcher::setStringVariable(10, "ab");
  std::string copies = "=";
  for (int i = 0; i < 512; ++i) {
    copies += "ab";
  }
  EXPECT_EQ(evalExpr("@S1@"), copies);
}

// Two kinds of empty differ: an empty text is returned as it is, while a pair of quotes around
// nothing raises "Empty expression." once the quotes are gone.
TEST_F(ExpressionTest, EvalStringExprRemovesQuotingThenReplaces) {
  const Case cases[] = {
      {"quoted with doubled quotes and a tail", "\"a \"\"b\"\" c\" tail", "=a \"b\" c"},
      {"unquoted ends at a blank", "one two", "=one"},
      {"unquoted ends at a tab", "one\ttwo", "=one"},
      {"empty stays empty", "", "="},
      {"quoted reference", "\"@S2@ x\"", "=abc x"},
      {"unquoted reference", "@S2@/bin", "=abc/bin"},
      {"empty quoted string", "\"\"", "InstructionsException: Ctx Empty expression."},
      {"missing closing quote", "\"abc",
       "LauncherException: Expected double quote to end argument near 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome([&] {
                SString value(c.input);
                m_instructions.evalStringExpr(value, SString("Ctx"));
                return str(value);
              }),
              c.expected);
  }
}

struct TokenCase {
  const char* name;
  const char* line;
  unsigned start;
  const char* expected;
  unsigned end;  // position afterwards, when the token was read
};

// The end position is where the next argument's reading starts. In the first row the opening quote
// is at 7 and the closing one at 14, so the position becomes 15. Inside quotes two quotes stand
// for one, so of three in a row the last closes the string, and a run of two leaves it open.
TEST_F(ExpressionTest, TokenFormReadsOneStringExpression) {
  const TokenCase cases[] = {
      {"quoted with a blank", "LAUNCH \"my jvm\" 5", 7, "=my jvm", 15},
      {"unquoted", "LAUNCH jvm 5", 7, "=jvm", 11},
      {"leading blanks skipped", "LAUNCH \t  jvm 5", 6, "=jvm", 14},
      {"last thing on the line keeps its last character", "LAUNCH jvm", 7, "=jvm", 10},
      {"quoted last on the line", "LAUNCH \"jvm\"", 7, "=jvm", 12},
      {"doubled quotes inside", "LAUNCH \"a \"\"b\"\" c\" 5", 7, "=a \"b\" c", 18},
      {"doubled quotes at the end", "LAUNCH \"a\"\"\" 5", 7, "=a\"", 12},
      {"doubled quotes at the start", "LAUNCH \"\"\"a\" 5", 7, "=\"a", 12},
      {"quoted reference", "LAUNCH \"@S2@/jvm\" 5", 7, "=abc/jvm", 17},
      {"nothing left", "LAUNCH ", 7, "=", 7},
      {"start beyond the end", "LAUNCH", 7, "=", 7},
      {"empty quoted string", "LAUNCH \"\" 5", 7, "InstructionsException: Ctx Empty expression.",
       0},
      {"missing closing quote", "LAUNCH \"my jvm", 7,
       "LauncherException: Expected ending quote in \"my jvm:  Ctx", 0},
      {"quote run that stays open", "LAUNCH \"a\"\"", 7,
       "LauncherException: Expected ending quote in \"a\"\":  Ctx", 0},
  };
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.name);
    unsigned position = c.start;
    const std::string result = outcome([&] {
      // Starting from a non-empty value shows that the call overwrites the result even when
      // nothing is left to read.
      SString value("stale");
      m_instructions.evalStringExpr(SString(c.line), position, value, SString("Ctx"));
      return str(value);
    });
    EXPECT_EQ(result, c.expected);
    // The position is compared only after a successful reading; the 0 in the failing rows is a
    // filler. The index is valid because outcome puts a prefix on every result.
    if (result[0] == '=') {
      EXPECT_EQ(position, c.end);
    }
  }
}

// The context is joined to the message differently: the long reading adds no blank after it, the
// short and boolean ones do. A boolean that is not a number fails with the long reading's message,
// and one out of range quotes the expression as given instead of its value.
TEST_F(ExpressionTest, NumericAndBooleanReadings) {
  const SString context("Ctx");
  const Case longCases[] = {
      {"number with trailing text", "12abc", "=12"},
      {"reference", "@N1@", "=7"},
      {"string holding a number", "@S4@", "=42"},
      {"leading blank", " -3", "=-3"},
      {"not a number, no blank behind the context", "abc",
       "InstructionsException: CtxInvalid numeric expression (abc)"},
      {"message shows the evaluated text", "@S2@",
       "InstructionsException: CtxInvalid numeric expression (abc)"},
      {"empty", "", "InstructionsException: Ctx Empty expression."},
  };
  for (const Case& c : longCases) {
    SCOPED_TRACE(std::string("long: ") + c.name);
    EXPECT_EQ(outcome([&] {
                return std::to_string(m_instructions.evalLongExpr(SString(c.input), context));
              }),
              c.expected);
  }
  const Case shortCases[] = {
      {"small", "300", "=300"},
      {"negative", "-5", "=-5"},
      {"low 16 bits", "65537", "=1"},
      {"not a number, blank behind the context", "x",
       "InstructionsException: Ctx Invalid numeric expression (x)"},
  };
  for (const Case& c : shortCases) {
    SCOPED_TRACE(std::string("short: ") + c.name);
    EXPECT_EQ(outcome([&] {
                // The short reading keeps the low 16 bits instead of raising an error: 65537 is
                // 65536 + 1 and gives 1.
                return std::to_string(m_instructions.evalShortExpr(SString(c.input), context));
              }),
              c.expected);
  }
  const Case boolCases[] = {
      {"zero", "0", "=0"},
      {"one", "1", "=1"},
      {"reference to one", "@N3@", "=1"},
      {"two", "2", "InstructionsException: Ctx Invalid boolean value (2)"},
      {"message shows the expression as given", "@N1@",
       "InstructionsException: Ctx Invalid boolean value (@N1@)"},
      {"not a number", "x", "InstructionsException: CtxInvalid numeric expression (x)"},
  };
  for (const Case& c : boolCases) {
    SCOPED_TRACE(std::string("bool: ") + c.name);
    EXPECT_EQ(outcome([&] {
                // std::to_string has no overload for bool, so the value is promoted to int and
                // prints as 0 or 1.
                return std::to_string(m_instructions.evalBoolExpr(SString(c.input), context));
              }),
              c.expected);
  }
}

}  // namespace
