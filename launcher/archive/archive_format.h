// The layout of the launcher archive: the one description of its fields, shared by the
// launcher's reader and by the launcher-pack tool that writes and checks archives.
//
// An archive is a launcher executable followed by its payload. Without checksums:
//
//   launcher bytes | embedded files ... | file index | trailer
//
// and with checksums (what launcher-pack writes unless told otherwise):
//
//   launcher bytes | embedded files ... | checksum list | file index | seal | trailer
//
//   trailer (the last 8 bytes)  index offset (int32) | identification value: CA 82 CA 82
//                               without checksums, 35 7D 35 7D (every bit inverted) with them
//   seal (the 8 bytes before    checksum list offset (int32) | checksum list length (int32)
//     the trailer)
//   file index                  file count (int32) | file count entries, no padding
//   index entry                 file type (1 byte, 0..8) | file id (int32) | length (int32)
//                               | offset (int32) | name length (16-bit, 0..32767) | name bytes
//   checksum list (type 8)      launcher length (int32) | launcher CRC (uint32)
//                               | index offset (int32) | index length (int32) | index CRC (uint32)
//                               | entry count (int32)
//                               | record count (int32) | record count records of
//                               { index position (int32) | CRC-32C (uint32) }
//                               | CRC-32C of the list's bytes before it (uint32)
//
// The checksum list is an embedded file of the index like any other, and is also found
// through the seal, so that no single byte of the index decides whether there is one. It
// holds the CRC-32C (Castagnoli) of the launcher's own bytes (the first launcher-length bytes
// of the file), of the whole file index (its file count included), and of the bytes of every
// other entry, one record per entry in index order. The trailer's index offset, the index's
// length and its file count are recorded too, and the list's own entry in the index must
// name the place the seal names. So every byte behind the launcher that decides what runs is
// covered: a file, the index, the list, the seal, the trailer's offset. The identification
// value itself is covered by its distance: a value that differs from 35 7D 35 7D in one byte
// only is a damaged trailer, not an archive without checksums. The checksums catch damage (a
// bad download, a bad disk), not tampering.
//
// An older form of the list, in an archive with the identification CA 82 CA 82, holds only
// the records and the list's CRC (record count | records | CRC); it is still read. An archive
// without any list is read as it always was.
//
// Every integer is big-endian whatever the processor; offsets count from the first byte of
// the file. The embedded files and the index may lie anywhere before the seal (or, without
// checksums, the trailer).
//
// Plain functions and constants only: no launcher type, so that the tool can use them too.
// The byte order is written here once for both directions: the encoders and decoders below
// serve every writer and reader of the layout, the launcher's index reader (loadLongValue,
// loadShortValue) and the checksum lists included.
#ifndef LAUNCHER_ARCHIVE_ARCHIVE_FORMAT_H
#define LAUNCHER_ARCHIVE_ARCHIVE_FORMAT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The kinds of embedded file; the numbers are what the archive stores.
enum FileType {
  FILE_TYPE_INSTRUCTIONS = 0,
  FILE_TYPE_JVM_FILE = 1,
  FILE_TYPE_LAUNCH_SCRIPT = 2,
  FILE_TYPE_CLASSPATH_JAR = 3,
  FILE_TYPE_JVM_INSTALLER = 4,
  FILE_TYPE_VERIFY_JAR = 5,
  FILE_TYPE_APPLICATION_ARCHIVE = 6,
  FILE_TYPE_EMBEDDED_LAUNCHER = 7,
  FILE_TYPE_CHECKSUMS = 8
};

