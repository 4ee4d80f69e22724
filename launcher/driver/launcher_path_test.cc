/*
 * Runs launcherPathFromProgramName against a real directory tree, because the lookup depends on
 * the files, PATH and working directory it finds. The fixture builds the tree and enters its
 * "work" directory before each test, so a relative result is expected to begin with that path. The
 * expected values are plain joins: no step removes "." or ".." from a path.
 */
#include "driver/launcher_path.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/paths.h"
#include "support/scoped_env.h"
#include "support/scratch_directory.h"

namespace {

// A temporary tree with two PATH directories; restores the working directory and PATH.
class LauncherPath : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root = m_scratch.path();
    char* cwd = getcwd(nullptr, 0);
    m_savedCwd = cwd;
    free(cwd);
    m_scratch.directory("first");
    m_scratch.directory("second");
    m_scratch.directory("work");
    // The tool is executable in "second" alone, while "first" holds a plain file without the
    // executable flag, so a lookup that stopped at the first matching name would give first/plain.
    m_scratch.write("second/tool", "", true);
    m_scratch.write("first/plain");
    m_scratch.write("second/plain", "", true);
    // Directories normally pass the X_OK check too, so this entry is passed over because of the
    // regular-file check.
    m_scratch.directory("first/dirtool");
    m_scratch.write("second/dirtool", "", true);
    ASSERT_EQ(chdir((m_root + "/work").c_str()), 0);
  }
  // Runs before the members are destroyed, so the process has left the tree by the time m_scratch
  // goes.
  void TearDown() override { EXPECT_EQ(chdir(m_savedCwd.c_str()), 0); }
  test_support::ScratchDirectory m_scratch{"launcher_path_test_"};
  test_support::ScopedEnv m_path{"PATH"};
  std::string m_root, m_savedCwd;
};

TEST_F(LauncherPath, ResolvesLikeTheShell) {
  std::string work = m_root + "/work";
  std::string pathDirs = m_root + "/first:" + m_root + "/second";
  struct Case {
    const char* name;
    std::string path;
    const char* programName;
    std::string expected;
  } cases[] = {
      {"absolute name", pathDirs, "/opt/x/launcher", "/opt/x/launcher"},
      {"bare name found along PATH", pathDirs, "tool", m_root + "/second/tool"},
      {"entries without an executable file are passed over", pathDirs, "plain",
       m_root + "/second/plain"},
      {"a directory of that name is passed over", pathDirs, "dirtool",
       m_root + "/second/dirtool"},
      {"bare name not on PATH falls back to the working directory", pathDirs, "missing",
       work + "/missing"},
      {"relative PATH entry made absolute", "../second", "tool", work + "/../second/tool"},
      {"name with a slash stays relative to the working directory", pathDirs, "sub/tool",
       work + "/sub/tool"},
      {"no PATH at all", "", "tool", work + "/tool"},
  };
  // With PATH "../second" the candidate "../second/tool" is found from "work" and then gets the
  // working directory in front. For "missing" and for an empty PATH the search gives nothing, and
  // the fallback path is returned without a check that a file exists there.
  for (const Case& c : cases) {
    setenv("PATH", c.path.c_str(), 1);
    EXPECT_EQ(std::string(launcherPathFromProgramName(c.programName).c_str()), c.expected)
        << c.name;
  }
  // The leading colon makes the first entry empty, so the candidate is the bare "tool". The file
  // written to "work" next must exist, or the search would go on to second/tool.
  setenv("PATH", (":" + m_root + "/second").c_str(), 1);
  m_scratch.write("work/tool", "", true);
  EXPECT_EQ(std::string(launcherPathFromProgramName("tool").c_str()), work + "/tool")
      << "an empty PATH entry is the working directory";
}

TEST_F(LauncherPath, DeepWorkingDirectoryIsReadWhole) {
  std::string deep = m_root + "/work";
  std::string segment(100, 'd');
  for (int i = 0; i < 14; ++i) {
    // Going down one short name at a time keeps each call's path small, however long the whole
    // becomes. The 14 levels add 14 * 101 = 1414 characters, which passes the 1024 checked below.
    ASSERT_EQ(chdir(segment.c_str()) == 0 || (mkdir(segment.c_str(), 0755) == 0 &&
                                               chdir(segment.c_str()) == 0),
              true);
    deep += "/" + segment;
  }
  ASSERT_GT(deep.size(), 1024u);
  EXPECT_EQ(std::string(currentWorkingDirectory().c_str()), deep);
  // The slash in "./launcher" keeps PATH out of it, and the "./" stays in the result.
  EXPECT_EQ(std::string(launcherPathFromProgramName("./launcher").c_str()),
            deep + "/./launcher");
}

}  // namespace
