/*
 * Decodes SYSLEVEL bytes by fixed offsets without any length check, so callers must pass all 37
 * header bytes or 128 record bytes.
 */
#include "syslevel_record.h"

#include <cstring>

namespace velmor {

namespace {

std::uint16_t readU16(const unsigned char* at) {
  // Joining single bytes works at odd offsets such as 5 and on any host byte order: 0x34, 0x12
  // give 0x1234.
  return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

// Without a zero byte inside the width, the whole width is the text.
std::string boundedText(const unsigned char* at, std::size_t width) {
  const void* zero = std::memchr(at, 0, width);
  const std::size_t length =
      zero ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - at) : width;
  return std::string(reinterpret_cast<const char*>(at), length);
}

}  // namespace

std::uint32_t syslevelDataPosition(const unsigned char* header) {
  // Widened before shifting, since 0x80 << 24 would not fit a signed int.
  return static_cast<std::uint32_t>(header[33]) | static_cast<std::uint32_t>(header[34]) << 8 |
         static_cast<std::uint32_t>(header[35]) << 16 |
         static_cast<std::uint32_t>(header[36]) << 24;
}

SyslevelFields parseSyslevelRecord(const unsigned char* record) {
  SyslevelFields fields;
  fields.sysId = readU16(record + 0);
  fields.sysEdition = record[2];
  fields.sysVersion = record[3];
  fields.sysModify = record[4];
  fields.sysDate = readU16(record + 5);
  fields.csdLevel = boundedText(record + 7, 8);
  fields.csdPrev = boundedText(record + 15, 8);
  fields.sysName = boundedText(record + 23, 80);
  fields.compId = boundedText(record + 103, 9);
  fields.refreshLevel = record[112];
  fields.type = boundedText(record + 113, 15);
  return fields;
}

}  // namespace velmor
