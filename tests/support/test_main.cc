// The main of every test program: GoogleTest's, and a skip policy. A skipped test is no pass:
// in CI (CI=true) a skip fails the program, and outside CI each skip is listed with its
// reason under a marker that CTest reports as skipped (add_unit_test sets it as the
// skip expression in place of GoogleTest's own "[  SKIPPED ]", which CTest would also take
// from a suite whose SetUpTestSuite failed). A failure anywhere, a suite's set-up or
// tear-down included, fails the program and is never reported as a skip.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

// Must equal the skip expression in cmake/project_helpers.cmake.
const char kSkipMarker[] = "Skipped outside CI";

bool inContinuousIntegration() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}

// The reason that the test gave for its skip, or a note that it gave none.
std::string skipReason(const testing::TestResult& result) {
  std::string reason;
  for (int i = 0; i < result.total_part_count(); ++i) {
    const testing::TestPartResult& part = result.GetTestPartResult(i);
    if (!part.skipped()) continue;
    if (!reason.empty()) reason += "; ";
    reason += part.message();
  }
  return reason.empty() ? "(no reason given)" : reason;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  const testing::UnitTest& run = *testing::UnitTest::GetInstance();
  if (status != 0 || run.Failed()) return status != 0 ? status : 1;
  if (run.skipped_test_count() == 0) return 0;
  const bool ci = inContinuousIntegration();
  for (int s = 0; s < run.total_test_suite_count(); ++s) {
    const testing::TestSuite& suite = *run.GetTestSuite(s);
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const testing::TestInfo& test = *suite.GetTestInfo(t);
      if (!test.should_run() || !test.result()->Skipped()) continue;
      std::printf("%s: %s.%s: %s\n", ci ? "Skipped, which fails the run in CI (CI=true)" : kSkipMarker,
                  suite.name(), test.name(), skipReason(*test.result()).c_str());
    }
  }
  std::fflush(stdout);
  return ci ? 1 : 0;
}
