/*
 * Turns the fields of a launcher archive into big-endian bytes and back, and decides from those
 * bytes what kind of archive a file holds. The append functions build an archive piece by piece at
 * the end of a string, and all their integers pass through the encoders at the top; the parsers
 * use the matching decoders. Both forms of checksum list share the code for their records and for
 * the closing CRC, which is tested before any field is believed. Nothing here reads files or keeps
 * state, so the caller sees to the order of the pieces and to offsets that fit it.
 */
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

// parseFileType and fileTypeName index the table by type number, so a type added without a name
// would make them read past its end. Only the number of names is checked, not their order.
static_assert(sizeof(kFileTypeNames) / sizeof(kFileTypeNames[0]) == kHighestFileType + 1,
              "one name per file type");

}  // namespace

void encodeUint32(std::uint32_t value, unsigned char* bytes) {
  bytes[0] = static_cast<unsigned char>(value >> 24);
  bytes[1] = static_cast<unsigned char>(value >> 16);
  bytes[2] = static_cast<unsigned char>(value >> 8);
  bytes[3] = static_cast<unsigned char>(value);
}

std::uint32_t decodeUint32(const char* bytes) {
  // Where char is signed, a byte such as 0x82 would widen to 0xFFFFFF82 and its set bits would
  // overwrite the higher bytes in the OR. Each byte also becomes 32 bits wide before its shift, so
  // that the top one does not overflow an int.
  const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes);
  return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) |
         std::uint32_t(b[3]);
}

void encodeInt32(std::int32_t value, unsigned char* bytes) {
  // The conversion is modulo 2^32, so the list's file id -1 is stored as FF FF FF FF and
  // decodeInt32 gives -1 again.
  encodeUint32(std::uint32_t(value), bytes);
}

std::int32_t decodeInt32(const char* bytes) {
  return static_cast<std::int32_t>(decodeUint32(bytes));
}

void encodeInt16(std::int16_t value, unsigned char* bytes) {
  unsigned bits = std::uint16_t(value);
  bytes[0] = static_cast<unsigned char>(bits >> 8);
  bytes[1] = static_cast<unsigned char>(bits);
}

std::int16_t decodeInt16(const char* bytes) {
  const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes);
  // The stored bytes 80 00 come back as -32768, so a name length beyond 32767 appears to a reader
  // as a negative number.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((b[0] << 8) | b[1]));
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

// Names must match exactly, case included. "jvm" and "1" both give 1, while "01" and "9" are
// refused, and type keeps its old value then.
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

// The name is taken by its length and needs no closing zero. A zero byte inside it is refused
// because C file functions would end the name there. Names such as "..." or ones with a backslash
// pass.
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

