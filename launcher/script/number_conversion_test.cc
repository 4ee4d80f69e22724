/*
 * Table-driven checks of convertToLong and convertToShort. Each row builds an SString, converts
 * it, and compares both the returned flag and the output variable. That variable is preset to a
 * marker before each conversion, so a row expected to fail also proves that nothing was stored.
 */
#include "script/number_conversion.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>

namespace {

struct LongCase {
  const char* name;
  const char* text;
  bool read;
  long value;  // expected when read; otherwise the untouched initial value
};

TEST(ConvertToLong, ReadsLikeScanfLongConversion) {
  const LongCase cases[] = {
      {"plain number", "42", true, 42},
      {"digits followed by text", "12abc", true, 12},
      {"negative", "-5", true, -5},
      {"explicit plus", "+7", true, 7},
      {"leading space class skipped", " \t\n\v\f\r9", true, 9},
      {"zero", "0", true, 0},
      {"stops at inner blank", "1 2", true, 1},
      {"beyond the top saturates", "99999999999999999999999", true, LONG_MAX},
      {"beyond the bottom saturates", "-99999999999999999999999", true, LONG_MIN},
      {"empty text", "", false, -77},
      {"letters", "abc", false, -77},
      {"sign alone", "-", false, -77},
      {"sign then blank", "- 5", false, -77},
      {"blank only", "   ", false, -77},
  };
  for (const LongCase& c : cases) {
    SCOPED_TRACE(c.name);
    // No successful row expects -77, so a conversion that reports success without storing is
    // caught as well.
    long value = -77;
    EXPECT_EQ(convertToLong(SString(c.text), value), c.read);
    EXPECT_EQ(value, c.value);
  }
}

// The limits are printed at run time because the width of long differs between platforms. LONG_MIN
// has no positive counterpart in long, so it fails if digits are gathered as a positive number and
// negated afterwards.
TEST(ConvertToLong, ReachesBothEndsOfTheRange) {
  long value = 0;
  char text[32];
  snprintf(text, sizeof text, "%ld", LONG_MIN);
  ASSERT_TRUE(convertToLong(SString(text), value));
  EXPECT_EQ(value, LONG_MIN);
  snprintf(text, sizeof text, "%ld", LONG_MAX);
  ASSERT_TRUE(convertToLong(SString(text), value));
  EXPECT_EQ(value, LONG_MAX);
}

struct ShortCase {
  const char* name;
  const char* text;
  bool read;
  short value;
};

// 32768 is 0x8000, read back as 32768 - 65536 = -32768; 65537 is 0x10001, whose low 16 bits are 1.
TEST(ConvertToShort, KeepsTheLow16Bits) {
  const ShortCase cases[] = {
      {"small", "300", true, 300},
      {"negative", "-5", true, -5},
      {"top of the range", "32767", true, 32767},
      {"one above the top wraps", "32768", true, -32768},
      {"above 16 bits", "65537", true, 1},
      {"trailing text", "10s", true, 10},
      {"letters", "x", false, 99},
      {"empty", "", false, 99},
  };
  for (const ShortCase& c : cases) {
    SCOPED_TRACE(c.name);
    short value = 99;
    EXPECT_EQ(convertToShort(SString(c.text), value), c.read);
    EXPECT_EQ(value, c.value);
  }
}

}  // namespace
