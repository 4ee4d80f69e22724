#include "archive/file_index.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "core/launcher_exception.h"
#include "core/text_helpers.h"

void loadTrailer(FILE* stream, long& indexOffset, long& identification) {
  // Fails also for a file shorter than the trailer.
  if (std::fseek(stream, -static_cast<long>(ArchiveFormat::kTrailerSize), SEEK_END) != 0) {
    throw LauncherException("Invalid launcher format.");
  }
  indexOffset = loadLongValue(stream, "Unable to read file index offset.");
  identification = loadLongValue(stream, "Unable to read launcher identification value.");
}

bool isArchiveIdentification(long identification) {
  return static_cast<std::uint32_t>(identification) == ArchiveFormat::kIdentificationValue;
}

void loadFileIndexEntries(FILE* stream, long indexOffset, FileIndexEntryPtrDeque& entries) {
  if (std::fseek(stream, indexOffset, SEEK_SET) != 0) {
    throw LauncherException("Invalid file index offset.");
  }
  long fileCount = loadLongValue(stream, "Unable to read the file count.");
  for (long i = 0; i < fileCount; ++i) {
    std::unique_ptr<FileIndexEntry> entry(new FileIndexEntry());
    entry->load(stream);
    entries.push_back(entry.release());
  }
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
      !ArchiveFormat::parseChecksumList(bytes.data(), bytes.size(), checksums)) {
    throw DamagedArchiveException(list->m_fileName);
  }
  for (const ArchiveFormat::EntryChecksum& checksum : checksums) {
    FileIndexEntry* entry = entries.at(checksum.position);
    if (!entry || entry == list) continue;
    entry->m_hasChecksum = true;
    entry->m_checksum = checksum.crc;
  }
}

SString describeFileIndexEntry(const FileIndexEntry& entry) {
  SString text("file type: ");
  text += convertToString(entry.m_fileType);
  text += "\n  file id: ";
  text += convertToString(entry.m_fileId);
  text += "\n  length: ";
  text += convertToString(entry.m_length);
  text += "\n  offset: ";
  text += convertToString(entry.m_offset);
  text += "\n  file name: ";
  text += entry.m_fileName;
  return text;
}
