/*
 * Reads one index entry field by field, and builds the messages for damaged installers.
 * FileIndexEntry::load() takes type, id, length, offset and name in the order they are stored, so
 * the stream must stand at the start of an entry and is left behind its name. A field that is cut
 * off raises the error text its reader was given.
 */
#include "archive/file_index_entry.h"

#include <memory>

#include "core/launcher_exception.h"
#include "platform/platform_impl.h"
#include "tagfile/tag_file.h"

FileIndexEntry::FileIndexEntry()
    : m_fileType(-1),
      m_tagFile(nullptr),
      m_fileId(-1),
      m_length(0),
      m_offset(0),
      m_hasChecksum(false),
      m_checksum(0) {}

FileIndexEntry::~FileIndexEntry() { delete m_tagFile; }

void FileIndexEntry::load(FILE* stream) {
  unsigned char type = 0;
  if (getBytes(stream, reinterpret_cast<char*>(&type), ArchiveFormat::kFileTypeSize) !=
          ArchiveFormat::kFileTypeSize ||
      !ArchiveFormat::isValidFileType(type)) {
    throw LauncherException("Invalid file type in file index.");
  }
  // Fields are stored as they are read, so an entry whose load() throws is partly filled and
  // should be dropped.
  m_fileType = type;
  m_fileId = loadLongValue(stream, "Unable to load file id.");
  m_length = loadLongValue(stream, "Unable to load file length.");
  m_offset = loadLongValue(stream, "Unable to load offset to file bytes.");
  short nameLength = loadShortValue(stream, "Unable to load the string value.");
  // A length with the top bit set is no name length at all; reading it would overrun the
  // name buffer.
  if (nameLength < 0) throw LauncherException("Invalid file name length in file index.");

  // A short read of the name is not detected: the name is what arrived.
  std::unique_ptr<char[]> name(new char[static_cast<unsigned>(nameLength) + 1]());
  getBytes(stream, name.get(), static_cast<unsigned>(nameLength));
  // The extra zeroed byte ends the name; the assignment stops at the first zero byte, even one
  // inside the stored name.
  m_fileName = name.get();
}

namespace {

const char kDamaged[] = "The installer is damaged: ";
const char kDownloadAgain[] = " Download it again.";

SString joinedNames(const std::vector<SString>& names) {
  SString text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Three names become "A, B and C", two become "A and B".
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

}  // namespace

DamagedArchiveException::DamagedArchiveException(const SString& name)
    : LauncherException(catalogMessage(CATALOG_INSTALLER_DAMAGED, name)) {}

DamagedArchiveException::DamagedArchiveException(const std::vector<SString>& names)
    : LauncherException(names.size() == 1
                            ? catalogMessage(CATALOG_INSTALLER_DAMAGED, names[0])
                            : catalogMessage(CATALOG_INSTALLER_DAMAGED_PARTS, joinedNames(names))) {}

DamagedArchiveException DamagedArchiveException::describing(const SString& what) {
  // The empty Text argument selects the private constructor, which takes a finished message
  // instead of a name.
  return DamagedArchiveException(Text(), SString(kDamaged) + what + "." + kDownloadAgain);
}

DamagedArchiveException::~DamagedArchiveException() {}

unsigned getBytes(FILE* stream, char* buffer, unsigned n) {
  unsigned stored = 0;
  while (stored < n) {
    int c = std::fgetc(stream);
    if (c == EOF) break;
    buffer[stored++] = static_cast<char>(c);
  }
  // Fewer than n means that the stream ended or failed; the callers compare the two.
  return stored;
}

long loadLongValue(FILE* stream, const char* errorText) {
  char bytes[4];
  if (getBytes(stream, bytes, sizeof bytes) != sizeof bytes) throw LauncherException(errorText);
  return ArchiveFormat::decodeInt32(bytes);
}

short loadShortValue(FILE* stream, const char* errorText) {
  char bytes[2];
  if (getBytes(stream, bytes, sizeof bytes) != sizeof bytes) throw LauncherException(errorText);
  return ArchiveFormat::decodeInt16(bytes);
}
