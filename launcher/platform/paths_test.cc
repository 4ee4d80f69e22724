/*
 * Runs tables of cases through the path functions that work on text alone: adding a separator,
 * joining and splitting. The paths need not exist. The expected texts take "/" as the platform's
 * separator.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include "support/sstring_printer.h"

namespace {

using test_support::str;

// The empty text must stay empty, or a name joined to it would turn into a path below the root.
TEST(Paths, AppendPathSeparator) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {{"", ""}, {"/tmp", "/tmp/"}, {"/tmp/", "/tmp/"}, {"dir", "dir/"}};
  for (const Case& c : cases) {
    SString s(c.text);
    appendPathSeparator(s);
    EXPECT_EQ(str(s), c.expected) << c.text;
  }
}

TEST(Paths, PathInDirectoryPutsOneSeparatorBetween) {
  struct Case {
    const char* name;
    const char* directory;
    const char* expected;
  } cases[] = {
      {"plain directory", "/opt/setup", "/opt/setup/app.zip"},
      {"directory with its separator", "/opt/setup/", "/opt/setup/app.zip"},
      {"the root", "/", "/app.zip"},
      {"empty: the working directory", "", "app.zip"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(str(pathInDirectory(SString(c.directory), SString("app.zip"))), c.expected)
        << c.name;
  }
}

// Both halves are checked on one row because they must cut at the same place. "/setup.bin" and
// "setup.bin" both give an empty directory, so that result alone does not tell the root from the
// working directory.
TEST(Paths, SplitAtTheLastSeparator) {
  struct Case {
    const char* name;
    const char* path;
    // The same path "/opt/a\b" is cut behind "/opt" in this platform's form and behind "/opt/a" in
    // any system's.
    PathForm form;
    const char* directory;
    const char* fileName;
  } cases[] = {
      {"a path", "/opt/setup/setup.bin", PathForm::kThisPlatform, "/opt/setup", "setup.bin"},
      {"a name below the root", "/setup.bin", PathForm::kThisPlatform, "", "setup.bin"},
      {"no separator", "setup.bin", PathForm::kThisPlatform, "", "setup.bin"},
      {"a trailing separator", "/opt/setup/", PathForm::kThisPlatform, "/opt/setup", ""},
      {"empty", "", PathForm::kThisPlatform, "", ""},
      {"a backslash is a character here", "/opt/a\\b", PathForm::kThisPlatform, "/opt", "a\\b"},
      {"a backslash ends a directory in any form", "/opt/a\\b", PathForm::kAnySystem, "/opt/a",
       "b"},
      {"another system's path", "C:\\setup\\setup.exe", PathForm::kAnySystem, "C:\\setup",
       "setup.exe"},
      {"a slash in any form", "a\\b/c", PathForm::kAnySystem, "a\\b", "c"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(str(directoryOf(SString(c.path), c.form)), c.directory) << c.name;
    EXPECT_EQ(str(nameOf(SString(c.path), c.form)), c.fileName) << c.name;
  }
}

}  // namespace
