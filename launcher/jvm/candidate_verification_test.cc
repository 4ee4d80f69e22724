// Candidates verified side by side give what one after the other gives: the same matches in
// the same order, the same log and the same console, however long each probe takes; and the
// first match in order decides, with the probes still running stopped and nothing left.
// The candidates are stand-in "java" programs (shell scripts) that answer from files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/launcher.h"
#include "jvm/jvm_file.h"
#include "jvm/jvm_files.h"
#include "jvm/jvm_match.h"
#include "jvm/verify_marker.h"
#include "launch/test_support.h"
#include "platform/platform_impl.h"
#include "support/log_capture.h"
#include "support/scratch_directory.h"
#include "support/test_process.h"
#include "support/test_text.h"
#include "tagfile/tag_file.h"

namespace {

using test_support::LogCapture;
using test_support::pidsIn;
using test_support::running;
using test_support::ScratchDirectory;

const std::string g_marker = VERIFY_MARKER;

// What a run gave: the homes matched with their descriptions, the log and the console.
struct Outcome {
  std::vector<std::string> matches;
  std::string log;
  std::string console;
};

class CandidateVerificationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Launcher::m_launcherFileName = SString(m_tree.path("launcher").c_str());
    Launcher::m_userJavaHome = SString();
    PlatformImpl::setSystemTempDir(SString(m_temp.path().c_str()));
    m_exe = "bin/side-java-" + std::to_string(getpid());
    m_tree.directory("search");
  }
  void TearDown() override { PlatformImpl::hideUI(0); }

  // A home whose java prints the marker and then, for each property it is asked for, the
  // home's file of that name (an empty line without one), after waiting for the seconds in
  // its file "delay", or for the file named in its file "after" to exist. The file "hold",
  // when present, names a file of process ids to which it adds a sleeper's and its own, then
  // makes that name with ".ready" added, and never answers.
  std::string home(const std::string& name) {
    const std::string dir = "search/" + name;
    m_tree.write(dir + "/" + m_exe,
                 "#!/bin/sh\n"
                 "d=\"${0%/" + m_exe + "}\"\n"
                 "if [ -f \"$d/hold\" ]; then h=$(cat \"$d/hold\"); sleep 1000 & echo $! >> \"$h\";"
                 " echo $$ >> \"$h\"; : > \"$h.ready\"; wait; fi\n"
                 "[ -f \"$d/delay\" ] && sleep \"$(cat \"$d/delay\")\"\n"
                 "if [ -f \"$d/after\" ]; then"
                 " while [ ! -e \"$(cat \"$d/after\")\" ]; do sleep 0.01; done; fi\n"
                 "echo " + g_marker + "\n"
                 "shift 3\n"
                 "for p in \"$@\"; do if [ -f \"$d/$p\" ]; then cat \"$d/$p\"; else echo; fi; done\n",
                 true);
    return m_tree.path(dir);
  }
  void answer(const std::string& home, const std::string& property, const std::string& value) {
    test_support::writeFile(home + "/" + property, value + "\n");
  }
  void delay(const std::string& home, double seconds) {
    test_support::writeFile(home + "/delay", std::to_string(seconds) + "\n");
  }

  JVMFiles& describe(JVMFiles& set, const std::string& desc, const std::string& property,
                     const std::vector<std::string>& hints = {}) {
    m_tagFiles.emplace_back(new TagFile());
    TagFile& tags = *m_tagFiles.back();
    tags.setTagValue("DESC", SString(desc.c_str()));
    tags.setTagValue("JVM_EXE", SString(m_exe.c_str()));
    tags.setTagValue("JVM_PROPERTIES", SString((property + "=yes").c_str()));
    tags.setTagValue("CLASSPATH", SString("-classpath "));
    for (const std::string& hint : hints) tags.appendTagValue("PATH_HINT", SString(hint.c_str()));
    set.addJVMFile(new JVMFile(tags));
    return set;
  }
  void prepare(JVMFiles& set, unsigned parallel) {
    set.setVerifyClass(SString("\"/nowhere/verify.jar\""), SString("\"Verify\""));
    StringDeque roots;
    roots.push_back(SString(m_tree.path("search").c_str()));
    set.setSearchRoots(roots);
    set.setParallelProbes(parallel);
  }

  // Runs the search with the console on and the log in a file of its own.
  template <typename Search>
  Outcome run(Search search) {
    Outcome outcome;
    LogCapture log;
    PlatformImpl::showUI();
    ui_progress = 0;  // a fresh row of dots for each run
    ui_progressBlock = 0;
    testing::internal::CaptureStdout();
    JVMMatchPtrDeque matches;
    search(matches);
    outcome.console = testing::internal::GetCapturedStdout();
    PlatformImpl::hideUI(0);
    for (long i = 0; i < matches.count; ++i) {
      const JVMMatch* match = matches.at(i);
      outcome.matches.push_back(str(match->getHome()) + " for " +
                                str(match->getTagFile().getTagValue("DESC", 0)));
    }
    outcome.log = log.text();
    return outcome;
  }

  // The homes in the order their verification was logged.
  std::vector<std::string> verifiedInOrder(const std::string& log) {
    std::vector<std::string> order;
    const std::string start = "Verifying JVM at ";
    for (const std::string& line : test_support::lines(log)) {
      if (line.compare(0, start.size(), start) != 0) continue;
      const std::string home = line.substr(start.size(), line.size() - start.size() - m_exe.size() - 1);
      if (std::find(order.begin(), order.end(), home) == order.end()) order.push_back(home);
    }
    return order;
  }

  ScratchDirectory m_tree{"launch-test-"};
  ScratchDirectory m_temp{"launch-test-"};
  WorkingDirectoryGuard m_cwd;
  std::string m_exe;
  std::vector<std::unique_ptr<TagFile>> m_tagFiles;  // outlive the sets
};

