/*
 * Checks how command texts are split, through parse for whole texts and through getNextArg for the
 * position where reading stops. The split helper turns a parsed text into a vector, which a table
 * of named cases compares with the expected arguments. Separate tests cover indexes outside the
 * list and the end position after plain, quoted and unterminated text.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cmd_line.h"

namespace {

// Copies the arguments into strings of their own, since the CmdLine is destroyed on return.
std::vector<std::string> split(const char* text) {
  CmdLine line;
  EXPECT_TRUE(line.parse(text));
  std::vector<std::string> arguments;
  for (int i = 0; i < line.getOptionCount(); ++i) arguments.push_back(line.getOption(i));
  return arguments;
}

using Args = std::vector<std::string>;

TEST(CmdLine, Splitting) {
  struct SplitCase {
    const char* name;
    const char* text;
    Args expected;
  };
  // C++ escapes come on top of the parser's: x\\\"y in the source reaches parse as x\"y and comes
  // out as x"y.
  const SplitCase cases[] = {
      {"quoted path, option, quoted pair, escaped quote",
       "\"/opt/my app/launcher\" -cp \"a b\" x\\\"y",
       {"/opt/my app/launcher", "-cp", "a b", "x\"y"}},
      {"program path keeps its backslashes", "C:\\java\\bin\\java.exe -jar a\\b",
       {"C:\\java\\bin\\java.exe", "-jar", "a\\b"}},
      {"quoted piece joins its argument", "prog a\"b c\"d", {"prog", "ab cd"}},
      {"empty", "", {}},
      {"only white space", " \t\r\n ", {}},
      {"white space around and between", "  prog \t a\n\rb  ", {"prog", "a", "b"}},
      {"empty quotes are dropped", "prog \"\" x", {"prog", "x"}},
      {"empty first token: the next one is not escaped either", "\"\" a\\b c\\d",
       {"a\\b", "c\\d"}},
      {"backslash at the very end is dropped", "prog ab\\", {"prog", "ab"}},
      {"unterminated quote runs to the end", "prog \"a b", {"prog", "a b"}},
      {"unterminated inner quote runs to the end", "prog x\"a b", {"prog", "xa b"}},
      {"escaped quote inside quotes", "prog \"say \\\"hi\\\"\"", {"prog", "say \"hi\""}},
      {"escaped space stays with its backslash", "prog a\\ b", {"prog", "a\\ b"}},
      {"quote right after a quoted argument starts the next", "prog \"a\"\"b\"", {"prog", "a", "b"}},
  };
  for (const SplitCase& c : cases) EXPECT_EQ(split(c.text), c.expected) << c.name;
}

TEST(CmdLine, OptionsOutsideTheListAreNull) {
  CmdLine line;
  line.parse("prog one");
  // prog is index 0 and one is index 1, so 2 is the first index outside.
  EXPECT_EQ(line.getOptionCount(), 2);
  EXPECT_STREQ(line.getOption(1), "one");
  EXPECT_EQ(line.getOption(2), nullptr);
  EXPECT_EQ(line.getOption(-1), nullptr);
}

TEST(CmdLine, NextArgReportsWhereItStopped) {
  CmdLine line;
  SString token;
  unsigned end = 0;
  // The letters sit at 2 to 4, behind two skipped spaces.
  SString text("  abc def");
  line.getNextArg(text, 0, false, token, end);
  EXPECT_STREQ(token.c_str(), "abc");
  EXPECT_EQ(end, 5u);  // on the white space behind it

  SString quoted("\"a b\" c");
  line.getNextArg(quoted, 0, false, token, end);
  EXPECT_STREQ(token.c_str(), "a b");
  EXPECT_EQ(end, 5u);  // behind the closing quote (the earlier token is replaced)

  // The inner call for the quoted piece stops at 5, the length, and the outer call reports that as
  // npos.
  SString open("x\"a b");
  line.getNextArg(open, 0, false, token, end);
  EXPECT_STREQ(token.c_str(), "xa b");
  EXPECT_EQ(end, SString::npos);
}

}  // namespace
