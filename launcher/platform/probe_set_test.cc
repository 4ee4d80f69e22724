// Probes side by side: each keeps its own output, status and limits, and whatever a probe
// started ends with it, whether it ended in time, was stopped or was given up.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/launcher_exception.h"
#include "platform/platform_impl.h"
#include "platform/probe_set.h"
#include "platform/test_support/platform_fixtures.h"
#include "support/scratch_directory.h"
#include "support/sstring_printer.h"
#include "support/test_process.h"

namespace {

using test_support::pidsIn;
using test_support::running;
using test_support::ScratchDirectory;
using test_support::str;

ChildRunOptions probeOptions(int seconds, unsigned long limit = 1 << 20) {
  ChildRunOptions options;
  options.captureMode = CAPTURE_BOUNDED;
  options.outputLimit = limit;
  options.timeLimitSeconds = seconds;
  options.stoppable = true;
  return options;
}

class ProbeSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetConsole();
    PlatformImpl::hideUI(0);
  }
  void TearDown() override { resetConsole(); }

  // A command that records its shell's pid (and then those it names) in the file.
  std::string recording(const std::string& name, const std::string& rest) {
    const std::string pids = m_tree.path(name);
    m_pidFiles.push_back(pids);
    return "echo $$ > '" + pids + "'; P='" + pids + "'; " + rest;
  }
  void expectNothingLeft() {
    for (const std::string& file : m_pidFiles) {
      const std::vector<long> pids = pidsIn(file);
      EXPECT_FALSE(pids.empty()) << file;
      for (long pid : pids) EXPECT_FALSE(running(pid)) << file << ": " << pid;
    }
  }

  ScratchDirectory m_tree{"platform-test-", true};
  std::vector<std::string> m_pidFiles;
};

TEST_F(ProbeSetTest, ProbesRunSideBySideAndKeepTheirOwnOutcomes) {
  ProbeSet probes;
  // The first ends only once the second has written its file: both run at once.
  const std::string signal = m_tree.path("second-ran");
  const int first = probes.start(
      ("while [ ! -e '" + signal + "' ]; do sleep 0.05; done; echo first; exit 3").c_str(), "",
      probeOptions(30));
  const int second = probes.start(("echo second; echo err >&2; : > '" + signal + "'").c_str(),
                                  "", probeOptions(30));
  EXPECT_EQ(probes.running(), 2u);
  probes.waitFor(first);
  ASSERT_TRUE(probes.ended(first));
  const ProbeOutcome one = probes.take(first);
  probes.waitFor(second);
  const ProbeOutcome two = probes.take(second);
  EXPECT_EQ(str(one.standardOutput), "first\n");
  EXPECT_EQ(one.result.status, 3);
  EXPECT_EQ(str(two.standardOutput), "second\n");
  EXPECT_EQ(str(two.standardError), "err\n");
  EXPECT_EQ(two.result.status, 0);
  EXPECT_EQ(two.progressSteps, 2);
  EXPECT_EQ(probes.running(), 0u);
}

TEST_F(ProbeSetTest, WhatAProbeStartedEndsWithItWhenItAnswersInTime) {
  struct Case {
    const char* name;
    std::string leftover;  // run in the probe before it answers
  };
  // In the probe's group; in a session and group of its own, which only the launcher's
  // adoption of orphans can find (on Linux).
  std::vector<Case> cases = {
      {"(sleep 40 &)", "(sleep 40 & echo $! >> \"$P\")"},
      {"sleep 40 & in a subshell that ignores SIGTERM",
       "(trap '' TERM; sleep 40 & echo $! >> \"$P\"; wait) & "
       "while [ $(wc -l < \"$P\") -lt 2 ]; do sleep 0.01; done"},
  };
#ifdef LAUNCHER_ADOPTS_ORPHANS
  cases.push_back({"setsid sleep 40 &",
                   "setsid sh -c 'echo $$ >> \"$0\"; exec sleep 40' \"$P\" & "
                   "while [ $(wc -l < \"$P\") -lt 2 ]; do sleep 0.01; done"});
#endif
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    m_pidFiles.clear();
    ProbeSet probes;
    const int probe = probes.start(
        recording("pids" + std::to_string(i), cases[i].leftover + "; echo answer").c_str(), "",
        probeOptions(30));
    probes.waitFor(probe);
    const ProbeOutcome outcome = probes.take(probe);
    EXPECT_EQ(str(outcome.standardOutput), "answer\n");
    EXPECT_FALSE(outcome.result.timedOut);
    EXPECT_EQ(pidsIn(m_pidFiles[0]).size(), 2u);
    expectNothingLeft();
  }
}