TEST_F(CandidateVerificationTest, SearchAllGivesTheSameWhetherProbesAreInstantSlowOrSlowInReverse) {
  // Twelve homes; two descriptions look for the same executable, each accepting some of them.
  std::vector<std::string> homes;
  for (int i = 0; i < 12; ++i) {
    homes.push_back(home("h" + std::to_string(i)));
    if (i % 3 == 1) answer(homes.back(), "first.kind", "yes");
    if (i % 4 == 0) answer(homes.back(), "second.kind", "yes");
  }
  auto searchAll = [this](unsigned parallel) {
    return run([this, parallel](JVMMatchPtrDeque& matches) {
      JVMFiles set;
      describe(set, "First", "first.kind");
      describe(set, "Second", "second.kind");
      prepare(set, parallel);
      set.searchAll(matches, false);
    });
  };
  const Outcome oneByOne = searchAll(1);
  ASSERT_EQ(oneByOne.matches.size(), 4u + 3u) << oneByOne.log;
  const std::vector<std::string> order = verifiedInOrder(oneByOne.log);
  ASSERT_EQ(order.size(), 12u) << oneByOne.log;

  struct Variant {
    const char* name;
    std::function<double(size_t)> seconds;  // by the home's place in the order
  };
  const Variant variants[] = {
      {"instant", [](size_t) { return 0.0; }},
      {"slow", [](size_t) { return 0.3; }},
      {"slow in reverse order", [](size_t place) { return 0.05 * (12 - place); }},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    for (size_t place = 0; place < order.size(); ++place) delay(order[place], v.seconds(place));
    const Outcome sideBySide = searchAll(4);
    EXPECT_EQ(sideBySide.matches, oneByOne.matches);
    EXPECT_EQ(sideBySide.log, oneByOne.log);
    EXPECT_EQ(sideBySide.console, oneByOne.console);
  }
}

