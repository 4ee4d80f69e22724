#include "desktop_records.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace velmor {

namespace {

std::uint16_t readU16(const unsigned char* at) {
  return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

// The length of the zero-terminated text at `start`, or `limit - start` when no terminator
// lies before `limit`.
std::size_t boundedLength(const unsigned char* record, std::size_t start, std::size_t limit) {
  const void* zero = std::memchr(record + start, 0, limit - start);
  return zero ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) -
                                         (record + start))
              : limit - start;
}

}  // namespace

std::string folderContentKey(std::uint32_t folderHandle) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(folderHandle));
  std::string key(hex);
  key.erase(0, 1);
  if (!key.empty() && key[0] == '0') {
    key.erase(0, 1);
  }
  for (char& c : key) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return key;
}

std::vector<FolderEntry> folderEntries(const unsigned char* record, std::size_t size) {
  std::vector<FolderEntry> entries;
  if (record == nullptr) {
    return entries;
  }
  for (std::size_t at = 0; at + 4 <= size; at += 4) {
    FolderEntry entry;
    entry.low = record[at];
    entry.high = record[at + 1];
    entries.push_back(entry);
  }
  return entries;
}

std::string objectKey(const FolderEntry& entry) {
  char key[8];
  std::snprintf(key, sizeof key, "%X%02X", static_cast<unsigned>(entry.high),
                static_cast<unsigned>(entry.low));
  return key;
}

bool objectTitle(const unsigned char* record, std::size_t size, std::string* title) {
  static const char kBlockName[] = "WPAbstract";
  // The title starts 17 bytes after the block name: the name, its zero and 6 bytes unread.
  const std::size_t kTitleOffset = 17;
  title->clear();
  if (record == nullptr || size < 4) {
    return false;
  }
  const std::size_t parsedLength = readU16(record);
  if (parsedLength > size) {
    return false;  // the record claims more than it holds
  }
  // The class name starts at 4; after it and its zero come 16 unread bytes.
  const std::size_t classNameLength = boundedLength(record, 4, size);
  if (4 + classNameLength >= size) {
    return false;
  }
  std::size_t block = 4 + classNameLength + 1 + 16;
  while (block < parsedLength) {
    if (block + 4 > size) {
      return false;
    }
    const std::size_t nameLength = readU16(record + block);
    const std::size_t dataLength = readU16(record + block + 2);
    const std::size_t nameStart = block + 4;
    if (nameStart + nameLength > size) {
      return false;
    }
    const std::size_t nameTextLength = boundedLength(record, nameStart, nameStart + nameLength);
    const bool isAbstract = nameTextLength == sizeof kBlockName - 1 &&
                            std::memcmp(record + nameStart, kBlockName, nameTextLength) == 0;
    if (isAbstract) {
      const std::size_t titleStart = nameStart + kTitleOffset;
      if (titleStart >= parsedLength || titleStart >= size) {
        return false;
      }
      const std::size_t titleLength = boundedLength(record, titleStart, size);
      if (titleStart + titleLength >= size) {
        return false;  // no terminator before the end: the record was cut
      }
      // Native titles hold 260 bytes with their terminator.
      title->assign(reinterpret_cast<const char*>(record + titleStart),
                    titleLength < 259 ? titleLength : 259);
      return true;
    }
    block = nameStart + nameLength + dataLength;
  }
  return false;
}

}  // namespace velmor
