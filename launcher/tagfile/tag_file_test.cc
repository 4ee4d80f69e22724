/*
 * Puts TagFile through parsing, queries, changes, writing and failures, and compares the outcome
 * with expected tags, messages and log text. Table cases write a text into a scratch directory,
 * load it and flatten the result with tagsOf, so the order of the tags is checked along with their
 * values. Failures arrive as LauncherException and are compared by message. The cases of a test
 * share one log capture, so loops that count or compare log text clear it before each case.
 */
#include "tagfile/tag_file.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/launcher_exception.h"
#include "driver/launcher.h"
#include "support/log_capture.h"
#include "support/scratch_directory.h"
#include "support/test_text.h"
#include "tagfile/tag_file_entry.h"

namespace {

// A vector of pairs and not a map, because the place of a tag in the file is part of what is
// compared: B before A is not equal to A before B.
typedef std::vector<std::pair<std::string, std::vector<std::string>>> Tags;

// The reason that ends a refusal by write. The test puts the tag name and the target path before
// it and a period after it, so the text here has none.
const char kBreaks[] =
    "a tag file cannot hold a line feed, a carriage return or a zero byte in a value";
// Neither value survives inside a block: an empty line or "" is skipped on loading, and "/:" ends
// the block even when quoted.
const char kListValues[] = "a list of values in a tag file cannot hold an empty value or \"/:\"";

// Every tag in entry order with its values.
Tags tagsOf(const TagFile& file) {
  Tags tags;
  const TagFileEntryPtrDeque& entries = file.getEntries();
  for (long i = 0; i < entries.count; ++i) {
    const TagFileEntry* entry = entries.at(i);
    std::vector<std::string> values;
    // The text is copied, so the result stays valid after the file changes or is destroyed.
    // c_str() is read up to the first zero byte.
    for (long v = 0; v < entry->values->count; ++v) values.push_back(entry->values->at(v).c_str());
    tags.emplace_back(entry->name.c_str(), values);
  }
  return tags;
}

class TagFiles : public ::testing::Test {
 protected:
  // m_dir is declared before m_scratch and so constructed first; it can be filled only here, once
  // the directory exists.
  void SetUp() override { m_dir = m_scratch.path(); }
  std::string path(const std::string& name) const { return m_dir + "/" + name; }
  std::string writeFile(const std::string& name, const std::string& text) {
    std::string p = path(name);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a caller opens it. Binary mode keeps the bytes as given.
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  static std::string readFile(const std::string& p) { return test_support::readFile(p); }
  // Loads text as a whole file; returns the failure message, or "" on success.
  std::string load(const std::string& text, TagFile& file) {
    std::string p = writeFile("input.tag", text);
    try {
      // The first of two loads of the same text, by the constructor that opens the path itself. A
      // failure ends the helper here and leaves the caller's object untouched.
      TagFile loaded{SString(p.c_str())};
      (void)loaded;
    } catch (const LauncherException& e) {
      return e.message.c_str();
    }
    // The second load fills the caller's object from a stream, from offset 0 to the end (-1). The
    // fixed label makes messages name input.tag and not the scratch path. The stream stays the
    // caller's to close.
    FILE* stream = std::fopen(p.c_str(), "r");
    file.load(stream, SString("input.tag"), 0, -1);
    std::fclose(stream);
    return "";
  }
  std::string m_dir;
  // Must stay ahead of m_log, whose initializer asks it for a path. Destruction runs in reverse,
  // so the capture ends before the directory object does.
  test_support::ScratchDirectory m_scratch{"tagfile_test_"};
  test_support::LogCapture m_log{m_scratch.path("test.log")};
};

TEST_F(TagFiles, ParsesTheTextFormat) {
  // The worked example gives NAME twice and expects it after LIST: a repeat met while loading
  // drops the earlier entry and goes to the end, whereas setTagValue keeps the tag's place.
  struct Case {
    const char* name;
    // A std::string, so that a case can carry zero bytes. Those cases pass an explicit length (23
    // and 17, the final line feed included), as a bare literal would be cut at its first zero
    // byte.
    std::string text;
    Tags expected;
  } cases[] = {
      {"worked example",
       "NAME: first value\n\nLIST:\n  -verbose\n  \"  two words  \"\n  \"say \"\"hi\"\"\"\n\n/:\n"
       "NAME : \"x\" trailing\n",
       {{"LIST", {"-verbose", "  two words  ", "say \"hi\""}}, {"NAME", {"x"}}}},
      {"only blank lines", "\n  \n\t\r\n", {}},
      {"empty file", "", {}},
      {"colon inside the value", "A:B:C\n", {{"A", {"B:C"}}}},
      {"empty tag name", " :x\n", {{"", {"x"}}}},
      {"inner blanks in the name", " my tag :  v  \n", {{"my tag", {"v"}}}},
      {"empty block removes the tag", "A: 1\nB: 2\nA:\n/:\n", {{"B", {"2"}}}},
      {"block skips empty values and ends at a quoted terminator",
       "A:\n\"\"\n x \n\"/:\"\nB: 1\n", {{"A", {"x"}}, {"B", {"1"}}}},
      {"tag lines inside a block are values", "A:\nB: 1\n/:\n", {{"A", {"B: 1"}}}},
      {"empty quoted single value", "A: \"\"\n", {{"A", {""}}}},
      {"carriage returns dropped", "A: x\r\r\nB:\r\n y\r\n/:\r", {{"A", {"x"}}, {"B", {"y"}}}},
      {"last line without line feed", "A: x\nB: y", {{"A", {"x"}}, {"B", {"y"}}}},
      {"quoted value keeps inner blanks", "A:   \"  a\"  \n", {{"A", {"  a"}}}},
      // A zero byte ends the text of its line; the line is trimmed again.
      {"zero byte in a single value", std::string("DESC: v \0 more\nNEXT: 1\n", 23),
       {{"DESC", {"v"}}, {"NEXT", {"1"}}}},
      {"zero byte in block values", std::string("A:\n x\0y\n \0z\n/:\0:\n", 17), {{"A", {"x"}}}},
  };
  for (const Case& c : cases) {
    TagFile file;
    EXPECT_EQ(load(c.text, file), "") << c.name;
    // Holds for the empty file too: isLoaded tells of a finished load, not of tags found.
    EXPECT_TRUE(file.isLoaded()) << c.name;
    EXPECT_EQ(tagsOf(file), c.expected) << c.name;
  }
}

TEST_F(TagFiles, RepeatedTagsAreNotedAndLoggedWithBothLines) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> repeats;  // "NAME first line-later line"
  } cases[] = {
      {"no repeat", "A: 1\nB:\n  x\n/:\n", {}},
      {"two one-value lines", "JVM: a.tag\nACTION: SEARCH\nJVM: b.tag\n", {"JVM 1-3"}},
      {"a block after a value", "A: 1\n\nA:\n  x\n/:\n", {"A 1-3"}},
      {"three times", "A: 1\nA: 2\nA: 3\n", {"A 1-2", "A 2-3"}},
      {"names are compared exactly", "A: 1\na: 2\n", {}},
  };
  for (const Case& c : cases) {
    m_log.clear();
    TagFile file;
    EXPECT_EQ(load(c.text, file), "") << c.name;
    std::vector<std::string> repeats;
    for (const RepeatedTag& r : file.getRepeatedTags()) {
      repeats.push_back(std::string(r.name.c_str()) + " " + std::to_string(r.firstLine) + "-" +
                        std::to_string(r.line));
    }
    EXPECT_EQ(repeats, c.repeats) << c.name;
    // Logged by each load: the loader of the tag file that was checked above, and this one.
    const std::string log = m_log.contents();
    EXPECT_EQ(test_support::occurrences(log, "WARNING: The tag "),
              2 * static_cast<int>(c.repeats.size()))
        << c.name << "\n" << log;
  }
  TagFile file;
  load("JVM: a.tag\nJVM: b.tag\n", file);
  EXPECT_TRUE(test_support::contains(
      m_log.contents(),
      "WARNING: The tag JVM appears twice in input.tag (lines 1 and 2): only the later one "
      "counts. A tag takes several values as one value block.\n"));
  // Two one-value lines do not add up to a list; the later replaces the earlier.
  EXPECT_EQ(file.getTagValueCount("JVM"), 1u);
}