TEST_F(CandidateVerificationTest, ALaterHintThatVerifiesFirstWaitsForTheEarlierOnes) {
  // The first hint fails after a while, the second and the third verify at once: the
  // second is the answer, and the third is never reported.
  const std::string slow = home("slow");
  delay(slow, 0.4);
  answer(slow, "first.kind", "no");
  const std::string second = home("second");
  answer(second, "first.kind", "yes");
  const std::string third = home("third");
  answer(third, "first.kind", "yes");
  const Outcome outcome = run([&](JVMMatchPtrDeque& matches) {
    JVMFiles set;
    describe(set, "First", "first.kind", {slow, second, third});
    prepare(set, 4);
    set.search(matches);
    EXPECT_EQ(str(m_tagFiles.back()->getTagValue("JVM_HOME", 0)), second)
        << "the description keeps the last home tried one after the other";
  });
  EXPECT_EQ(outcome.matches, std::vector<std::string>{second + " for First"});
  EXPECT_NE(outcome.log.find("Checking path hint " + slow + "\n"), std::string::npos);
  EXPECT_LT(outcome.log.find("Verifying JVM at " + slow), outcome.log.find("Found matching JVM at " + second));
  EXPECT_EQ(outcome.log.find(third), std::string::npos) << outcome.log;
  EXPECT_EQ(test_support::occurrences(outcome.log, "Found matching JVM"), 1);
}

TEST_F(CandidateVerificationTest, TheFirstMatchOfTheWalkStopsTheProbesStillRunning) {
  // Three candidates of the first description, in the order of the walk: the first fails
  // after a while, the second verifies, the third never answers. The walk stops at the first
  // match; the third is stopped with everything it started, and never reported.
  std::vector<std::string> homes = {home("a"), home("b"), home("c")};
  for (const std::string& h : homes) answer(h, "first.kind", "yes");
  auto walk = [this](unsigned parallel) {
    return run([this, parallel](JVMMatchPtrDeque& matches) {
      JVMFiles set;
      describe(set, "First", "first.kind");
      prepare(set, parallel);
      set.searchAll(matches, true);
    });
  };
  // One after the other, with no match, to learn the walk's order.
  for (const std::string& h : homes) answer(h, "first.kind", "no");
  const std::vector<std::string> order = verifiedInOrder(walk(1).log);
  ASSERT_EQ(order.size(), 3u);
  // The first answers once the third runs: all three run at once when the answer comes.
  const std::string pids = m_tree.path("held-pids");
  test_support::writeFile(order[0] + "/after", pids + ".ready\n");
  answer(order[1], "first.kind", "yes");
  test_support::writeFile(order[2] + "/hold", pids + "\n");

  const Outcome outcome = walk(4);
  EXPECT_EQ(outcome.matches, std::vector<std::string>{order[1] + " for First"});
  EXPECT_EQ(outcome.log.find("Processing unverified matches."), std::string::npos);
  EXPECT_EQ(outcome.log.find(order[2]), std::string::npos) << outcome.log;
  // The third was started beside the others, and is gone with its sleeper.
  const std::vector<long> held = pidsIn(pids);
  EXPECT_EQ(held.size(), 2u);
  for (long pid : held) EXPECT_FALSE(running(pid)) << pid;
}

}  // namespace

namespace {

TEST_F(CandidateVerificationTest, AHomeTheWalkFindsWithALineFeedIsPassedOverWithoutAProbe) {
  const std::string bad = home("bad\nhome");
  const std::string good = home("good");
  for (const std::string& h : {bad, good}) answer(h, "first.kind", "yes");
  const Outcome outcome = run([this](JVMMatchPtrDeque& matches) {
    JVMFiles set;
    describe(set, "First", "first.kind");
    prepare(set, 4);
    set.searchAll(matches, false);
  });
  EXPECT_EQ(outcome.matches, std::vector<std::string>{good + " for First"});
  EXPECT_NE(outcome.log.find("Passing over the JVM home " + m_tree.path("search/bad\\nhome") +
                             ": a JVM description file cannot hold"),
            std::string::npos)
      << outcome.log;
  EXPECT_EQ(outcome.log.find("Verifying JVM at " + bad), std::string::npos) << outcome.log;
  EXPECT_EQ(test_support::occurrences(outcome.console, "Verifying First"), 1) << outcome.console;
}

}  // namespace
