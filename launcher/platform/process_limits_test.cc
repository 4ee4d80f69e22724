// The bounds of a child run: its exit status, the time limit and the output limit that stop
// its whole process group, and the capture that keeps only the head and the tail.
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform_impl.h"
#include "platform/test_support/platform_fixtures.h"
#include "support/scratch_directory.h"
#include "support/sstring_printer.h"
#include "support/test_process.h"

namespace {

using test_support::ScratchDirectory;
using test_support::str;

using test_support::pidsIn;
using test_support::running;

class ProcessLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetConsole();
    PlatformImpl::hideUI(0);
  }
  void TearDown() override { resetConsole(); }

  ScratchDirectory m_tree{"platform-test-", true};
};

ChildRunOptions verification(int seconds, unsigned long limit) {
  ChildRunOptions options;
  options.captureMode = CAPTURE_BOUNDED;
  options.outputLimit = limit;
  options.timeLimitSeconds = seconds;
  options.stoppable = true;
  return options;
}

TEST_F(ProcessLimitsTest, TheStatusIsTheShells) {
  struct Case {
    const char* name;
    const char* command;
    int status;
  };
  const Case cases[] = {
      {"success", "true", 0},
      {"an exit status", "exit 3", 3},
      {"the last command's", "false", 1},
      {"ended by a signal", "kill -TERM $$", 128 + SIGTERM},
      {"not found", "/nonexistent/program-of-nobody", 127},
  };
  for (const Case& c : cases) {
    for (bool capture : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (capture ? " captured" : ""));
      SString out;
      SString err;
      ChildRunResult result =
          PlatformImpl::executeProcess(c.command, "", false, capture, true, &out, &err);
      EXPECT_EQ(result.status, c.status);
      EXPECT_FALSE(result.timedOut);
      EXPECT_FALSE(result.outputExceeded);
    }
  }
}

TEST_F(ProcessLimitsTest, ARunPastItsTimeIsStoppedWithEverythingItStarted) {
  struct Case {
    const char* name;
    std::string prologue;  // run before the child starts its sleepers
  };
  // The second case ignores SIGTERM everywhere: only SIGKILL after the grace time ends it.
  // Two seconds leave a loaded machine time to start the shell and its sleeper first.
  const Case cases[] = {{"ends on SIGTERM", ""}, {"ignores SIGTERM", "trap '' TERM; "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pids = m_tree.path(std::string("pids-") + (c.prologue.empty() ? "a" : "b"));
    const std::string command = c.prologue + "sleep 1000 & echo $! > '" + pids + "'; echo $$ >> '" +
                                pids + "'; echo started; while :; do wait; done";
    SString out;
    SString err;
    ChildRunResult result = PlatformImpl::executeProcess(command.c_str(), "", false, true, true,
                                                         &out, &err, verification(2, 1 << 20));
    EXPECT_TRUE(result.timedOut);
    EXPECT_FALSE(result.outputExceeded);
    EXPECT_EQ(str(out), "started\n");
    const std::vector<long> started = pidsIn(pids);
    ASSERT_EQ(started.size(), 2u);
    for (long pid : started) EXPECT_FALSE(running(pid)) << pid;
  }
}

TEST_F(ProcessLimitsTest, ARunThatWritesPastItsLimitIsStoppedAtOnce) {
  // Each process writes its own pid before any output, so that a stop, which may come
  // before the shell has started the second writer, finds every pid that was started.
  const std::string pids = m_tree.path("pids");
  const std::string record = "echo $$ >> \"" + pids + "\"";
  const std::string command = record + "; sh -c '" + record + "; exec yes' & sh -c '" + record +
                              "; exec yes >&2' & wait";
  SString out;
  SString err;
  const unsigned long limit = 1 << 20;
  ChildRunResult result = PlatformImpl::executeProcess(command.c_str(), "", false, true, true,
                                                       &out, &err, verification(60, limit));
  EXPECT_TRUE(result.outputExceeded);
  EXPECT_FALSE(result.timedOut);
  EXPECT_LE(out.length(), limit);
  EXPECT_LE(err.length(), limit);
  // Either writer may get to the limit first.
  ASSERT_TRUE(out.length() == limit || err.length() == limit);
  EXPECT_EQ(str(out.length() == limit ? out : err).substr(0, 4), "y\ny\n");
  const std::vector<long> started = pidsIn(pids);
  ASSERT_GE(started.size(), 2u) << "the shell and a writer";
  for (long pid : started) EXPECT_FALSE(running(pid)) << pid;
}

TEST_F(ProcessLimitsTest, AStoppableRunReadsNothing) {
  SString out;
  SString err;
  PlatformImpl::executeProcess("cat; echo end", "", false, true, true, &out, &err,
                               verification(60, 1 << 20));
  EXPECT_EQ(str(out), "end\n");
}

TEST_F(ProcessLimitsTest, OutputWithinTheLimitsIsKeptWhole) {
  SString out("before|");
  SString err;
  ChildRunResult result = PlatformImpl::executeProcess(
      "head -c 1048576 /dev/zero; echo complaint >&2", "", false, true, true, &out, &err,
      verification(60, 1 << 20));
  EXPECT_FALSE(result.outputExceeded);
  EXPECT_EQ(out.length(), 7u + (1u << 20));
  EXPECT_EQ(str(err), "complaint\n");
}

// The text that `seq 1 n` prints.
std::string sequence(long n) {
  std::ostringstream text;
  for (long i = 1; i <= n; ++i) text << i << '\n';
  return text.str();
}

TEST_F(ProcessLimitsTest, HeadAndTailCaptureKeepsTheEdgesAndCountsTheRest) {
  struct Case {
    const char* name;
    long count;  // seq's last number
  };
  // Less than one edge; between one and two edges; far more than two (and more than the
  // tail's ring, so that the ring wraps).
  const Case cases[] = {{"short", 1000}, {"two edges overlap", 16000}, {"long", 1500000}};
  const size_t edge = kCaptureEdgeBytes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string whole = sequence(c.count);
    ChildRunOptions options;
    options.captureMode = CAPTURE_HEAD_AND_TAIL;
    SString out("x");
    SString err;
    const std::string command = "seq 1 " + std::to_string(c.count) + "; seq 1 10 >&2";
    ChildRunResult result =
        PlatformImpl::executeProcess(command.c_str(), "", false, true, true, &out, &err, options);
    EXPECT_EQ(str(err), sequence(10));
    EXPECT_EQ(result.headLength[1], 21u);
    EXPECT_EQ(result.leftOut[1], 0u);
    const std::string kept = str(out).substr(1);
    if (whole.size() <= 2 * edge) {
      EXPECT_EQ(kept, whole);
      EXPECT_EQ(result.leftOut[0], 0u);
      EXPECT_EQ(result.headLength[0], std::min(whole.size(), edge));
      continue;
    }
    ASSERT_EQ(kept.size(), 2 * edge);
    EXPECT_EQ(result.headLength[0], edge);
    EXPECT_EQ(kept.substr(0, edge), whole.substr(0, edge));
    EXPECT_EQ(kept.substr(edge), whole.substr(whole.size() - edge));
    EXPECT_EQ(result.leftOut[0], whole.size() - 2 * edge);
  }
}

}  // namespace
