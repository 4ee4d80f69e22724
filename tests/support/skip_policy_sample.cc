// A test program of its own for test_main_test: one test that passes, one that skips, and a
// suite whose set-up fails. Built with the tests' main, like every test program.
#include <gtest/gtest.h>

TEST(Sample, Passes) { EXPECT_EQ(1 + 1, 2); }

TEST(Sample, Skips) { GTEST_SKIP() << "nothing to test on this machine"; }

class SetUpFails : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { FAIL() << "the suite's fixture cannot be built"; }
};

TEST_F(SetUpFails, NeverRuns) { EXPECT_TRUE(true); }