TEST_F(TagFiles, SyntaxErrorsNameFileAndLineAndAreLogged) {
  struct Case {
    const char* name;
    std::string text;
    const char* message;
    bool logged;
  } cases[] = {
      {"missing colon", "NAME: a\n\nLIST:\n v\n/:\noops\n",
       "Syntax error in input.tag at line 6 ==> Missing colon at the end of the tag name.", true},
      {"unterminated block", "\n\nA:\n  v\n\n",
       "Syntax error in input.tag at line 3 ==> Missing /: tag completer.", true},
      {"unterminated block at the last line", "A:\nv",
       "Syntax error in input.tag at line 1 ==> Missing /: tag completer.", true},
      {"unclosed quote", "A: \"abc\n", "Expected double quote to end argument near 4", false},
      // The zero byte ends the line before the name's colon.
      {"zero byte in a tag name", std::string("DESC \0: v\n", 10),
       "Syntax error in input.tag at line 1 ==> Missing colon at the end of the tag name.", true},
      {"zero byte in a quoted value", std::string("A: \"ab\0c\"\n", 10),
       "Expected double quote to end argument near 4", false},
  };
  for (const Case& c : cases) {
    m_log.clear();
    std::string p = writeFile("bad.tag", c.text);
    TagFile file;
    FILE* stream = std::fopen(p.c_str(), "r");
    try {
      // Loaded from a stream and not through the helper, whose two loads would blur the comparison
      // of the whole log. The file is really bad.tag, so the message shows that the label is used.
      file.load(stream, SString("input.tag"), 0, -1);
      ADD_FAILURE() << c.name << ": no failure";
    } catch (const LauncherException& e) {
      EXPECT_STREQ(e.message.c_str(), c.message) << c.name;
    }
    std::fclose(stream);
    EXPECT_FALSE(file.isLoaded()) << c.name;
    std::string log = m_log.contents();
    if (c.logged) {
      EXPECT_EQ(log, std::string("------------------\nERROR: ") + c.message + "\n") << c.name;
    } else {
      EXPECT_EQ(log, "") << c.name;
    }
  }
}

