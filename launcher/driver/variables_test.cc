/*
 * Tests the numbered script variables through Launcher's static functions: which numbers are
 * valid, what is stored and read back, how wide values are limited, and what invalid numbers
 * raise. The store is shared by the whole process, so the fixture clears it around each test.
 * Tests can therefore expect empty strings and zeros at their start.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "driver/launcher.h"
#include "support/sstring_printer.h"

namespace {

using test_support::str;

class VariablesTest : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  // Clearing through setStringVariable also resets each variable's path mark.
  static void clear() {
    for (long n = 1; n <= 10; ++n) Launcher::setStringVariable(n, "");
    for (long n = 1; n <= 5; ++n) Launcher::setLongVariable(n, 0);
  }
};

TEST_F(VariablesTest, ValidNumbers) {
  struct Case {
    long n;
    bool string;
    bool numeric;
  };
  // The rows sit on both sides of each limit: 5 is the last number valid for both kinds, 6 to 10
  // are valid for strings only, and 11 for neither.
  const Case cases[] = {
      {LONG_MIN, false, false}, {-1, false, false}, {0, false, false}, {1, true, true},
      {5, true, true},          {6, true, false},   {10, true, false}, {11, false, false},
      {LONG_MAX, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(Launcher::isValidStringVariable(c.n), c.string);
    EXPECT_EQ(Launcher::isValidLongVariable(c.n), c.numeric);
  }
}

TEST_F(VariablesTest, StoresAndReturnsValues) {
  EXPECT_EQ(Launcher::getLongVariable(5), 0);
  EXPECT_EQ(str(Launcher::getStringVariable(10)), "");
  Launcher::setStringVariable(10, "last");
  // The explicit length 9 (4 + 1 + 4) takes in the zero byte, so a store that cut the text there
  // would fail the comparison below.
  Launcher::setStringVariable(1, SString("with\0zero", 9));
  Launcher::setLongVariable(1, -7);
  Launcher::setLongVariable(5, 123456);
  EXPECT_EQ(str(Launcher::getStringVariable(10)), "last");
  EXPECT_EQ(str(Launcher::getStringVariable(1)), std::string("with\0zero", 9));
  EXPECT_EQ(Launcher::getLongVariable(1), -7);
  EXPECT_EQ(Launcher::getLongVariable(5), 123456);
  // Variable 2 was never written; a write to 1 that landed one place too far would show here.
  EXPECT_EQ(str(Launcher::getStringVariable(2)), "");
  EXPECT_EQ(Launcher::getLongVariable(2), 0);
}

TEST_F(VariablesTest, NumbersBeyond32BitsKeepTheNearestEnd) {
  const long top = INT32_MAX;
  const long bottom = INT32_MIN;
  Launcher::setLongVariable(1, top);
  Launcher::setLongVariable(2, bottom);
  // Where long has 64 bits, plain truncation would turn LONG_MAX into -1 and LONG_MIN into 0.
  // Where it has 32, these values already equal the two ends.
  Launcher::setLongVariable(3, LONG_MAX);
  Launcher::setLongVariable(4, LONG_MIN);
  EXPECT_EQ(Launcher::getLongVariable(1), top);
  EXPECT_EQ(Launcher::getLongVariable(2), bottom);
  EXPECT_EQ(Launcher::getLongVariable(3), top);
  EXPECT_EQ(Launcher::getLongVariable(4), bottom);
}

TEST_F(VariablesTest, InvalidNumbersRaiseBeforeAnythingChanges) {
  Launcher::setStringVariable(1, "unchanged");
  Launcher::setLongVariable(1, 3);
  struct Case {
    const char* name;
    void (*operation)();
    const char* message;
  };
  const Case cases[] = {
      {"set string 11", [] { Launcher::setStringVariable(11, "x"); },
       "Invalid string variable number: 11"},
      {"set string 0", [] { Launcher::setStringVariable(0, "x"); },
       "Invalid string variable number: 0"},
      {"get string -2", [] { Launcher::getStringVariable(-2); },
       "Invalid string variable number: -2"},
      {"get numeric 6", [] { Launcher::getLongVariable(6); },
       "Invalid numeric variable number: 6"},
      {"set numeric -1", [] { Launcher::setLongVariable(-1, 1); },
       "Invalid numeric variable number: -1"},
      {"set numeric 0", [] { Launcher::setLongVariable(0, 1); },
       "Invalid numeric variable number: 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.operation();
      // ADD_FAILURE records the failure without leaving the loop, so the remaining cases still
      // run.
      ADD_FAILURE() << "no exception";
    } catch (const LauncherException& error) {
      EXPECT_EQ(str(error.message), c.message);
    }
  }
  EXPECT_EQ(str(Launcher::getStringVariable(1)), "unchanged");
  EXPECT_EQ(Launcher::getLongVariable(1), 3);
}

}  // namespace
