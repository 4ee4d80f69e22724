// The main of every test program: GoogleTest's, and a skip policy. A skipped test is no pass:
// in CI (CI=true) a skip fails the program, and outside CI each skip is listed with its
// reason under a marker that CTest reports as skipped (add_unit_test adds it to CTest's skip
// expressions). A failure anywhere, a suite's set-up or tear-down included, fails the program
// and is never reported as a skip.
//
// GoogleTest marks the tests of a suite whose SetUpTestSuite failed as skipped and prints
// "[  SKIPPED ]" for them, which gtest_discover_tests makes a skip expression of CTest too; so
// the printer here prints skips in words of its own, and only this main decides what CTest
// sees.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

// LAUNCHER_TEST_SKIP_MARKER of cmake/project_helpers.cmake, the skip expression of CTest.
const char kSkipMarker[] = SKIP_MARKER;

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

// GoogleTest's printer, but for the lines of skipped tests: "[    SKIP ]" in their place.
class SkipWordingPrinter : public testing::EmptyTestEventListener {
 public:
  explicit SkipWordingPrinter(testing::TestEventListener* printer) : m_printer(printer) {}
  ~SkipWordingPrinter() override { delete m_printer; }

  void OnTestProgramStart(const testing::UnitTest& u) override { m_printer->OnTestProgramStart(u); }
  void OnTestIterationStart(const testing::UnitTest& u, int i) override {
    m_printer->OnTestIterationStart(u, i);
  }
  void OnEnvironmentsSetUpStart(const testing::UnitTest& u) override {
    m_printer->OnEnvironmentsSetUpStart(u);
  }
  void OnEnvironmentsSetUpEnd(const testing::UnitTest& u) override {
    m_printer->OnEnvironmentsSetUpEnd(u);
  }
  void OnTestSuiteStart(const testing::TestSuite& s) override { m_printer->OnTestSuiteStart(s); }
#ifndef GTEST_REMOVE_LEGACY_TEST_CASEAPI_
  void OnTestCaseStart(const testing::TestCase& c) override { m_printer->OnTestCaseStart(c); }
  void OnTestCaseEnd(const testing::TestCase& c) override { m_printer->OnTestCaseEnd(c); }
#endif
  void OnTestStart(const testing::TestInfo& t) override { m_printer->OnTestStart(t); }
  void OnTestPartResult(const testing::TestPartResult& r) override {
    m_printer->OnTestPartResult(r);
  }
  void OnTestEnd(const testing::TestInfo& t) override {
    if (!t.result()->Skipped()) {
      m_printer->OnTestEnd(t);
      return;
    }
    std::printf("[    SKIP ] %s.%s (%lld ms)\n", t.test_suite_name(), t.name(),
                static_cast<long long>(t.result()->elapsed_time()));
    std::fflush(stdout);
  }
  void OnTestSuiteEnd(const testing::TestSuite& s) override { m_printer->OnTestSuiteEnd(s); }
  void OnEnvironmentsTearDownStart(const testing::UnitTest& u) override {
    m_printer->OnEnvironmentsTearDownStart(u);
  }
  void OnEnvironmentsTearDownEnd(const testing::UnitTest& u) override {
    m_printer->OnEnvironmentsTearDownEnd(u);
  }
  void OnTestIterationEnd(const testing::UnitTest& u, int i) override {
    if (u.skipped_test_count() == 0) {
      m_printer->OnTestIterationEnd(u, i);
      return;
    }
    std::printf("[==========] %d tests from %d test suites ran. (%lld ms total)\n",
                u.test_to_run_count(), u.test_suite_to_run_count(),
                static_cast<long long>(u.elapsed_time()));
    std::printf("[  PASSED  ] %d tests.\n", u.successful_test_count());
    std::printf("[    SKIP ] %d tests.\n", u.skipped_test_count());
    for (int s = 0; s < u.total_test_suite_count(); ++s) {
      const testing::TestSuite& suite = *u.GetTestSuite(s);
      if (suite.ad_hoc_test_result().Failed()) {
        std::printf("[  FAILED  ] %s: SetUpTestSuite or TearDownTestSuite\n", suite.name());
      }
      for (int t = 0; t < suite.total_test_count(); ++t) {
        const testing::TestInfo& test = *suite.GetTestInfo(t);
        if (test.should_run() && test.result()->Failed()) {
          std::printf("[  FAILED  ] %s.%s\n", suite.name(), test.name());
        }
      }
    }
    std::fflush(stdout);
  }
  void OnTestProgramEnd(const testing::UnitTest& u) override { m_printer->OnTestProgramEnd(u); }

 private:
  testing::TestEventListener* m_printer;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
  if (testing::TestEventListener* printer = listeners.default_result_printer()) {
    listeners.Release(printer);
    listeners.Append(new SkipWordingPrinter(printer));
  }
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
      std::printf("%s: %s.%s: %s\n",
                  ci ? "Skipped, which fails the run in CI (CI=true)" : kSkipMarker,
                  suite.name(), test.name(), skipReason(*test.result()).c_str());
    }
  }
  std::fflush(stdout);
  return ci ? 1 : 0;
}
