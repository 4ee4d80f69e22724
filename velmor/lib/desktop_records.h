// Keys and records of the Workplace Shell's bookkeeping in the user profile: the content of
// a folder ("PM_Abstract:FldrContent") and the data of an abstract object
// ("PM_Abstract:Objects"). Pure: no OS/2 call. Every parser reads only within the size it
// is given; a record whose lengths point past its end yields nothing.
#ifndef VELMOR_DESKTOP_RECORDS_H
#define VELMOR_DESKTOP_RECORDS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velmor {

// Abstract objects have handles 0x20000 plus their 16-bit number.
constexpr std::uint32_t kAbstractHandleBase = 0x20000;

// The folder's key in "PM_Abstract:FldrContent": its handle in lower-case hex without
// leading zeros, the first digit dropped, then one "0" dropped if it comes next, upper-cased.
std::string folderContentKey(std::uint32_t folderHandle);

// One 4-byte entry of a folder content record.
struct FolderEntry {
  std::uint8_t low = 0;
  std::uint8_t high = 0;
  std::uint32_t handle() const { return kAbstractHandleBase + high * 256u + low; }
};

// The entries of a folder content record: its size divided by 4, a remainder ignored.
std::vector<FolderEntry> folderEntries(const unsigned char* record, std::size_t size);

// The object's key in "PM_Abstract:Objects": the high byte in upper-case hex without
// leading zeros ("0" for zero), then the low byte as two upper-case hex digits.
std::string objectKey(const FolderEntry& entry);

// The title in the object data record's "WPAbstract" block. False when the record has no
// such block within its parsed length, or when any length (the parsed length included)
// points past `size`.
bool objectTitle(const unsigned char* record, std::size_t size, std::string* title);

}  // namespace velmor

#endif
