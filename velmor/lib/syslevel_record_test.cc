/*
 * Checks the SYSLEVEL decoding against hand-built byte arrays, covering byte order, field offsets
 * and texts with and without a terminator.
 */
#include "syslevel_record.h"

#include <gtest/gtest.h>

#include <cstring>

namespace velmor {
namespace {

// The length decides whether the terminator is copied too: "XR" with 3 includes it.
void put(unsigned char* record, std::size_t at, const char* text, std::size_t length) {
  std::memcpy(record + at, text, length);
}

TEST(SyslevelRecord, DataPositionIsLittleEndianAtOffset33) {
  unsigned char header[kSyslevelHeaderSize] = {};
  header[33] = 0x2D;
  header[34] = 0x01;
  // Offset 35 stays zero and this byte sets bit 31: 0x80000000 + 0x100 + 0x2D = 0x8000012D.
  header[36] = 0x80;
  EXPECT_EQ(0x8000012Du, syslevelDataPosition(header));
}

TEST(SyslevelRecord, EveryFieldAtItsOffset) {
  unsigned char record[kSyslevelRecordSize] = {};
  record[0] = 0x34;
  record[1] = 0x12;
  // Above 127, so a signed byte would give -56.
  record[2] = 200;
  record[3] = 0x45;
  record[4] = 3;
  record[5] = 0xCD;  // unaligned two-byte date
  record[6] = 0xAB;
  put(record, 7, "XR_C006ZZ", 9);  // nine bytes: the ninth belongs to the next field
  // Must follow the put at 7, whose ninth byte landed on offset 15 and is overwritten here.
  put(record, 15, "XR", 3);
  put(record, 23, "IBM OS/2 Base Operating System", 31);
  put(record, 103, "562260100", 9);  // fills its width with no terminator
  // Directly follows compId, so reading past nine bytes would add this byte to that text.
  record[112] = 7;
  put(record, 113, "0", 2);
  const SyslevelFields fields = parseSyslevelRecord(record);
  EXPECT_EQ(0x1234, fields.sysId);
  EXPECT_EQ(200, fields.sysEdition);
  EXPECT_EQ(0x45, fields.sysVersion);
  EXPECT_EQ(3, fields.sysModify);
  EXPECT_EQ(0xABCD, fields.sysDate);
  EXPECT_EQ("XR_C006Z", fields.csdLevel);
  EXPECT_EQ("XR", fields.csdPrev);
  EXPECT_EQ("IBM OS/2 Base Operating System", fields.sysName);
  EXPECT_EQ("562260100", fields.compId);
  EXPECT_EQ(7, fields.refreshLevel);
  EXPECT_EQ("0", fields.type);
}

TEST(SyslevelRecord, UnterminatedTextsEndAtTheirWidth) {
  unsigned char record[kSyslevelRecordSize];
  // With no zero byte anywhere, only the widths can end the texts.
  std::memset(record, 'A', sizeof record);
  const SyslevelFields fields = parseSyslevelRecord(record);
  EXPECT_EQ(std::string(8, 'A'), fields.csdLevel);
  EXPECT_EQ(std::string(80, 'A'), fields.sysName);
  EXPECT_EQ(std::string(9, 'A'), fields.compId);
  EXPECT_EQ(std::string(15, 'A'), fields.type);
}

}  // namespace
}  // namespace velmor
