// The options whose effect shows only in the launcher's state, run in this process.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "driver/launcher.h"
#include "platform/platform_impl.h"
#include "support/scratch_directory.h"

namespace {

void fill(StringDeque& deque, const std::vector<std::string>& args) {
  for (const std::string& a : args) deque.push_back(SString(a.c_str()));
}

// Copies the texts in order, so that one comparison covers count, content and sequence.
std::vector<std::string> textsOf(const StringDeque& deque) {
  std::vector<std::string> out;
  for (long i = 0; i < deque.count; ++i) out.push_back(deque.at(i).c_str());
  return out;
}

// The options write to static members of Launcher and PlatformImpl, which outlive a test. SetUp
// therefore gives the members that the cases compare a known start, and TearDown takes back what
// must not reach later tests.
class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = m_scratch.path();
    // processCmdLine appends to this list without emptying it, so arguments from an earlier run
    // would show up here.
    Launcher::m_passThroughArgs.clear();
    Launcher::m_userJavaHome = SString();
    Launcher::m_showJavaConsole = false;
    Launcher::m_origLauncherFileName = SString("/start/launcher");
  }
  void TearDown() override {
    // "-tw:orig" sets this flag, which marks a launcher for deleting itself at its end.
    PlatformImpl::m_deleteLauncher = false;
    Launcher::setLogFileName(SString());
  }
  // Every case ends with "-tw:version" so that no archive is read.
  int run(std::vector<std::string> args) {
    // It clears the run flag, so processCmdLine returns 0 without loading or running anything. A
    // case must not end with an option that still lacks its value, which would swallow this
    // argument.
    args.push_back("-tw:version");
    StringDeque deque;
    fill(deque, args);
    return Launcher::processCmdLine(deque);
  }
  test_support::ScratchDirectory m_scratch{"command_line_test_"};
  std::string m_dir;
};

TEST_F(CommandLine, OptionsSetTheSharedState) {
  std::string log = m_dir + "/never-written.log";
  EXPECT_EQ(run({"-tw:javahome", "/opt/jdk", "-tw:orig", "/first/launcher", "-tw:log", log,
                 "-tw:javaconsole", "-tw:tempdir", m_dir}),
            0);
  EXPECT_STREQ(Launcher::m_userJavaHome.c_str(), "/opt/jdk");
  EXPECT_STREQ(Launcher::getOriginalLauncherFileName().c_str(), "/first/launcher");
  EXPECT_STREQ(Launcher::getOriginalLauncherDir().c_str(), "/first");
  EXPECT_TRUE(PlatformImpl::m_deleteLauncher) << "a launcher started by another deletes itself";
  EXPECT_STREQ(Launcher::m_logFileName.c_str(), log.c_str());
  EXPECT_TRUE(Launcher::m_showJavaConsole);
  EXPECT_STREQ(PlatformImpl::getSystemTempDirectory().c_str(), m_dir.c_str());
  EXPECT_TRUE(textsOf(Launcher::m_passThroughArgs).empty());
}

TEST_F(CommandLine, LaterOccurrencesActAgainAndOthersPassThroughInOrder) {
  // Set beforehand so that the reset at the start of processCmdLine can be seen.
  PlatformImpl::m_deleteLauncher = true;
  // Names are compared with case, so "-TW:JAVAHOME" is no option and takes no value; the
  // "-tw:version" behind it still acts.
  EXPECT_EQ(run({"-Da=1", "-tw:javahome", "/one", "plain", "-tw:javahome", "/two",
                 "two words", "-TW:JAVAHOME"}),
            0);
  EXPECT_FALSE(PlatformImpl::m_deleteLauncher) << "cleared at the start of the command line";
  EXPECT_STREQ(Launcher::m_userJavaHome.c_str(), "/two");
  EXPECT_EQ(textsOf(Launcher::m_passThroughArgs),
            (std::vector<std::string>{"-Da=1", "plain", "two words", "-TW:JAVAHOME"}));
}

TEST_F(CommandLine, AnOptionValueIsTakenAsItStands) {
  EXPECT_EQ(run({"-tw:javahome", "-tw:javaconsole", "-tw:orig", "\"/quoted\""}), 0);
  // The value is the next argument even when it is spelled like an option, so the console switch
  // is used up here and stays off.
  EXPECT_STREQ(Launcher::m_userJavaHome.c_str(), "-tw:javaconsole");
  EXPECT_FALSE(Launcher::m_showJavaConsole);
  // Unlike "-tw:in", this option does not strip quotes.
  EXPECT_STREQ(Launcher::getOriginalLauncherFileName().c_str(), "\"/quoted\"");
}

TEST_F(CommandLine, TempdirThatIsNoDirectoryIsIgnored) {
  EXPECT_EQ(run({"-tw:tempdir", m_dir}), 0);
  // The second run starts with the directory set by the first, which has to survive the unusable
  // value.
  EXPECT_EQ(run({"-tw:tempdir", m_dir + "/missing"}), 0);
  EXPECT_STREQ(PlatformImpl::getSystemTempDirectory().c_str(), m_dir.c_str());
}

}  // namespace
