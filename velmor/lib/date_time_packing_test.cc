/*
 * Table-driven checks of the packed words: ordinary values, values one or more past a field's
 * width, all bits set, and for dates a negative day. Expected words are mostly literals or shifts
 * written out by hand, so a wrong shift in the packing code shows up.
 */
#include "date_time_packing.h"

#include <gtest/gtest.h>

namespace velmor {
namespace {

struct DateCase {
  const char* name;
  std::int32_t day, month, year;
  std::uint16_t packed;
};

TEST(PackDate, FieldsGoToTheirBits) {
  // Day 1 is 0x0001 and month 1 shifted by 5 is 0x0020, which makes the 0x0021 that several rows
  // share.
  const DateCase cases[] = {
      {"first day of 1980", 1, 1, 0, 0x0021},
      {"24 December 2026 (year 46)", 24, 12, 46, static_cast<std::uint16_t>(24 | 12 << 5 | 46 << 9)},
      {"day 33 keeps its low five bits", 33, 1, 0, 0x0021},
      {"month 17 keeps its low four bits", 1, 17, 0, 0x0021},
      {"year 128 wraps to 0", 1, 1, 128, 0x0021},
      {"all ones", 31, 15, 127, 0xFFFF},
      {"negative values keep their low bits", -1, 0, 0, 0x001F},
  };
  for (const DateCase& c : cases) {
    EXPECT_EQ(c.packed, packDate(c.day, c.month, c.year)) << c.name;
  }
}

struct TimeCase {
  const char* name;
  std::int32_t hours, minutes, twoSeconds;
  std::uint16_t packed;
};

TEST(PackTime, FieldsGoToTheirBits) {
  // Seconds are counted in pairs, so 58 seconds is passed as 29.
  const TimeCase cases[] = {
      {"midnight", 0, 0, 0, 0x0000},
      {"23:59:58", 23, 59, 29, static_cast<std::uint16_t>(29 | 59 << 5 | 23 << 11)},
      {"two-second count 32 wraps to 0", 0, 0, 32, 0x0000},
      {"minutes 64 wrap to 0", 0, 64, 1, 0x0001},
      {"hours 33 keep their low five bits", 33, 0, 0, static_cast<std::uint16_t>(1 << 11)},
      {"all ones", 31, 63, 31, 0xFFFF},
  };
  for (const TimeCase& c : cases) {
    EXPECT_EQ(c.packed, packTime(c.hours, c.minutes, c.twoSeconds)) << c.name;
  }
}

}  // namespace
}  // namespace velmor
