// The layout of the launcher archive: the one description of its fields, shared by the
// launcher's reader and by the launcher-pack tool that writes and checks archives.
//
// An archive is a launcher executable followed by its payload:
//
//   launcher bytes | embedded files ... | file index | trailer
//
//   trailer (the last 8 bytes)  index offset (int32) | identification value CA 82 CA 82
//   file index                  file count (int32) | file count entries, no padding
//   index entry                 file type (1 byte, 0..8) | file id (int32) | length (int32)
//                               | offset (int32) | name length (16-bit, 0..32767) | name bytes
//   checksum list (type 8)      entry count (int32) | entry count records of
//                               { index position (int32) | CRC-32C (uint32) }
//                               | CRC-32C of the list's bytes before it (uint32)
//
// The checksum list is an embedded file like any other, with the CRC-32C (Castagnoli) of
// the bytes of other entries, each named by its position in the index. It catches damage
// (a bad download, a bad disk), not tampering; its last field guards the list itself. An
// archive without one is read as it always was.
//
// Every integer is big-endian whatever the processor; offsets count from the first byte of
// the file. The embedded files and the index may lie anywhere before the trailer.
//
// Plain functions and constants only: no launcher type, so that the tool can use them too.
// Reading a stored number back is the platform layer's (PlatformImpl::convertToLong and
// convertToShort), which the launcher's index reader calls; this file holds the writing side.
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

// Stores a number in the archive's byte order, most significant byte first.
void encodeInt32(std::int32_t value, unsigned char* bytes);
void encodeInt16(std::int16_t value, unsigned char* bytes);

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

// Writers of the stored form, appending to a byte string.
void appendInt32(std::string& out, std::int32_t value);
void appendFileCount(std::string& out, std::int32_t count);
// The name must be at most kMaxNameLength bytes long.
void appendIndexEntry(std::string& out, int fileType, std::int32_t fileId, std::int32_t length,
                      std::int32_t offset, const std::string& name);
void appendTrailer(std::string& out, std::int32_t indexOffset);

// Checksum list.
constexpr unsigned kChecksumCountSize = 4;
constexpr unsigned kChecksumRecordSize = 8;
constexpr unsigned kChecksumListCheckSize = 4;
// The name launcher-pack stores the list under.
constexpr const char* kChecksumListName = "checksums";

struct EntryChecksum {
  std::int32_t position;  // of the entry in the index, from 0
  std::uint32_t crc;      // CRC-32C of the entry's bytes
};

void appendChecksumList(std::string& out, const std::vector<EntryChecksum>& checksums);
// Reads a checksum list; false when its size does not fit its count or its own check fails,
// that is when the list is damaged.
bool parseChecksumList(const char* bytes, std::size_t length,
                       std::vector<EntryChecksum>& checksums);

}  // namespace ArchiveFormat

#endif  // LAUNCHER_ARCHIVE_ARCHIVE_FORMAT_H
