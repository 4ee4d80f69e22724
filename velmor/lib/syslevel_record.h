// The fields of a SYSLEVEL file: the position of the data record in the 37-byte header and
// the items of the 128-byte data record. Pure: no OS/2 call.
#ifndef VELMOR_SYSLEVEL_RECORD_H
#define VELMOR_SYSLEVEL_RECORD_H

#include <cstdint>
#include <string>

namespace velmor {

constexpr std::size_t kSyslevelHeaderSize = 37;
constexpr std::size_t kSyslevelRecordSize = 128;

// The unsigned little-endian position at header offset 33.
std::uint32_t syslevelDataPosition(const unsigned char* header);

struct SyslevelFields {
  std::uint16_t sysId = 0;
  std::uint8_t sysEdition = 0;
  std::uint8_t sysVersion = 0;
  std::uint8_t sysModify = 0;
  std::uint16_t sysDate = 0;
  std::string csdLevel;  // exactly 8 bytes, a zero byte ends it early
  std::string csdPrev;
  std::string sysName;   // up to 80 bytes or its terminator
  std::string compId;    // up to 9
  std::uint8_t refreshLevel = 0;
  std::string type;      // up to 15
};

SyslevelFields parseSyslevelRecord(const unsigned char* record);

}  // namespace velmor

#endif
