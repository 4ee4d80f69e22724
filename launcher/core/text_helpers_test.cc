/*
 * Runs the text helpers on short literal inputs and compares the text they give back, mostly
 * through tables whose case name is printed with a failure. The readers and parsers take a
 * position by reference, so several tests call them repeatedly with one variable and each
 * expectation rests on the calls before it. Where a helper signals the end of its input by a
 * position, a flag or an exception, that signal is checked along with the text.
 */
#include "core/text_helpers.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/launcher_exception.h"
#include "support/scratch_directory.h"
#include "support/sstring_printer.h"

namespace {

using test_support::str;

TEST(TextHelpers, Trim) {
  struct Case {
    const char* name;
    const char* text;
    // The set varies by case because trim knows no white space of its own: with "x" as the set,
    // "xxaxx" becomes "a".
    const char* set;
    const char* expected;
  } cases[] = {
      {"both ends", "  a b \r\n", whitespaceChars, "a b"},
      {"only white space", " \t ", whitespaceChars, ""},
      {"empty", "", whitespaceChars, ""},
      {"nothing to trim", "a", whitespaceChars, "a"},
      {"other set", "xxaxx", "x", "a"},
      {"vertical tab is not trimmed", "\va\v", whitespaceChars, "\va\v"},
  };
  for (const Case& c : cases) {
    SString s(c.text);
    trim(s, c.set);
    EXPECT_EQ(str(s), c.expected) << c.name;
  }
}

TEST(TextHelpers, ReadLineFromStream) {
  FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  // Long enough that a reader working in small pieces has to join them into one line.
  std::string longLine(1000, 'x');
  // The carriage return inside "A\rB" shows that every one is dropped, not just those before a
  // line feed. The empty line must come back as a line of its own, and "C" ends without a line
  // feed.
  std::string content = "AB\r\nA\rB\n  padded \t\n\n" + longLine + "\nC";
  std::fwrite(content.data(), 1, content.size(), stream);
  std::rewind(stream);
  std::vector<std::string> expected = {"AB", "AB", "padded", "", longLine, "C"};
  for (const std::string& e : expected) {
    SString line;
    readLineFromStream(stream, line);
    EXPECT_EQ(str(line), e);
    // Reading "C" runs into the end of the stream and may set the flag; after any earlier line it
    // must still be clear.
    EXPECT_FALSE(std::feof(stream) && e != "C");
  }
  SString atEnd;
  readLineFromStream(stream, atEnd);
  EXPECT_EQ(str(atEnd), "");
  EXPECT_TRUE(std::feof(stream));
  std::fclose(stream);

  // Trimming covers the whole line, old text included. The blank of "kept " survives because
  // "more" now follows it.
  SString appended("kept ");
  FILE* one = std::tmpfile();
  std::fputs("more\n", one);
  std::rewind(one);
  readLineFromStream(one, appended);
  EXPECT_EQ(str(appended), "kept more") << "the line is appended to";
  std::fclose(one);
}

TEST(TextHelpers, ReadLineFromStreamStopsAtAReadError) {
  const test_support::ScratchDirectory scratch("text_helpers_test_");
  FILE* writeOnly = std::fopen(scratch.path("line").c_str(), "w");  // reading from it fails
  ASSERT_NE(writeOnly, nullptr);
  SString line;
  readLineFromStream(writeOnly, line);
  EXPECT_EQ(str(line), "");
  // The helper neither returns a status nor throws here, so the stream's error flag is what tells
  // a failed read from an empty line.
  EXPECT_TRUE(std::ferror(writeOnly));
  std::fclose(writeOnly);
}

TEST(TextHelpers, ReadLineFromString) {
  SString text("x\ny");
  unsigned position = 0;
  SString first, second, third("untouched ");
  readLineFromString(text, position, first);
  EXPECT_EQ(str(first), "x");
  EXPECT_EQ(position, 2u);
  readLineFromString(text, position, second);
  EXPECT_EQ(str(second), "y");
  // The text has 3 characters, so 4 is length + 1: the last line was taken although no line feed
  // ended it.
  EXPECT_EQ(position, 4u);
  readLineFromString(text, position, third);
  EXPECT_EQ(str(third), "untouched ") << "nothing left: the line is not even trimmed";
  EXPECT_EQ(position, 4u);

  SString crlf(" a\rb \r\n\nc");
  position = 0;
  SString l1, l2, l3;
  readLineFromString(crlf, position, l1);
  readLineFromString(crlf, position, l2);
  readLineFromString(crlf, position, l3);
  EXPECT_EQ(str(l1), "ab");
  EXPECT_EQ(str(l2), "");
  EXPECT_EQ(str(l3), "c");
  EXPECT_EQ(position, crlf.length() + 1);
}

TEST(TextHelpers, StringEndsWith) {
  EXPECT_EQ(stringEndsWith(SString("/tmp/"), "/"), 4u);
  EXPECT_EQ(stringEndsWith(SString("/tmp"), "/"), SString::npos);
  // An empty suffix matches at the very end, so the result is the length and not npos.
  EXPECT_EQ(stringEndsWith(SString("abc"), ""), 3u);
  // The suffix is longer than the text. Positions are unsigned, so 1 - 3 would wrap around to a
  // huge value instead of going negative.
  EXPECT_EQ(stringEndsWith(SString("c"), "abc"), SString::npos);
  // ".cp" occurs at 1 and at 4; the one at the end counts, which a plain search from the front
  // would miss.
  EXPECT_EQ(stringEndsWith(SString("a.cp.cp"), ".cp"), 4u);
}

TEST(TextHelpers, IsWhitespace) {
  for (char c : std::string(" \t\n\r")) EXPECT_TRUE(isWhitespace(c)) << int(c);
  // Vertical tab and form feed are space to getTokenFromString but not here. 0xA0 is negative
  // where char is signed.
  for (char c : std::string("\v\fa\xa0")) EXPECT_FALSE(isWhitespace(c)) << int(c);
}

TEST(TextHelpers, ParseQuotedArgument) {
  const unsigned npos = SString::npos;
  struct Case {
    const char* name;
    const char* text;
    const char* expected;
    // One past the closing quote, or npos when that quote is the last character: "abc\" rest" has
    // it at 3 and gives 4, while "abc\"" gives npos.
    unsigned endPosition;
  } cases[] = {
      {"closing quote then rest", "abc\" rest", "abc", 4},
      {"doubled quote", "a\"\"b\"", "a\"b", npos},
      {"closing quote last", "abc\"", "abc", npos},
      {"empty argument", "\" x", "", 1},
      {"only doubled quotes", "\"\"\"\"\"", "\"\"", npos},
  };
  for (const Case& c : cases) {
    unsigned position = 0;
    SString result = parseStringArgument(SString(c.text), position, true);
    EXPECT_EQ(str(result), c.expected) << c.name;
    EXPECT_EQ(position, c.endPosition) << c.name;
  }
}

TEST(TextHelpers, ParseQuotedArgumentFailures) {
  struct Case {
    const char* name;
    const char* text;
    unsigned start;
    // The number is where the last piece began, not where the argument did. In "a\"\"bc" the
    // doubled quote fills 1 and 2, so reading resumes at 3; in "ab\"\"" nothing follows the pair,
    // and npos is printed as -1.
    const char* message;
  } cases[] = {
      {"no closing quote", "abc", 0, "Expected double quote to end argument near 0"},
      {"no closing quote later", "A: \"abc", 4, "Expected double quote to end argument near 4"},
      {"doubled quote at the end", "ab\"\"", 0, "Expected double quote to end argument near -1"},
      {"nothing after doubled", "a\"\"bc", 0, "Expected double quote to end argument near 3"},
  };
  for (const Case& c : cases) {
    unsigned position = c.start;
    try {
      parseStringArgument(SString(c.text), position, true);
      ADD_FAILURE() << c.name << ": no exception";
    } catch (const LauncherException& e) {
      EXPECT_EQ(str(e.message), c.message) << c.name;
    }
  }
}

TEST(TextHelpers, ParseUnquotedArgument) {
  SString text("one two");
  unsigned position = 0;
  EXPECT_EQ(str(parseStringArgument(text, position, false)), "one");
  EXPECT_EQ(position, 3u);
  // Parsing stopped on the blank at 3 without consuming it, so the caller has to step over it.
  position = 4;
  EXPECT_EQ(str(parseStringArgument(text, position, false)), "two");
  EXPECT_EQ(position, SString::npos);
  EXPECT_EQ(str(parseStringArgument(text, position, false)), "") << "used up: no failure";
  EXPECT_EQ(position, SString::npos);
}

TEST(TextHelpers, GetTokenFromString) {
  SString text("  ab\tcd");
  unsigned position = 0;
  bool noToken = false;
  EXPECT_EQ(str(getTokenFromString(text, position, noToken)), "ab");
  EXPECT_EQ(position, 5u);
  EXPECT_EQ(str(getTokenFromString(text, position, noToken)), "cd");
  // "cd" ends at the length, 7, and the position still moves one further, as if a delimiter had
  // followed.
  EXPECT_EQ(position, 8u);
  EXPECT_FALSE(noToken);
  EXPECT_EQ(str(getTokenFromString(text, position, noToken)), "");
  EXPECT_TRUE(noToken);
  EXPECT_EQ(position, 8u) << "beyond the end the position stays";

  SString trailing("x \v\f");
  position = 0;
  // Reset by hand, because the helper never clears the flag.
  noToken = false;
  EXPECT_EQ(str(getTokenFromString(trailing, position, noToken)), "x");
  EXPECT_EQ(str(getTokenFromString(trailing, position, noToken)), "");
  EXPECT_TRUE(noToken);
  // The first call ends behind the blank, at 2; the second skips the vertical tab and form feed
  // and stops at the length, 4.
  EXPECT_EQ(position, trailing.length());
  SString high("\xa0y");
  position = 0;
  EXPECT_EQ(str(getTokenFromString(high, position, noToken)), "\xa0y") << "0xA0 is no space";
}

TEST(TextHelpers, ConvertToString) {
  EXPECT_EQ(str(convertToString(0)), "0");
  EXPECT_EQ(str(convertToString(-17)), "-17");
  EXPECT_EQ(str(convertToString(2147483647L)), "2147483647");
}

TEST(TextHelpers, ConvertToUnicode) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<wchar_t> expected;
  } cases[] = {
      {"escape", "\\u00e9x", {0xE9, L'x'}},
      {"upper U", "\\U0041", {0x41}},
      {"too short at the end", "\\u12", {L'\\', L'u', L'1', L'2'}},
      {"escape at the end", "a\\u0041", {L'a', 0x41}},
      {"three digits", "\\u004", {L'\\', L'u', L'0', L'0', L'4'}},
      {"no digits", "\\uzzzzq", {L'\\', L'u', L'z', L'z', L'z', L'z', L'q'}},
      {"leading digits count", "\\u4zzzq", {0x4, L'q'}},
      {"high byte", "\xe9", {0xE9}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    wchar_t* wide = convertToUnicode(SString(c.text));
    std::vector<wchar_t> got;
    for (wchar_t* p = wide; *p; ++p) got.push_back(*p);
    EXPECT_EQ(got, c.expected) << c.name;
    delete[] wide;
  }
}

TEST(TextHelpers, StripQuotes) {
  struct Case {
    // A lone quote is both first and last character and must be removed just once. Three quotes
    // leave the middle one.
    const char* text;
    const char* expected;
  } cases[] = {{"\"", ""},       {"\"a\"", "a"}, {"a\"", "a"},
               {"\"a", "a"},     {"", ""},       {"\"\"\"", "\""},
               {"a\"b", "a\"b"}};
  for (const Case& c : cases) {
    SString s(c.text);
    stripQuotes(s);
    EXPECT_EQ(str(s), c.expected) << c.text;
  }
}

}  // namespace