TEST_F(ProbeSetTest, APastItsTimeOrLimitIsStoppedWhileTheOthersGoOn) {
  ProbeSet probes;
  const int slow = probes.start(recording("slow", "sleep 1000 & echo $! >> \"$P\"; wait").c_str(),
                                "", probeOptions(1));
  const int flood = probes.start(recording("flood", "yes").c_str(), "", probeOptions(30, 4096));
  const int quick = probes.start("echo quick", "", probeOptions(30));
  probes.waitFor(flood);
  const ProbeOutcome flooded = probes.take(flood);
  EXPECT_TRUE(flooded.result.outputExceeded);
  EXPECT_LE(flooded.standardOutput.length(), 4096u);
  probes.waitFor(quick);
  EXPECT_EQ(str(probes.take(quick).standardOutput), "quick\n");
  probes.waitFor(slow);
  const ProbeOutcome late = probes.take(slow);
  EXPECT_TRUE(late.result.timedOut);
  EXPECT_FALSE(late.result.outputExceeded);
  expectNothingLeft();
}

TEST_F(ProbeSetTest, DiscardedProbesAreStoppedWithEverythingTheyStarted) {
  std::vector<int> numbers;
  {
    ProbeSet probes;
    for (int i = 0; i < 3; ++i) {
      numbers.push_back(probes.start(
          recording("run" + std::to_string(i), "sleep 1000 & echo $! >> \"$P\"; wait").c_str(),
          "", probeOptions(60)));
    }
    // Each has started its sleeper once it has written both lines.
    for (const std::string& file : m_pidFiles) {
      while (pidsIn(file).size() < 2) probes.poll(10);
    }
    probes.discard({numbers[0]});
    EXPECT_EQ(probes.running(), 2u);
    for (long pid : pidsIn(m_pidFiles[0])) EXPECT_FALSE(running(pid)) << pid;
    // The set's end stops the rest.
  }
  expectNothingLeft();
}

TEST_F(ProbeSetTest, AnEndDuringTheStopOfAnotherProbeIsStillSeen) {
  ProbeSet probes;
  // The first closes its streams at once and ends while the second's group is being
  // stopped: a member of that group ignores SIGTERM, so the stop waits for it.
  const int quiet = probes.start("exec >/dev/null 2>&1; sleep 0.5; exit 4", "", probeOptions(60));
  const int lingering = probes.start(
      recording("lingering", "(trap '' TERM; sleep 1.5) & echo $! >> \"$P\"; echo done").c_str(),
      "", probeOptions(60));
  probes.waitFor(lingering);
  const auto waited = std::chrono::steady_clock::now();
  probes.waitFor(quiet);
  // Seen when it ended, not at its time limit a minute later.
  EXPECT_LT(std::chrono::steady_clock::now() - waited, std::chrono::seconds(20));
  const ProbeOutcome outcome = probes.take(quiet);
  EXPECT_EQ(outcome.result.status, 4);
  EXPECT_FALSE(outcome.result.timedOut);
  expectNothingLeft();
}

TEST_F(ProbeSetTest, AWorkingDirectoryThatCannotBeEnteredIsAnError) {
  ProbeSet probes;
  EXPECT_THROW(probes.start("true", m_tree.path("missing").c_str(), probeOptions(10)),
               LauncherException);
  EXPECT_EQ(probes.running(), 0u);
}

}  // namespace