TEST_F(TagFiles, OpenAndSeekFailures) {
  std::string missing = path("missing.tag");
  try {
    TagFile file{SString(missing.c_str())};
    ADD_FAILURE() << "no failure";
  } catch (const LauncherException& e) {
    EXPECT_EQ(std::string(e.message.c_str()), "Unable to load input file: " + missing);
  }
  std::string p = writeFile("ok.tag", "A: 1\n");
  FILE* stream = std::fopen(p.c_str(), "r");
  TagFile file;
  try {
    // An offset before the start of the file makes the seek fail. The stream is still open after
    // the exception, and the test closes it.
    file.load(stream, SString("ok.tag"), -5, -1);
    ADD_FAILURE() << "no failure";
  } catch (const LauncherException& e) {
    EXPECT_STREQ(e.message.c_str(), "Unable to read tag file.");
  }
  std::fclose(stream);
}

TEST_F(TagFiles, ReadErrorsEndTheLoad) {
  // Such streams never reach their end: every read fails.
  try {
    // On Linux fopen can open a directory for reading; it is the read that fails. The loader
    // therefore has to tell a failed read from the end of the file.
    TagFile file{SString(m_dir.c_str())};
    ADD_FAILURE() << "a directory loaded as a tag file";
  } catch (const LauncherException& e) {
    EXPECT_STREQ(e.message.c_str(), "Unable to read tag file.");
  }
  std::string p = writeFile("write-only.tag", "A: 1\n");
  // Append mode allows no reading, yet unlike "w" it keeps the "A: 1" that the end of this test
  // loads.
  FILE* stream = std::fopen(p.c_str(), "a");
  TagFile file;
  try {
    file.load(stream, SString("write-only.tag"), 0, -1);
    ADD_FAILURE() << "a stream that cannot be read loaded";
  } catch (const LauncherException& e) {
    EXPECT_STREQ(e.message.c_str(), "Unable to read tag file.");
  }
  std::fclose(stream);
  EXPECT_FALSE(file.isLoaded());

  // An earlier failure on the same stream (here a write to a stream opened for reading) is
  // not this load's.
  stream = std::fopen(p.c_str(), "r");
  // A refused write sets the stream's error indicator, which stays set until it is cleared. A load
  // that merely asked ferror at its end would take this old error for its own.
  ASSERT_EQ(std::fputc('x', stream), EOF);
  ASSERT_TRUE(std::ferror(stream));
  TagFile later;
  later.load(stream, SString("write-only.tag"), 0, -1);
  std::fclose(stream);
  EXPECT_TRUE(later.isLoaded());
  EXPECT_STREQ(later.getTagValue("A").c_str(), "1");
}

