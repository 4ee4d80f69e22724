// The "@" macros of a JVM description, and the expansion rules that every macro kind shares.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "launch/jvm_description.h"
#include "launch/test_support.h"
#include "support/log_capture.h"
#include "tagfile/tag_file.h"

using test_support::LogCapture;

namespace {

using Tags = std::vector<std::pair<const char*, const char*>>;

struct MacroCase {
  const char* name;
  Tags tags;
  const char* text;
  const char* expected;
};

// A macro's closing delimiter is searched from two characters past its opening one, so a name has
// at least one character. In "@@A@" the pair is therefore positions 0 and 3, the whole text is one
// macro that no tag answers, and nothing remains. "a@@b" has no such pair, so only the later pass
// over doubled delimiters changes it.
const MacroCase g_macroCases[] = {
    {"tag value", {{"JVM_EXE", "bin/java"}}, "x/@JVM_EXE@ y", "x/bin/java y"},
    {"missing tag gives nothing", {}, "a@NOPE@b", "ab"},
    {"home loses one trailing backslash", {{"JVM_HOME", "C:\\jdk\\"}}, "@JVM_HOME@", "C:\\jdk"},
    {"other tags keep their backslash", {{"OTHER", "C:\\jdk\\"}}, "@OTHER@", "C:\\jdk\\"},
    {"home with a slash keeps it", {{"JVM_HOME", "/opt/jdk/"}}, "@JVM_HOME@", "/opt/jdk/"},
    {"lone delimiter", {{"A", "x"}}, "mail@host", "mail@host"},
    {"doubled delimiter alone", {}, "a@@b", "a@b"},
    {"doubled delimiter with a single one behind it", {{"A", "x"}}, "@@A@", ""},
    {"two macros", {{"A", "1"}, {"B", "2"}}, "@A@+@B@", "1+2"},
    {"value holding another tag's macro", {{"A", "<@B@>"}, {"B", "b"}}, "@A@", "<b>"},
    {"empty name is not a macro", {{"A", "x"}}, "@@", "@"},
    {"first value of a repeated tag", {{"P", "first"}}, "@P@", "first"},
};

class MacroTest : public ::testing::TestWithParam<MacroCase> {};

TEST_P(MacroTest, Expands) {
  const MacroCase& c = GetParam();
  TagFile tags;
  for (const auto& tag : c.tags) tags.setTagValue(tag.first, SString(tag.second));
  // Appended after the case's own tags, so in the repeated-tag case P holds "first" and then
  // "second".
  tags.appendTagValue("P", SString("second"));
  JVMDescription jvm(tags);
  EXPECT_EQ(str(jvm.resolve(SString(c.text))), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, MacroTest, ::testing::ValuesIn(g_macroCases),
                         [](const ::testing::TestParamInfo<MacroCase>& info) {
                           // GoogleTest accepts only letters, digits and underscores here and
                           // needs distinct names, so table names must still differ once "two
                           // macros" has become "two_macros".
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// A value that contains its own macro, directly or through other tags, ends after a bounded
// number of expansions and leaves the rest unexpanded.
struct LoopCase {
  const char* name;
  Tags tags;
  const char* text;
};

TEST(MacroLoopTest, SelfReferenceEndsWithTheRestUnexpanded) {
  // All five stop at the nesting bound: each expansion leaves one more inserted end ahead of the
  // scan, and the seventeenth finds 16 of them. "creeping forward" has by then put sixteen "x"
  // before its macro.
  const LoopCase cases[] = {
      {"direct", {{"A", "@A@"}}, "<@A@>"},
      {"through another tag", {{"A", "x@B@"}, {"B", "y@A@"}}, "@A@"},
      {"creeping forward", {{"A", "x@A@"}}, "@A@"},
      {"doubling", {{"A", "@A@@A@"}}, "@A@"},
      {"fanning out", {{"A", "@A@@A@@A@@A@@A@@A@@A@@A@"}}, "@A@ @A@"},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Made inside the loop, ahead of resolve(), so that the warning checked below belongs to this
    // case.
    LogCapture log;
    TagFile tags;
    for (const auto& tag : c.tags) tags.setTagValue(tag.first, SString(tag.second));
    JVMDescription jvm(tags);
    const std::string result = str(jvm.resolve(SString(c.text)));
    EXPECT_NE(result.find('@'), std::string::npos) << "the rest stays unexpanded";
    // A loose ceiling: "fanning out" grows by 21 characters per expansion, so even 256 nested ones
    // would stay under 6000.
    EXPECT_LT(result.size(), 20000u);
    ASSERT_FALSE(log.lines().empty());
    EXPECT_NE(log.lines()[0].find("WARNING: Macro expansion stopped near character "),
              std::string::npos);
  }
}

TEST(MacroStartTest, TextBeforeTheStartStaysAsItIs) {
  TagFile tags;
  tags.setTagValue("A", SString("x"));
  JVMDescription jvm(tags);
  // The last two prefixes would pair or double with a delimiter that opens the rest if the scan
  // looked back across the start.
  const char* const prefixes[] = {"", "@A@ ", "a@@b ", "@", "@A"};
  const char* const rests[] = {"@A@ @@", "@A@|@A@", "@ A@", "", "@@"};
  for (const char* prefix : prefixes)
    for (const char* rest : rests) {
      SCOPED_TRACE(std::string(prefix) + "|" + rest);
      const SString text = SString(prefix) + rest;
      // The qualified call reaches the base overload that takes a start position.
      EXPECT_EQ(str(jvm.MacroHandler::resolve(text, '@', SString(prefix).length())),
                prefix + str(jvm.resolve(SString(rest))));
    }
  // A start past the end is cut to the length, 3, so nothing is left to scan.
  EXPECT_EQ(str(jvm.MacroHandler::resolve(SString("@A@"), '@', 100)), "@A@");
}

TEST(MacroLoopTest, DeepButFiniteChainsExpandCompletely) {
  // Each tag refers to the next one: a chain well inside the bound expands whole.
  TagFile tags;
  tags.setTagValue("T0", SString("end"));
  for (int i = 1; i < 8; ++i)
    tags.setTagValue(("T" + std::to_string(i)).c_str(),
                     SString(("(@T" + std::to_string(i - 1) + "@)").c_str()));
  JVMDescription jvm(tags);
  // Seven inserted ends lie ahead when "@T0@" is reached, below the limit of 16.
  EXPECT_EQ(str(jvm.resolve(SString("@T7@"))), "(((((((end)))))))");
}

}  // namespace