namespace {

void appendUint32(std::string& out, std::uint32_t value) {
  unsigned char bytes[4];
  encodeUint32(value, bytes);
  // The size is passed because most fields contain zero bytes, and an append without it would stop
  // at the first.
  out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

void appendInt16(std::string& out, std::int16_t value) {
  unsigned char bytes[2];
  encodeInt16(value, bytes);
  out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

}  // namespace

void appendInt32(std::string& out, std::int32_t value) { appendUint32(out, std::uint32_t(value)); }

void appendFileCount(std::string& out, std::int32_t count) { appendInt32(out, count); }

// The fields must keep the stored order, since an entry carries no markers. The header takes 15
// bytes, so the entry of "lib.jar" takes 22. The name may have at most 32767 bytes, the most its
// signed 16-bit length can hold.
void appendIndexEntry(std::string& out, const IndexEntry& entry) {
  out.push_back(static_cast<char>(static_cast<unsigned char>(entry.fileType)));
  appendInt32(out, entry.fileId);
  appendInt32(out, entry.length);
  appendInt32(out, entry.offset);
  appendInt16(out, static_cast<std::int16_t>(entry.name.size()));
  out.append(entry.name);
}

namespace {

// The records and the count in front of them, from a list whose own check has passed.
bool parseRecords(const char* bytes, std::size_t length, std::vector<EntryChecksum>& checksums) {
  // Ensures that there are four bytes to decode, and that the unsigned subtractions below cannot
  // wrap.
  if (length < kChecksumCountSize) return false;
  const std::uint32_t count = decodeUint32(bytes);
  // The count must account for every byte: 20 bytes are 4 for the count and two records of 8, so
  // it must be 2. Dividing the length, instead of multiplying a count read from the file, leaves
  // nothing to overflow.
  if ((length - kChecksumCountSize) % kChecksumRecordSize != 0 ||
      (length - kChecksumCountSize) / kChecksumRecordSize != count) {
    return false;
  }
  for (std::size_t at = kChecksumCountSize; at < length; at += kChecksumRecordSize) {
    EntryChecksum checksum;
    checksum.position = decodeInt32(bytes + at);
    checksum.crc = decodeUint32(bytes + at + 4);
    checksums.push_back(checksum);
  }
  return true;
}

void appendRecords(std::string& out, const std::vector<EntryChecksum>& checksums) {
  appendInt32(out, static_cast<std::int32_t>(checksums.size()));
  for (const EntryChecksum& checksum : checksums) {
    appendInt32(out, checksum.position);
    appendUint32(out, checksum.crc);
  }
}

// The list's last field: the CRC of everything before it.
void appendListCheck(std::string& list) { appendUint32(list, crc32c(0, list.data(), list.size())); }

// The length of the list without its check, or 0 when the check fails.
std::size_t checkedBody(const char* bytes, std::size_t length) {
  // A shorter list would make the subtraction wrap to a huge length. The result 0 needs no
  // separate test by the callers, because each demands a body longer than that.
  if (length < kChecksumListCheckSize) return 0;
  const std::size_t body = length - kChecksumListCheckSize;
  return crc32c(0, bytes, body) == decodeUint32(bytes + body) ? body : 0;
}

// Identical bytes of the two values; 4 when they are equal.
int equalBytes(std::uint32_t a, std::uint32_t b) {
  int equal = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    equal += ((a >> shift) & 0xFF) == ((b >> shift) & 0xFF);
  }
  return equal;
}

}  // namespace

void appendTrailer(std::string& out, std::int32_t indexOffset) {
  appendInt32(out, indexOffset);
  // The identification value's bit pattern, stored like every other 32-bit field.
  appendUint32(out, kIdentificationValue);
}

void appendChecksummedTrailer(std::string& out, std::int32_t indexOffset) {
  appendInt32(out, indexOffset);
  appendUint32(out, kChecksummedIdentificationValue);
}

void appendSeal(std::string& out, std::int32_t listOffset, std::int32_t listLength) {
  appendInt32(out, listOffset);
  appendInt32(out, listLength);
}

Identification classifyIdentification(std::uint32_t value) {
  if (value == kIdentificationValue) return Identification::kPlain;
  // One byte off, as in 35 7D 35 7C, leaves three equal and means a damaged trailer. CA 82 CA 83
  // has none in common with the value compared here, so it counts as no archive, as does a value
  // with two bytes wrong.
  const int equal = equalBytes(value, kChecksummedIdentificationValue);
  if (equal == 4) return Identification::kChecksummed;
  // Every byte of the two values differs, so damage to one byte of either value never turns
  // it into the other.
  if (equal == 3) return Identification::kDamaged;
  return Identification::kNoArchive;
}

// 32 bytes and 8 for each record, so 48 for two. The size depends on the record count alone, which
// lets a writer build the index, with the list's entry in it, before the list that must hold the
// index's CRC.
std::size_t checksumListSize(std::size_t records) {
  return kChecksumListHeaderSize + kChecksumCountSize + records * kChecksumRecordSize +
         kChecksumListCheckSize;
}

// Offset and length must be the ones given to appendSeal, since a reader looks for the list's
// entry at the seal's place.
IndexEntry checksumListEntry(std::int32_t offset, std::int32_t length) {
  IndexEntry entry;
  entry.fileType = FILE_TYPE_CHECKSUMS;
  entry.fileId = kChecksumListFileId;
  entry.length = length;
  entry.offset = offset;
  entry.name = kChecksumListName;
  return entry;
}

void appendChecksumList(std::string& out, const ChecksumList& list) {
  // Built apart from out, because appendListCheck takes the CRC of the whole string it is given
  // and out may already hold the bytes of the archive before the list.
  std::string bytes;
  appendInt32(bytes, list.launcherLength);
  appendUint32(bytes, list.launcherCrc);
  appendInt32(bytes, list.indexOffset);
  appendInt32(bytes, list.indexLength);
  appendUint32(bytes, list.indexCrc);
  appendInt32(bytes, list.entryCount);
  appendRecords(bytes, list.entries);
  appendListCheck(bytes);
  out += bytes;
}

// Judges the list by itself; whether its offsets, lengths and entry count fit the archive is for
// the caller to compare. After a false result the header fields may already be filled, so list is
// to be used only after true.
bool parseChecksumList(const char* bytes, std::size_t length, ChecksumList& list) {
  list = ChecksumList();
  const std::size_t body = checkedBody(bytes, length);
  // Refuses a failed check, which gives 0, together with a list too short for the 24 header bytes
  // decoded next.
  if (body < kChecksumListHeaderSize) return false;
  list.launcherLength = decodeInt32(bytes);
  list.launcherCrc = decodeUint32(bytes + 4);
  list.indexOffset = decodeInt32(bytes + 8);
  list.indexLength = decodeInt32(bytes + 12);
  list.indexCrc = decodeUint32(bytes + 16);
  list.entryCount = decodeInt32(bytes + 20);
  return parseRecords(bytes + kChecksumListHeaderSize, body - kChecksumListHeaderSize,
                      list.entries);
}

void appendEntryChecksums(std::string& out, const std::vector<EntryChecksum>& checksums) {
  std::string list;
  appendRecords(list, checksums);
  appendListCheck(list);
  out += list;
}

bool parseEntryChecksums(const char* bytes, std::size_t length,
                         std::vector<EntryChecksum>& checksums) {
  checksums.clear();
  const std::size_t body = checkedBody(bytes, length);
  // A list with a count of 0 has a body of 4 bytes and is accepted as empty, while a failed check
  // gives 0 and is refused.
  return body >= kChecksumCountSize && parseRecords(bytes, body, checksums);
}

}  // namespace ArchiveFormat
