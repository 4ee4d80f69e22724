// The skip policy of the tests' main: a skip passes only outside CI and says why; in CI
// (CI=true) it fails the run; a suite whose set-up fails fails it always, also as CTest
// reports it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_directory.h"
#include "support/test_process.h"
#include "support/test_text.h"

namespace fs = std::filesystem;

using test_support::contains;
using test_support::environmentWith;
using test_support::ProcessResult;
using test_support::runProcess;
using test_support::writeFile;

namespace {

ProcessResult runSample(const std::string& filter, const char* ci) {
  return runProcess(SKIP_POLICY_SAMPLE, {SKIP_POLICY_SAMPLE, "--gtest_filter=" + filter},
                    environmentWith({{"CI", ci}}));
}

TEST(SkipPolicy, TheMainFailsASkipInCiAndAFailedSetUpAlways) {
  struct Case {
    const char* name;
    const char* filter;
    const char* ci;  // the CI variable; null: not set
    int status;
    const char* printed;  // a line the main prints; null: none of its own
  };
  const Case cases[] = {
      {"a pass", "Sample.Passes", nullptr, 0, nullptr},
      {"a pass in CI", "Sample.Passes", "true", 0, nullptr},
      {"a skip outside CI says why", "Sample.Skips", nullptr, 0,
       SKIP_MARKER ": Sample.Skips: nothing to test on this machine\n"},
      {"CI other than true is not CI", "Sample.Skips", "1", 0, SKIP_MARKER ": Sample.Skips"},
      {"a skip in CI fails", "Sample.Skips", "true", 1,
       "Skipped, which fails the run in CI (CI=true): Sample.Skips: nothing to test"},
      {"a failed set-up fails", "SetUpFails.*", nullptr, 1, nullptr},
      {"a failed set-up fails in CI", "SetUpFails.*", "true", 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessResult r = runSample(c.filter, c.ci);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    if (c.printed != nullptr) {
      EXPECT_TRUE(contains(r.out, c.printed)) << r.out;
    }
    if (c.status != 0 || c.printed == nullptr) {
      // Never the marker by which CTest takes a test for skipped.
      EXPECT_FALSE(contains(r.out, SKIP_MARKER ":")) << r.out;
    }
  }
}

// CTest with the skip expressions that every test gets (GoogleTest's "[  SKIPPED ]", which
// the main never prints, and the main's marker): a failed set-up fails, and in CI so does a
// skip.
TEST(SkipPolicy, CTestReportsAFailedSetUpAsFailed) {
  ProcessResult registered =
      runProcess(CTEST_COMMAND, {CTEST_COMMAND, "--show-only=json-v1", "-R", "^SkipPolicy\\."},
                 environmentWith({}), BUILD_DIR);
  ASSERT_EQ(registered.status, 0) << registered.err;
  EXPECT_TRUE(contains(registered.out, "\"SKIP_REGULAR_EXPRESSION\"")) << registered.out;
  EXPECT_TRUE(contains(registered.out, "\"" SKIP_MARKER "\"")) << registered.out;

  test_support::ScratchDirectory dir("skip-policy-ctest-");
  std::string tests;
  for (const char* filter : {"Sample.Passes", "Sample.Skips", "SetUpFails.*"}) {
    const std::string name = std::string(filter).substr(0, std::string(filter).find('.')) +
                             (std::string(filter) == "Sample.Skips" ? "Skips" : "");
    tests += "add_test(" + name + " [==[" SKIP_POLICY_SAMPLE "]==] [==[--gtest_filter=" +
             filter + "]==])\nset_tests_properties(" + name +
             " PROPERTIES SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\];" SKIP_MARKER "]==])\n";
  }
  writeFile(fs::path(dir.path()) / "CTestTestfile.cmake", tests);
  for (const char* ci : {static_cast<const char*>(nullptr), "true"}) {
    SCOPED_TRACE(ci == nullptr ? "outside CI" : "CI=true");
    ProcessResult r = runProcess(CTEST_COMMAND, {CTEST_COMMAND, "--output-on-failure"},
                                 environmentWith({{"CI", ci}}), dir.path());
    EXPECT_EQ(r.status, 8) << r.out;  // CTest: some test failed
    EXPECT_TRUE(contains(r.out, "Sample ") && contains(r.out, "Passed")) << r.out;
    EXPECT_TRUE(contains(r.out, "SetUpFails ") && contains(r.out, "***Failed")) << r.out;
    const bool skipFails = ci != nullptr;
    const std::string skipLine = r.out.substr(r.out.find("SampleSkips "));
    EXPECT_TRUE(contains(skipLine.substr(0, skipLine.find('\n')),
                         skipFails ? "***Failed" : "***Skipped"))
        << r.out;
  }
}

}  // namespace
