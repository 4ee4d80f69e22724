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
    root_ = scratch_.path();
    char* cwd = getcwd(nullptr, 0);
    savedCwd_ = cwd;
    free(cwd);
    scratch_.directory("first");
    scratch_.directory("second");
    scratch_.directory("work");
    scratch_.write("second/tool", "", true);
    scratch_.write("first/plain");
    scratch_.write("second/plain", "", true);
    scratch_.directory("first/dirtool");
    scratch_.write("second/dirtool", "", true);
    ASSERT_EQ(chdir((root_ + "/work").c_str()), 0);
  }
  void TearDown() override { EXPECT_EQ(chdir(savedCwd_.c_str()), 0); }
  test_support::ScratchDirectory scratch_{"launcher_path_test_"};
  test_support::ScopedEnv path_{"PATH"};
  std::string root_, savedCwd_;
};

TEST_F(LauncherPath, ResolvesLikeTheShell) {
  std::string work = root_ + "/work";
  std::string pathDirs = root_ + "/first:" + root_ + "/second";
  struct Case {
    const char* name;
    std::string path;
    const char* programName;
    std::string expected;
  } cases[] = {
      {"absolute name", pathDirs, "/opt/x/launcher", "/opt/x/launcher"},
      {"bare name found along PATH", pathDirs, "tool", root_ + "/second/tool"},
      {"entries without an executable file are passed over", pathDirs, "plain",
       root_ + "/second/plain"},
      {"a directory of that name is passed over", pathDirs, "dirtool",
       root_ + "/second/dirtool"},
      {"bare name not on PATH falls back to the working directory", pathDirs, "missing",
       work + "/missing"},
      {"relative PATH entry made absolute", "../second", "tool", work + "/../second/tool"},
      {"name with a slash stays relative to the working directory", pathDirs, "sub/tool",
       work + "/sub/tool"},
      {"no PATH at all", "", "tool", work + "/tool"},
  };
  for (const Case& c : cases) {
    setenv("PATH", c.path.c_str(), 1);
    EXPECT_EQ(std::string(launcherPathFromProgramName(c.programName).c_str()), c.expected)
        << c.name;
  }
  setenv("PATH", (":" + root_ + "/second").c_str(), 1);
  scratch_.write("work/tool", "", true);
  EXPECT_EQ(std::string(launcherPathFromProgramName("tool").c_str()), work + "/tool")
      << "an empty PATH entry is the working directory";
}

TEST_F(LauncherPath, DeepWorkingDirectoryIsReadWhole) {
  std::string deep = root_ + "/work";
  std::string segment(100, 'd');
  for (int i = 0; i < 14; ++i) {
    ASSERT_EQ(chdir(segment.c_str()) == 0 || (mkdir(segment.c_str(), 0755) == 0 &&
                                               chdir(segment.c_str()) == 0),
              true);
    deep += "/" + segment;
  }
  ASSERT_GT(deep.size(), 1024u);
  EXPECT_EQ(std::string(currentWorkingDirectory().c_str()), deep);
  EXPECT_EQ(std::string(launcherPathFromProgramName("./launcher").c_str()),
            deep + "/./launcher");
}

}  // namespace