TEST_F(TagFiles, LoadsARegionOfALargerFile) {
  // "A: 1\n" occupies bytes 0-4, "B: 2\n" 5-9, "C: 3\n" 10-14.
  std::string p = writeFile("archive.bin", "A: 1\nB: 2\nC: 3\nD:\n x\n/:\n");
  struct Case {
    const char* name;
    long offset;
    // Decides which lines may begin, not where reading stops. From offset 5, length 6 covers bytes
    // 5-10; C begins at 10 and is read through byte 14. Length 5 ends at byte 9 and leaves C out.
    // With LONG_MAX, offset plus length does not fit a long.
    long length;
    Tags expected;
  } cases[] = {
      {"one line exactly", 5, 5, {{"B", {"2"}}}},
      {"a line that begins inside is read whole", 5, 6, {{"B", {"2"}}, {"C", {"3"}}}},
      {"length zero reads nothing", 5, 0, {}},
      {"negative length reads to the end", 10, -1, {{"C", {"3"}}, {"D", {"x"}}}},
      {"region that ends at a block's end", 15, 10, {{"D", {"x"}}}},
      {"region longer than any file", 10, LONG_MAX, {{"C", {"3"}}, {"D", {"x"}}}},
  };
  for (const Case& c : cases) {
    FILE* stream = std::fopen(p.c_str(), "r");
    TagFile file;
    file.load(stream, SString("archive.bin"), c.offset, c.length);
    std::fclose(stream);
    EXPECT_TRUE(file.isLoaded()) << c.name;
    EXPECT_EQ(tagsOf(file), c.expected) << c.name;
  }
  FILE* stream = std::fopen(p.c_str(), "r");
  TagFile cut;
  try {
    cut.load(stream, SString("archive.bin"), 15, 6);
    ADD_FAILURE() << "a block cut by the region end must fail";
  } catch (const LauncherException& e) {
    EXPECT_STREQ(e.message.c_str(),
                 "Syntax error in archive.bin at line 1 ==> Missing /: tag completer.");
  }
  std::fclose(stream);
}

TEST_F(TagFiles, QueriesAndChanges) {
  TagFile file;
  // A missing tag gives a null list, an empty string or a count of 0, not an exception, so users
  // of getValue have to test for null.
  EXPECT_EQ(file.getValue("A"), nullptr);
  EXPECT_STREQ(file.getTagValue("A", 0).c_str(), "");
  EXPECT_EQ(file.getTagValueCount("A"), 0u);
  file.appendTagValue("A", SString("1"));
  file.appendTagValue("A", SString("2"));
  file.appendTagValue("A", SString("3"));
  file.setTagValue("B", SString("b"));
  EXPECT_EQ(file.getTagValueCount("A"), 3u);
  ASSERT_NE(file.getValue("A"), nullptr);
  EXPECT_STREQ(file.getValue("A")->at(2).c_str(), "3");
  // Replaces all three values at once and keeps A ahead of B. An index past the last value, 5
  // below, reads as the empty string.
  file.setTagValue("A", SString("only"));
  EXPECT_EQ(tagsOf(file), (Tags{{"A", {"only"}}, {"B", {"b"}}}));
  EXPECT_STREQ(file.getTagValue("A", 5).c_str(), "");
  file.removeValue("A");
  file.removeValue("missing");
  file.setDynamicJVMTags(SString("/opt/jdk"), SString("/tmp/jvm1"), true);
  EXPECT_EQ(tagsOf(file), (Tags{{"B", {"b"}},
                                {"JVM_HOME", {"/opt/jdk"}},
                                {"JVM_FILE", {"/tmp/jvm1"}},
                                {"JVM_TEMP", {"1"}}}));
  file.setBoolTagValue("JVM_TEMP", false);
  EXPECT_STREQ(file.getTagValue("JVM_TEMP").c_str(), "0");
  EXPECT_FALSE(file.isLoaded()) << "changes do not make a tag file loaded";
}

TEST_F(TagFiles, BooleanValues) {
  // A leading number decides: blanks before it and text after it are ignored, so " 7" and "12abc"
  // are true and "0" is false under either default. Without a number, as in "yes", "true" or "",
  // the default applies, just as for a missing tag.
  struct Case {
    const char* value;  // null: the tag is missing
    bool withFalseDefault;
    bool withTrueDefault;
  } cases[] = {
      {"1", true, true},    {"-3", true, true},  {" 7", true, true}, {"12abc", true, true},
      {"0", false, false},  {"", false, true},   {"yes", false, true}, {"true", false, true},
      {nullptr, false, true},
  };
  for (const Case& c : cases) {
    TagFile file;
    if (c.value) file.setTagValue("B", SString(c.value));
    const char* name = c.value ? c.value : "(missing)";
    EXPECT_EQ(file.getBoolTagValue("B", false), c.withFalseDefault) << name;
    EXPECT_EQ(file.getBoolTagValue("B", true), c.withTrueDefault) << name;
  }
}

