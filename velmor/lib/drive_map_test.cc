/*
 * Checks the drive-map helpers against fixed values, with tables for the letter list and the
 * free-space digits and single expectations for the rest. Each row's name is streamed into the
 * failure message, so a failing row can be told from its neighbours.
 */
#include "drive_map.h"

#include <gtest/gtest.h>

namespace velmor {
namespace {

TEST(DriveMap, LettersInAscendingOrder) {
  struct Case {
    const char* name;
    std::uint32_t map;
    const char* letters;
  };
  // Bit n stands for the letter 'A' + n: 0x1, 0x4 and 0x8 are bits 0, 2 and 3, hence A, C and D.
  const Case cases[] = {
      {"none", 0, ""},
      {"A, C and D", 0x1 | 0x4 | 0x8, "ACD"},
      {"Z only", 1u << 25, "Z"},
      {"bits above Z are ignored", (1u << 26) | (1u << 31) | 0x4, "C"},
      {"all 26", 0x3FFFFFF, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.letters, driveLettersFromMap(c.map)) << c.name;
  }
}

TEST(DriveMap, LetterInMap) {
  const std::uint32_t map = 0x1 | 0x4;  // A: and C:
  EXPECT_TRUE(driveInMap(map, 'A'));
  EXPECT_TRUE(driveInMap(map, 'C'));
  EXPECT_FALSE(driveInMap(map, 'D'));
  EXPECT_FALSE(driveInMap(map, 'c')) << "the caller upper-cases first";
  EXPECT_FALSE(driveInMap(map, '1'));
  // '[' follows 'Z' in ASCII, so with every bit set only the range check on the letter can give
  // false.
  EXPECT_FALSE(driveInMap(0xFFFFFFFF, '['));
}

TEST(DriveMap, BootDriveValueCountsFromOne) {
  EXPECT_EQ('A', bootDriveLetter(1));
  EXPECT_EQ('C', bootDriveLetter(3));
  EXPECT_EQ('Z', bootDriveLetter(26));
}

TEST(FreeSpaceDigits, ExactProductAsPlainDigits) {
  struct Case {
    const char* name;
    std::uint32_t sector, unit, available;
    const char* digits;
  };
  // 512 * 8 * 1048577 is 4294971392, which is 4096 above 2^32; a product kept in 32 bits would
  // wrap to 4096.
  const Case cases[] = {
      {"nothing free", 512, 8, 0, "0"},
      {"small", 512, 1, 3, "1536"},
      {"just above 4 GB", 512, 8, 1048577, "4294971392"},
      {"a limb boundary", 1000, 1000, 1000, "1000000000"},
      {"zero in the middle of a limb", 1, 1000000001, 1, "1000000001"},
      {"largest product, beyond a double's precision", 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
       "79228162458924105385300197375"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.digits, freeSpaceDigits(c.sector, c.unit, c.available)) << c.name;
  }
}

}  // namespace
}  // namespace velmor
