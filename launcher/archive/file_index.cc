#include "archive/file_index.h"

#include <cstdint>
#include <memory>

#include "core/launcher_exception.h"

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

// Numbers are formatted here rather than with the text helpers, which reach into the
// platform layer: the index reader then needs nothing beyond core, and launcher-pack links
// only what it uses.
SString describeFileIndexEntry(const FileIndexEntry& entry) {
  char numbers[160];
  std::snprintf(numbers, sizeof numbers,
                "file type: %d\n  file id: %ld\n  length: %ld\n  offset: %ld\n  file name: ",
                entry.m_fileType, entry.m_fileId, entry.m_length, entry.m_offset);
  SString text(numbers);
  text += entry.m_fileName;
  return text;
}