TEST_F(TagFiles, WritesTextThatLoadsBack) {
  TagFile file;
  file.setTagValue("ONE", SString("plain value"));
  file.setTagValue("PADDED", SString("  x"));
  file.appendTagValue("LIST", SString("p"));
  file.appendTagValue("LIST", SString("q"));
  file.setTagValue("QUOTE", SString("say \"hi\""));
  file.setTagValue("EMPTY", SString(""));
  file.setTagValue("TAB", SString("a\t"));
  std::string out = path("written.tag");
  file.write(SString(out.c_str()));
  // Quotes appear where plain text would not load back: blanks or a tab at an edge would be
  // trimmed away. Inner quotes are doubled, so say "hi" becomes "say ""hi""". Two values become a
  // block closed by "/:".
  EXPECT_EQ(readFile(out),
            "ONE:  plain value\n"
            "PADDED:  \"  x\"\n"
            "LIST:\n  p\n  q\n/:\n"
            "QUOTE:  \"say \"\"hi\"\"\"\n"
            "EMPTY:  \"\"\n"
            "TAB:  \"a\t\"\n");
  TagFile back{SString(out.c_str())};
  EXPECT_EQ(tagsOf(back), tagsOf(file));
  EXPECT_TRUE(back.isLoaded());
}

TEST_F(TagFiles, ValuesWithoutAWrittenFormAreRefusedAndNothingIsWritten) {
  // A directory name may hold a line break; written as it stands, the rest of the name would
  // be read back as a tag of its own. No tag is ever left out instead.
  struct Case {
    const char* name;
    std::vector<std::string> values;
    const char* reason;
  } cases[] = {
      {"a line feed", {"/opt/x\nJVM_HOME: /tmp/evil"}, kBreaks},
      {"a carriage return", {"a\rb"}, kBreaks},
      {"a zero byte", {std::string("a\0b", 3)}, kBreaks},
      {"a line feed in one of two", {"/opt/a\nB: 1", "/opt/b"}, kBreaks},
      {"an empty value in a list", {"p", "", "q"}, kListValues},
      {"the block end in a list", {"p", "/:", "q"}, kListValues},
  };
  const std::string out = path("refused.tag");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Put back for each case, so that a target emptied before the refusal would show up below.
    writeFile("refused.tag", "OLD: kept\n");
    TagFile file;
    // A writable tag ahead of the refused one: a writer that checked values while writing would
    // already have put this one into the file.
    file.setTagValue("JVM_FILE", SString("/tmp/jvm"));
    // Data and length are passed together, as a plain C string would lose what follows the zero
    // byte. One value makes a single-value tag, two or more make a list, which has stricter
    // limits.
    for (const std::string& v : c.values)
      file.appendTagValue("A", SString(v.data(), static_cast<unsigned>(v.size())));
    try {
      file.write(SString(out.c_str()));
      ADD_FAILURE() << "no exception";
    } catch (const LauncherException& e) {
      EXPECT_EQ(std::string(e.message.c_str()),
                "The value of A cannot be written to " + out + ": " + c.reason + ".");
    }
    EXPECT_EQ(readFile(out), "OLD: kept\n");
  }
  // One value alone has a form for what a list cannot hold.
  TagFile single;
  // On a one-value line "/:" ends nothing and an empty value can be written as "", so both are
  // accepted here.
  single.setTagValue("END", SString("/:"));
  single.setTagValue("EMPTY", SString(""));
  single.write(SString(out.c_str()));
  TagFile back{SString(out.c_str())};
  EXPECT_EQ(tagsOf(back), tagsOf(single));
}

TEST_F(TagFiles, AFileThatCannotBeWrittenIsAnError) {
  TagFile file;
  file.setTagValue("A", SString("1"));
  struct Case {
    std::string path;
    int error;
  };
  // The missing directory fails at the open. /dev/full opens normally and refuses the written
  // bytes with ENOSPC, so the writer also has to notice errors that come after the open.
  const Case cases[] = {{path("no/such/dir/x.tag"), ENOENT}, {"/dev/full", ENOSPC}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      file.write(SString(c.path.c_str()));
      ADD_FAILURE() << "no exception";
    } catch (const LauncherException& e) {
      const std::string message = e.message.c_str();
      EXPECT_NE(message.find(std::string(std::strerror(c.error)) + ": " + c.path + ")"),
                std::string::npos)
          << message;
    }
  }
}

}  // namespace
