#include "archive/archive_format.h"

#include <cstring>

#include "archive/crc32c.h"

namespace ArchiveFormat {

namespace {

// Indexed by file type number.
const char* const kFileTypeNames[] = {
    "instructions",  "jvm",        "launch-script",       "classpath-jar",
    "jvm-installer", "verify-jar", "application-archive", "embedded-launcher",
    "checksums",
};

static_assert(sizeof(kFileTypeNames) / sizeof(kFileTypeNames[0]) == kHighestFileType + 1,
              "one name per file type");

}  // namespace

void encodeInt32(std::int32_t value, unsigned char* bytes) {
  std::uint32_t bits = std::uint32_t(value);
  bytes[0] = static_cast<unsigned char>(bits >> 24);
  bytes[1] = static_cast<unsigned char>(bits >> 16);
  bytes[2] = static_cast<unsigned char>(bits >> 8);
  bytes[3] = static_cast<unsigned char>(bits);
}

void encodeInt16(std::int16_t value, unsigned char* bytes) {
  unsigned bits = std::uint16_t(value);
  bytes[0] = static_cast<unsigned char>(bits >> 8);
  bytes[1] = static_cast<unsigned char>(bits);
}

bool isValidFileType(long type) { return type >= kLowestFileType && type <= kHighestFileType; }

bool isTagFileType(long type) {
  return type == FILE_TYPE_INSTRUCTIONS || type == FILE_TYPE_JVM_FILE ||
         type == FILE_TYPE_LAUNCH_SCRIPT;
}

bool isExecutableFileType(long type) {
  return type == FILE_TYPE_JVM_INSTALLER || type == FILE_TYPE_EMBEDDED_LAUNCHER;
}

const char* fileTypeName(long type) {
  return isValidFileType(type) ? kFileTypeNames[type] : nullptr;
}

bool parseFileType(const std::string& text, int& type) {
  for (int candidate = kLowestFileType; candidate <= kHighestFileType; ++candidate) {
    if (text == kFileTypeNames[candidate]) {
      type = candidate;
      return true;
    }
  }
  if (text.size() == 1 && text[0] >= '0' && text[0] <= '0' + kHighestFileType) {
    type = text[0] - '0';
    return true;
  }
  return false;
}

bool isPlainFileName(const char* name, std::size_t length) {
  if (length == 0) return false;
  if ((length == 1 && name[0] == '.') || (length == 2 && name[0] == '.' && name[1] == '.')) {
    return false;
  }
  for (std::size_t i = 0; i < length; ++i) {
    if (name[i] == '/' || name[i] == '\0') return false;
  }
  return true;
}

void appendInt32(std::string& out, std::int32_t value) {
  unsigned char bytes[4];
  encodeInt32(value, bytes);
  out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

void appendFileCount(std::string& out, std::int32_t count) { appendInt32(out, count); }

void appendIndexEntry(std::string& out, int fileType, std::int32_t fileId, std::int32_t length,
                      std::int32_t offset, const std::string& name) {
  out.push_back(static_cast<char>(static_cast<unsigned char>(fileType)));
  appendInt32(out, fileId);
  appendInt32(out, length);
  appendInt32(out, offset);
  unsigned char nameLength[2];
  encodeInt16(static_cast<std::int16_t>(name.size()), nameLength);
  out.append(reinterpret_cast<const char*>(nameLength), sizeof nameLength);
  out.append(name);
}

void appendTrailer(std::string& out, std::int32_t indexOffset) {
  appendInt32(out, indexOffset);
  // The identification value's bit pattern, stored like every other 32-bit field.
  unsigned char bytes[4];
  bytes[0] = static_cast<unsigned char>(kIdentificationValue >> 24);
  bytes[1] = static_cast<unsigned char>(kIdentificationValue >> 16);
  bytes[2] = static_cast<unsigned char>(kIdentificationValue >> 8);
  bytes[3] = static_cast<unsigned char>(kIdentificationValue);
  out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

namespace {

std::uint32_t decodeUint32(const char* bytes) {
  const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes);
  return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) |
         std::uint32_t(b[3]);
}

}  // namespace

void appendChecksumList(std::string& out, const std::vector<EntryChecksum>& checksums) {
  std::string list;
  appendInt32(list, static_cast<std::int32_t>(checksums.size()));
  for (const EntryChecksum& checksum : checksums) {
    appendInt32(list, checksum.position);
    appendInt32(list, static_cast<std::int32_t>(checksum.crc));
  }
  appendInt32(list, static_cast<std::int32_t>(crc32c(0, list.data(), list.size())));
  out += list;
}

bool parseChecksumList(const char* bytes, std::size_t length,
                       std::vector<EntryChecksum>& checksums) {
  checksums.clear();
  if (length < kChecksumCountSize + kChecksumListCheckSize) return false;
  const std::size_t body = length - kChecksumListCheckSize;
  if (crc32c(0, bytes, body) != decodeUint32(bytes + body)) return false;
  const std::uint32_t count = decodeUint32(bytes);
  if ((body - kChecksumCountSize) % kChecksumRecordSize != 0 ||
      (body - kChecksumCountSize) / kChecksumRecordSize != count) {
    return false;
  }
  for (std::size_t at = kChecksumCountSize; at < body; at += kChecksumRecordSize) {
    EntryChecksum checksum;
    checksum.position = static_cast<std::int32_t>(decodeUint32(bytes + at));
    checksum.crc = decodeUint32(bytes + at + 4);
    checksums.push_back(checksum);
  }
  return true;
}

}  // namespace ArchiveFormat
