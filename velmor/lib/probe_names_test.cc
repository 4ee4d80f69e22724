/*
 * Checks the name building and directory shaping as pure text functions, so no drive or file is
 * needed. Tables of cases cover the narrow and the UCS-2 form, and single tests cover the cut of
 * long input and the first and last counters.
 */
#include "probe_names.h"

#include <gtest/gtest.h>

namespace velmor {
namespace {

TEST(ProbeName, EightLowerCaseHexDigits) {
  EXPECT_EQ("C:\\DIR\\00000000.EAS", probeName("C:\\DIR\\", 0));
  EXPECT_EQ("C:\\DIR\\0000000a.EAS", probeName("C:\\DIR\\", 10));
  // The last counter is 254, which is fe in hexadecimal.
  EXPECT_EQ("C:\\000000fe.EAS", probeName("C:\\", kProbeNameCount - 1));
}

TEST(ShapeProbeDirectory, RootsAndTrailingBackslashes) {
  struct Case {
    const char* name;
    const char* input;
    bool valid;
    bool isRoot;
    const char* path;
  };
  const Case cases[] = {
      {"drive alone becomes its root", "C:", true, true, "C:\\"},
      {"root stays", "C:\\", true, true, "C:\\"},
      {"directory", "C:\\DIR", true, false, "C:\\DIR"},
      {"final backslash dropped", "C:\\DIR\\", true, false, "C:\\DIR"},
      {"only one final backslash dropped", "C:\\DIR\\\\", true, false, "C:\\DIR\\"},
      {"drive-relative", "C:DIR\\", true, false, "C:DIR"},
      {"empty", "", false, false, ""},
      {"no colon", "CDIR", false, false, ""},
      {"one character", "C", false, false, ""},
  };
  for (const Case& c : cases) {
    const ProbeDirectory shaped = shapeProbeDirectory(c.input);
    EXPECT_EQ(c.valid, shaped.valid) << c.name;
    // For an invalid input the path is left unspecified by this test: shaping "CDIR" returns with
    // that text still in it, not the empty string of the table.
    if (c.valid) {
      EXPECT_EQ(c.isRoot, shaped.isRoot) << c.name;
      EXPECT_EQ(c.path, shaped.path) << c.name;
    }
  }
  // The cast selects the narrow overload; a bare nullptr would fit both.
  EXPECT_FALSE(shapeProbeDirectory(static_cast<const char*>(nullptr)).valid);
}

// In UCS-2 a character whose second code-page byte is 0x5C is one character, not a final
// backslash.
TEST(ShapeProbeDirectory, WideFormKeepsTheLastCharacter) {
  struct Case {
    const char* name;
    std::u16string input;
    bool isRoot;
    std::u16string path;
  };
  // U+8868 is the bytes 0x95 0x5C in code page 932, but a single char16_t here, so only a real
  // backslash is dropped.
  const Case cases[] = {
      {"ends in U+8868", u"C:\\\u8868", false, u"C:\\\u8868"},
      {"U+8868 and a final backslash", u"C:\\\u8868\\", false, u"C:\\\u8868"},
      {"root", u"C:", true, u"C:\\"},
  };
  for (const Case& c : cases) {
    const BasicProbeDirectory<char16_t> shaped = shapeProbeDirectory(c.input.c_str());
    EXPECT_TRUE(shaped.valid) << c.name;
    EXPECT_EQ(c.isRoot, shaped.isRoot) << c.name;
    EXPECT_TRUE(c.path == shaped.path) << c.name;
  }
}

TEST(ShapeProbeDirectory, LongInputIsCutToTheBuffer) {
  const std::string longPath = "C:\\" + std::string(400, 'a');
  // The input has 403 characters; 259 remain, which leaves room for a terminator in 260 bytes.
  EXPECT_EQ(259u, shapeProbeDirectory(longPath.c_str()).path.size());
}

TEST(TempDirectoryCandidate, BootDriveThenCounter) {
  EXPECT_EQ("D:\\TMP", tempDirectoryCandidate('D', 0));
  EXPECT_EQ("D:\\TMP1", tempDirectoryCandidate('D', 1));
  EXPECT_EQ("C:\\TMP998", tempDirectoryCandidate('C', kTempCandidateCount - 1));
}

}  // namespace
}  // namespace velmor
