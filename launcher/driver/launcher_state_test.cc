/*
 * Checks the static state of Launcher: the directory derived from the original launcher's file
 * name, and the values that hold before anything is set. The statics are shared by all tests in
 * the process, so a test that changes one has to put it back.
 */
#include <gtest/gtest.h>

#include <string>

#include "driver/launcher.h"

namespace {

TEST(LauncherState, OriginalLauncherDirectory) {
  struct Case {
    const char* name;
    const char* path;
    const char* dir;
  } cases[] = {
      {"ordinary path", "/opt/app/launcher", "/opt/app"},
      {"root directory", "/launcher", ""},
      {"no separator", "launcher", ""},
      {"backslashes", "C:\\setup\\launcher.exe", "C:\\setup"},
      {"backslash last", "/a/b\\c", "/a/b"},
      {"slash last", "a\\b/c", "a\\b"},
      {"empty", "", ""},
  };
  // The path is cut at the last separator of either kind, and a file directly under the root gives
  // an empty directory, not "/".
  SString saved = Launcher::m_origLauncherFileName;
  for (const Case& c : cases) {
    Launcher::m_origLauncherFileName = c.path;
    EXPECT_STREQ(Launcher::getOriginalLauncherDir().c_str(), c.dir) << c.name;
    EXPECT_STREQ(Launcher::getOriginalLauncherFileName().c_str(), c.path) << c.name;
  }
  Launcher::m_origLauncherFileName = saved;
}

TEST(LauncherState, StartsEmpty) {
  EXPECT_TRUE(Launcher::getLauncherFileName().empty());
  EXPECT_TRUE(Launcher::m_userJavaHome.empty());
  EXPECT_TRUE(Launcher::m_applicationArchive.empty());
  EXPECT_EQ(Launcher::m_passThroughArgs.count, 0);
  EXPECT_EQ(Launcher::m_args.count, 0);
  EXPECT_FALSE(Launcher::m_showJavaConsole);
  // The variables are numbered from 1, and the array behind them starts with five zeros.
  for (long n = 1; n <= 5; ++n) EXPECT_EQ(Launcher::getLongVariable(n), 0);
}

}  // namespace
