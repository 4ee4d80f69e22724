/*
 * Finds the file index through the trailer at the end of the executable and turns it into
 * FileIndexEntry objects. loadTrailer() yields the index offset, from which a FileIndexReader
 * reads the count and then one entry after another. loadFileIndexEntries() takes the entries as
 * they come, while loadCheckedFileIndex() runs the same walk and stops at the first fault. The
 * stream's position is the state they share: nothing seeks between entries, so a caller must not
 * move the stream during the walk.
 */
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

// The value was read as a signed 32-bit number; the cast restores its bit pattern where long is
// wider, so that -1 becomes 0xFFFFFFFF.
bool isArchiveIdentification(long identification) {
  const ArchiveFormat::Identification kind =
      ArchiveFormat::classifyIdentification(static_cast<std::uint32_t>(identification));
  return kind == ArchiveFormat::Identification::kPlain ||
         kind == ArchiveFormat::Identification::kChecksummed;
}

FileIndexReader::FileIndexReader(FILE* stream, long indexOffset) : m_stream(stream) {
  if (std::fseek(stream, indexOffset, SEEK_SET) != 0) {
    throw LauncherException("Invalid file index offset.");
  }
  m_fileCount = loadLongValue(stream, "Unable to read the file count.");
  // Both marks start just behind the count, where the first entry begins.
  m_entryStart = m_entryEnd = std::ftell(stream);
}

int FileIndexReader::peekFileType() {
  const int type = std::fgetc(m_stream);
  // One byte of push-back is enough, and it moves the position back too, so that ftell() gives the
  // start of the entry again.
  if (type != EOF) std::ungetc(type, m_stream);
  return type;
}

std::unique_ptr<FileIndexEntry> FileIndexReader::readEntry() {
  // Set before the load, so that entryStart() names the failing entry when load() throws.
  m_entryStart = std::ftell(m_stream);
  std::unique_ptr<FileIndexEntry> entry(new FileIndexEntry());
  entry->load(m_stream);
  m_entryEnd = std::ftell(m_stream);
  return entry;
}

long FileIndexReader::rawNameLength() const {
  return static_cast<long>(m_entryEnd - m_entryStart - ArchiveFormat::kEntryHeaderSize);
}

void loadFileIndexEntries(FILE* stream, long indexOffset, FileIndexEntryPtrDeque& entries) {
  FileIndexReader reader(stream, indexOffset);
  // The sequence takes over each entry. A negative count runs no round and leaves the sequence as
  // it was.
  for (long i = 0; i < reader.fileCount(); ++i) entries.push_back(reader.readEntry().release());
}

namespace {

std::string quoted(const SString& name) { return "\"" + toStdString(name) + "\""; }

// What is wrong with the name of an entry, or empty.
std::string nameFault(const SString& name, long rawLength) {
  // A name stored as "a", a zero byte and "b" has a raw length of 3 but a loaded length of 1.
  if (static_cast<long>(name.length()) != rawLength) return "the file name holds a zero byte";
  if (name.length() == 0) return "the file name is empty";
  if (name.find('\n', 0) != SString::npos)
    return "the file name " + quoted(name) + " holds a line feed";
  if (!ArchiveFormat::isPlainFileName(name.data(), name.length())) {
    return "the file name " + quoted(name) + " is not a plain file name";
  }
  return std::string();
}

// What is wrong with an entry read from the index, or empty.
std::string entryFault(const FileIndexEntry& entry, const FileIndexReader& reader,
                       long long dataEnd) {
  // Checked first, because the fields of such an entry may have been read from the trailer's bytes
  // and say nothing about the archive.
  if (reader.entryEnd() > dataEnd) return " runs into the trailer: the file index is cut short";
  const std::string nameProblem = nameFault(entry.m_fileName, reader.rawNameLength());
  if (!nameProblem.empty()) return ": " + nameProblem;
  if (entry.m_offset < 0) return ": the offset " + std::to_string(entry.m_offset) + " is negative";
  if (entry.m_length < 0) return ": the length " + std::to_string(entry.m_length) + " is negative";
  // Added as long long, since the sum of two large values could overflow a 32-bit long. An end
  // equal to dataEnd is allowed.
  const long long end = static_cast<long long>(entry.m_offset) + entry.m_length;
  if (end > dataEnd) {
    return ": its bytes " + std::to_string(entry.m_offset) + " to " + std::to_string(end) +
           " run past the trailer at " + std::to_string(dataEnd);
  }
  return std::string();
}

}  // namespace

bool loadCheckedFileIndex(FILE* stream, long indexOffset, long long dataEnd,
                          FileIndexEntryPtrDeque& entries, std::string& fault) {
  if (indexOffset < 0 ||
      indexOffset + static_cast<long long>(ArchiveFormat::kFileCountSize) > dataEnd) {
    fault = "the index offset " + std::to_string(indexOffset) +
            " does not leave room for the file index before the trailer at " +
            std::to_string(dataEnd);
    return false;
  }
  long position = 0;  // of the entry being read, counted from 1
  // Declared outside the try block, so that the handler can still ask where the failing entry
  // starts.
  std::unique_ptr<FileIndexReader> reader;
  try {
    reader.reset(new FileIndexReader(stream, indexOffset));
    const long count = reader->fileCount();
    if (count < 0) {
      fault = "the file count " + std::to_string(count) + " is negative";
      return false;
    }
    // A count that is far too high needs no check of its own: the walk stops at the latest with an
    // entry that reaches into the trailer.
    for (position = 1; position <= count; ++position) {
      // Looked at beforehand so that the fault can name the type, which load() does not report. At
      // the end of the file readEntry() raises the failure.
      const int type = reader->peekFileType();
      if (type != EOF && !ArchiveFormat::isValidFileType(type)) {
        fault = "entry " + std::to_string(position) + " (index byte " +
                std::to_string(std::ftell(stream)) + "): the file type " + std::to_string(type) +
                " is not one of 0 to " + std::to_string(ArchiveFormat::kHighestFileType);
        return false;
      }
      std::unique_ptr<FileIndexEntry> entry = reader->readEntry();
      const std::string problem = entryFault(*entry, *reader, dataEnd);
      if (!problem.empty()) {
        fault = "entry " + std::to_string(position) + " (" + quoted(entry->m_fileName) + ")" +
                problem;
        return false;
      }
      // Handed over only after the checks; a faulty entry is deleted with its unique_ptr.
      entries.push_back(entry.release());
    }
  } catch (const LauncherException& e) {
    // A position above 0 means that the reader exists; at 0 the failure came from its constructor.
    fault = position > 0 ? "entry " + std::to_string(position) + " (index byte " +
                               std::to_string(reader->entryStart()) + "): " + toStdString(e.message)
                         : toStdString(e.message);
    return false;
  }
  return true;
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
