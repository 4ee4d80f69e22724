#include "driver/launcher_path.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/paths.h"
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
    const char* path = getenv("PATH");
    savedPath_ = path ? path : "";
    makeDir("first");
    makeDir("second");
    makeDir("work");
    makeFile("second/tool", 0755);
    makeFile("first/plain", 0644);
    makeFile("second/plain", 0755);
    makeDir("first/dirtool");
    makeFile("second/dirtool", 0755);
    ASSERT_EQ(chdir((root_ + "/work").c_str()), 0);
  }
  void TearDown() override {
    EXPECT_EQ(chdir(savedCwd_.c_str()), 0);
    setenv("PATH", savedPath_.c_str(), 1);
    for (auto it = created_.rbegin(); it != created_.rend(); ++it) remove(it->c_str());
  }
  void makeDir(const std::string& name) {
    std::string p = root_ + "/" + name;
    ASSERT_EQ(mkdir(p.c_str(), 0755), 0);
    created_.push_back(p);
  }
  void makeFile(const std::string& name, mode_t mode) {
    std::string p = root_ + "/" + name;
    int fd = open(p.c_str(), O_CREAT | O_WRONLY, mode);
    ASSERT_GE(fd, 0);
    close(fd);
    chmod(p.c_str(), mode);
    created_.push_back(p);
  }
  test_support::ScratchDirectory scratch_{"launcher_path_test_"};
  std::string root_, savedCwd_, savedPath_;
  std::vector<std::string> created_;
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
  makeFile("work/tool", 0755);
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
    created_.push_back(deep);
  }
  ASSERT_GT(deep.size(), 1024u);
  EXPECT_EQ(std::string(currentWorkingDirectory().c_str()), deep);
  EXPECT_EQ(std::string(launcherPathFromProgramName("./launcher").c_str()),
            deep + "/./launcher");
}

}  // namespace