namespace ArchiveFormat {

// Trailer.
constexpr unsigned kIndexOffsetSize = 4;
constexpr unsigned kIdentificationSize = 4;
constexpr unsigned kTrailerSize = kIndexOffsetSize + kIdentificationSize;
constexpr std::uint32_t kIdentificationValue = 0xCA82CA82u;
// The identification of an archive with a checksum list and a seal.
constexpr std::uint32_t kChecksummedIdentificationValue = ~kIdentificationValue;
constexpr unsigned kSealSize = 8;

// What the trailer's identification value says about the file.
enum class Identification {
  kNoArchive,   // the file carries no archive
  kPlain,       // an archive without a seal (with no checksum list, or one of the older form)
  kChecksummed, // an archive with a seal and a checksum list
  kDamaged      // one byte off kChecksummedIdentificationValue: a damaged trailer
};
Identification classifyIdentification(std::uint32_t value);

// File index.
constexpr unsigned kFileCountSize = 4;

// Index entry, fields in stored order; the name's bytes follow the name length.
constexpr unsigned kFileTypeSize = 1;
constexpr unsigned kFileIdSize = 4;
constexpr unsigned kLengthSize = 4;
constexpr unsigned kOffsetSize = 4;
constexpr unsigned kNameLengthSize = 2;
constexpr unsigned kEntryHeaderSize =
    kFileTypeSize + kFileIdSize + kLengthSize + kOffsetSize + kNameLengthSize;
constexpr long kMaxNameLength = 32767;

constexpr int kLowestFileType = FILE_TYPE_INSTRUCTIONS;
constexpr int kHighestFileType = FILE_TYPE_CHECKSUMS;

// A number in the archive's byte order, most significant byte first: stored, and read back.
void encodeInt32(std::int32_t value, unsigned char* bytes);
std::int32_t decodeInt32(const char* bytes);
void encodeInt16(std::int16_t value, unsigned char* bytes);
std::int16_t decodeInt16(const char* bytes);
// The same for the fields that hold a bit pattern (a CRC, the identification value).
void encodeUint32(std::uint32_t value, unsigned char* bytes);
std::uint32_t decodeUint32(const char* bytes);

bool isValidFileType(long type);
// Types 0 to 2 are tag files, parsed straight from the executable.
bool isTagFileType(long type);
// Types whose extracted file is a program and gets execute permission.
bool isExecutableFileType(long type);

// The name an installer author uses for a file type ("instructions", "jvm", ...), or null
// for a number that is no file type.
const char* fileTypeName(long type);
// Reads a file type given by its name or by its number; false for anything else.
bool parseFileType(const std::string& text, int& type);

// True when the name can stand for a file inside a directory and nowhere else: not empty,
// not "." or "..", and without a path separator or a zero byte.
bool isPlainFileName(const char* name, std::size_t length);

// One entry of the file index. Writers set the fields by name, so that a new field changes
// this struct, appendIndexEntry and the entry reader (FileIndexEntry::load), not every writer.
struct IndexEntry {
  int fileType = FILE_TYPE_INSTRUCTIONS;
  std::int32_t fileId = 0;
  std::int32_t length = 0;  // of the embedded file's bytes
  std::int32_t offset = 0;  // of its first byte, from the start of the file
  std::string name;         // at most kMaxNameLength bytes
};

// Writers of the stored form, appending to a byte string.
void appendInt32(std::string& out, std::int32_t value);
void appendFileCount(std::string& out, std::int32_t count);
void appendIndexEntry(std::string& out, const IndexEntry& entry);
void appendTrailer(std::string& out, std::int32_t indexOffset);

// Checksum list.
constexpr unsigned kChecksumCountSize = 4;
constexpr unsigned kChecksumRecordSize = 8;
constexpr unsigned kChecksumListCheckSize = 4;
// The fields in front of the records: launcher length and CRC, index offset, length and CRC,
// entry count.
constexpr unsigned kChecksumListHeaderSize = 24;
// The name and the file id launcher-pack stores the list under; scripts never refer to it.
constexpr const char* kChecksumListName = "checksums";
constexpr std::int32_t kChecksumListFileId = -1;

struct EntryChecksum {
  std::int32_t position;  // of the entry in the index, from 0
  std::uint32_t crc;      // CRC-32C of the entry's bytes
};

struct ChecksumList {
  std::int32_t launcherLength = 0;  // the launcher's own bytes are the file's first ones
  std::uint32_t launcherCrc = 0;
  std::int32_t indexOffset = 0;
  std::int32_t indexLength = 0;  // from the file count to the end of the last entry
  std::uint32_t indexCrc = 0;
  std::int32_t entryCount = 0;  // the index's file count, the list's own entry included
  std::vector<EntryChecksum> entries;
};

// The stored size of a list with that many records.
std::size_t checksumListSize(std::size_t records);
// The index entry of a list of that size at that offset, under launcher-pack's name and id.
IndexEntry checksumListEntry(std::int32_t offset, std::int32_t length);
void appendChecksumList(std::string& out, const ChecksumList& list);
// Reads a checksum list; false when its size does not fit its record count or its own check
// fails, that is when the list is damaged.
bool parseChecksumList(const char* bytes, std::size_t length, ChecksumList& list);

// The older form, records only.
void appendEntryChecksums(std::string& out, const std::vector<EntryChecksum>& checksums);
bool parseEntryChecksums(const char* bytes, std::size_t length,
                         std::vector<EntryChecksum>& checksums);

// The seal and the trailer of an archive with checksums.
void appendSeal(std::string& out, std::int32_t listOffset, std::int32_t listLength);
void appendChecksummedTrailer(std::string& out, std::int32_t indexOffset);

}  // namespace ArchiveFormat

#endif  // LAUNCHER_ARCHIVE_ARCHIVE_FORMAT_H
