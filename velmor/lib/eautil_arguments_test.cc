/*
 * Pins the exact characters handed to EAUTIL, since a changed blank, option or zero byte would
 * alter what the program receives.
 */
#include "eautil_arguments.h"

#include <gtest/gtest.h>

namespace velmor {
namespace {

TEST(EautilArguments, QuotesBothNamesAndAddsTheOptions) {
  struct Case {
    const char* name;
    const char* dataFile;
    const char* holdFile;
    bool split;
    const char* expected;
  };
  const Case cases[] = {
      {"split", "C:\\DIR\\A.TXT", "C:\\TEMP\\hold1.tmp", true,
       "\"C:\\DIR\\A.TXT\" \"C:\\TEMP\\hold1.tmp\" /S /R /P"},
      {"join", "C:\\DIR\\A.TXT", "C:\\TEMP\\hold1.tmp", false,
       "\"C:\\DIR\\A.TXT\" \"C:\\TEMP\\hold1.tmp\" /J /O /P"},
      {"blanks stay inside the quotes", "C:\\My Dir\\a b", "D:\\h", true,
       "\"C:\\My Dir\\a b\" \"D:\\h\" /S /R /P"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, eautilArguments(c.dataFile, c.holdFile, c.split)) << c.name;
  }
}

TEST(EautilArguments, BlockHoldsProgramArgumentsAndTwoTerminators) {
  const std::string block = eautilArgumentBlock("\"a\" \"b\" /S /R /P");
  // The explicit length, 6 + 1 + 16 + 2 = 25, is needed because a string built from the bare
  // literal would stop at the first zero byte.
  EXPECT_EQ(std::string("EAUTIL\0\"a\" \"b\" /S /R /P\0\0", 6 + 1 + 16 + 2), block);
}

TEST(EautilArguments, NamesWithAQuoteAreRefused) {
  EXPECT_TRUE(isQuotableFileName("C:\\DIR\\A.TXT"));
  EXPECT_TRUE(isQuotableFileName("C:\\100%\\x y"));
  // Accepted, this name would end its quotes after C:\a and bring in /J and /O as options of their
  // own.
  EXPECT_FALSE(isQuotableFileName("C:\\a\" /J /O \"C:\\b"));
  EXPECT_FALSE(isQuotableFileName(nullptr));
}

}  // namespace
}  // namespace velmor
