#include "archive/file_index.h"

#include <cstdint>
#include <memory>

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
