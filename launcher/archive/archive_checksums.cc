#include "archive/archive_checksums.h"

#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "archive/archive_format.h"
#include "archive/crc32c.h"
#include "archive/file_index.h"
#include "archive/file_index_entry.h"
#include "core/launcher_exception.h"
#include "core/text_helpers.h"

const char* const kFileIndexDamageName = "the file index";
const char* const kLauncherProgramDamageName = "the launcher program";

namespace {

// The chunk of every read here: the 128 KiB that cat reads with, so that the copy out of the
// page cache costs what one read of the file costs, through one buffer (the peak memory stays
// that of an extraction; bench/checksum_bench measures both). Reads end on page boundaries,
// where that copy is fastest.
constexpr std::size_t kPageSize = 4096;
constexpr std::size_t kChunkSize = 128 * 1024;

std::string number(long long value) { return std::to_string(value); }

}  // namespace

bool regionCrc(FILE* stream, long long offset, long long length, std::uint32_t& crc) {
  crc = 0;
  if (offset < 0 || length < 0) return false;
  // Straight from the descriptor, one read per chunk, beside the stream's own position and
  // buffer: the index reader on the same stream reads byte by byte through a buffer.
  const int descriptor = fileno(stream);
  std::unique_ptr<char[]> buffer(new char[kChunkSize]);
  while (length > 0) {
    std::size_t wanted = kChunkSize - static_cast<std::size_t>(offset % kPageSize);
    if (length < static_cast<long long>(wanted)) wanted = static_cast<std::size_t>(length);
    const ssize_t got = pread(descriptor, buffer.get(), wanted, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    crc = crc32c(crc, buffer.get(), static_cast<std::size_t>(got));
    offset += got;
    length -= got;
  }
  return true;
}

bool loadChecksummedFileIndex(FILE* stream, long indexOffset, long long fileSize,
                              FileIndexEntryPtrDeque& entries, ArchiveDigests& digests,
                              std::string& fault) {
  digests = ArchiveDigests();
  const long long sealAt = fileSize - ArchiveFormat::kTrailerSize - ArchiveFormat::kSealSize;
  if (sealAt < 0) {
    fault = "the file is " + number(fileSize) +
            " bytes long, too short for the seal and the trailer of an archive with checksums";
    return false;
  }
  long listOffset = 0;
  long listLength = 0;
  try {
    if (std::fseek(stream, static_cast<long>(sealAt), SEEK_SET) != 0) {
      throw LauncherException("Invalid launcher format.");
    }
    listOffset = loadLongValue(stream, "Unable to read the checksum list offset.");
    listLength = loadLongValue(stream, "Unable to read the checksum list length.");
  } catch (const LauncherException& e) {
    fault = toStdString(e.message);
    return false;
  }
  const std::string listPlace =
      "the checksum list (" + number(listLength) + " bytes at " + number(listOffset) + ")";
  if (listOffset < 0 || listLength < static_cast<long>(ArchiveFormat::checksumListSize(0)) ||
      static_cast<long long>(listOffset) + listLength > sealAt) {
    fault = "the seal names " + listPlace + ", which does not lie before the seal at " +
            number(sealAt) + ": the seal is damaged";
    return false;
  }
  // The list's own check comes first, read in chunks: a damaged length must not decide how
  // much memory is taken.
  std::uint32_t crc = 0;
  const long body = listLength - static_cast<long>(ArchiveFormat::kChecksumListCheckSize);
  char check[ArchiveFormat::kChecksumListCheckSize];
  bool sound = regionCrc(stream, listOffset, body, crc) &&
               std::fseek(stream, listOffset + body, SEEK_SET) == 0 &&
               getBytes(stream, check, sizeof check) == sizeof check &&
               ArchiveFormat::decodeUint32(check) == crc;
  std::vector<char> bytes(static_cast<std::size_t>(listLength));
  ArchiveFormat::ChecksumList list;
  sound = sound && std::fseek(stream, listOffset, SEEK_SET) == 0 &&
          std::fread(bytes.data(), 1, bytes.size(), stream) == bytes.size() &&
          ArchiveFormat::parseChecksumList(bytes.data(), bytes.size(), list);
  if (!sound) {
    fault = listPlace + " does not match its own checksum: it is damaged";
    return false;
  }

  if (list.indexOffset != indexOffset) {
    fault = "the trailer's index offset " + number(indexOffset) +
            " is not the one the checksum list records, " + number(list.indexOffset) +
            ": the trailer is damaged";
    return false;
  }
  const long long indexEnd = static_cast<long long>(list.indexOffset) + list.indexLength;
  if (list.indexLength < static_cast<long>(ArchiveFormat::kFileCountSize) || indexEnd > sealAt) {
    fault = "the checksum list records a file index of " + number(list.indexLength) +
            " bytes at " + number(list.indexOffset) + ", which does not lie before the seal";
    return false;
  }
  if (!regionCrc(stream, list.indexOffset, list.indexLength, crc) || crc != list.indexCrc) {
    fault = "the file index does not match its checksum: it is damaged";
    return false;
  }
  if (!loadCheckedFileIndex(stream, indexOffset, sealAt, entries, fault)) return false;
  if (std::ftell(stream) != indexEnd) {
    fault = "the file index ends at " + number(std::ftell(stream)) +
            ", not where the checksum list says, at " + number(indexEnd);
    return false;
  }
  if (entries.count != list.entryCount) {
    fault = "the file index holds " + number(entries.count) + " entries, the checksum list " +
            number(list.entryCount);
    return false;
  }

  // The list's own entry: the one of type 8, where the seal says.
  FileIndexEntry* listEntry = nullptr;
  for (long i = 0; i < entries.count; ++i) {
    FileIndexEntry* entry = entries.at(i);
    if (entry->m_fileType != FILE_TYPE_CHECKSUMS) continue;
    if (listEntry || entry->m_offset != listOffset || entry->m_length != listLength) {
      fault = "entry " + number(i + 1) + " is a checksum list other than the one the seal names";
      return false;
    }
    listEntry = entry;
  }
  if (!listEntry) {
    fault = "the file index holds no entry for the checksum list";
    return false;
  }
  // One record for every other entry, in index order.
  std::size_t record = 0;
  for (long i = 0; i < entries.count; ++i) {
    if (entries.at(i) == listEntry) continue;
    if (record == list.entries.size() || list.entries[record].position != i) {
      fault = "the checksum list has no record for entry " + number(i + 1);
      return false;
    }
    entries.at(i)->m_hasChecksum = true;
    entries.at(i)->m_checksum = list.entries[record++].crc;
  }
  if (record != list.entries.size()) {
    fault = "the checksum list holds records for entries that the file index does not have";
    return false;
  }
  if (list.launcherLength < 0 || list.launcherLength > fileSize) {
    fault = "the checksum list records a launcher of " + number(list.launcherLength) +
            " bytes, more than the file holds";
    return false;
  }
  // The list is read again wherever it is extracted: it gets the checksum of what it is.
  listEntry->m_hasChecksum = true;
  listEntry->m_checksum = crc32c(0, bytes.data(), bytes.size());
  digests.present = true;
  digests.launcherLength = list.launcherLength;
  digests.launcherCrc = list.launcherCrc;
  return true;
}

bool holdsChecksumList(const FileIndexEntryPtrDeque& entries) {
  for (long i = 0; i < entries.count; ++i) {
    if (entries.at(i)->m_fileType == FILE_TYPE_CHECKSUMS) return true;
  }
  return false;
}

void loadChecksums(FILE* stream, FileIndexEntryPtrDeque& entries) {
  FileIndexEntry* list = nullptr;
  for (long i = 0; i < entries.count && !list; ++i) {
    if (entries.at(i)->m_fileType == FILE_TYPE_CHECKSUMS) list = entries.at(i);
  }
  if (!list) return;
  // A list names each entry at most once; anything longer than that is no list of ours.
  const long long longest = ArchiveFormat::kChecksumCountSize +
                            static_cast<long long>(entries.count) *
                                ArchiveFormat::kChecksumRecordSize +
                            ArchiveFormat::kChecksumListCheckSize;
  if (list->m_length < 0 || list->m_length > longest || list->m_offset < 0 ||
      std::fseek(stream, list->m_offset, SEEK_SET) != 0) {
    throw DamagedArchiveException(list->m_fileName);
  }
  std::vector<char> bytes(static_cast<std::size_t>(list->m_length));
  std::vector<ArchiveFormat::EntryChecksum> checksums;
  if (std::fread(bytes.data(), 1, bytes.size(), stream) != bytes.size() ||
      !ArchiveFormat::parseEntryChecksums(bytes.data(), bytes.size(), checksums)) {
    throw DamagedArchiveException(list->m_fileName);
  }
  for (const ArchiveFormat::EntryChecksum& checksum : checksums) {
    FileIndexEntry* entry = entries.at(checksum.position);
    if (!entry || entry == list) continue;
    entry->m_hasChecksum = true;
    entry->m_checksum = checksum.crc;
  }
}
