#include "archive/launcher_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "archive/archive_check.h"
#include "archive/archive_checksums.h"
#include "archive/file_index.h"
#include "archive/input_file_tags.h"
#include "core/launcher_exception.h"
#include "driver/launcher.h"
#include "platform/platform_impl.h"
#include "tagfile/tag_file.h"

namespace {

long long fileSize(FILE* stream) {
  if (std::fseek(stream, 0, SEEK_END) != 0) return -1;
  return std::ftell(stream);
}

// The index, the checksum list, the seal or the trailer does not agree with the rest: the
// user learns that the installer is damaged, the log what was found.
[[noreturn]] void refuseDamagedIndex(const std::string& fault) {
  Launcher::logMessage(SString("The file index is damaged: ") + fault.c_str(), LOG_ERROR);
  throw DamagedArchiveException(kFileIndexDamageName);
}

}  // namespace

LauncherArchive::LauncherArchive() : m_contentChecked(false) {}

LauncherArchive::~LauncherArchive() {}

void LauncherArchive::loadTrailerAndIndex(FILE* stream) {
  long indexOffset = 0;
  long identification = 0;
  loadTrailer(stream, indexOffset, identification);
  switch (ArchiveFormat::classifyIdentification(static_cast<std::uint32_t>(identification))) {
    case ArchiveFormat::Identification::kNoArchive:
      // The executable carries no archive: nothing to read.
      break;
    case ArchiveFormat::Identification::kDamaged:
      refuseDamagedIndex("the trailer's identification value is damaged");
    case ArchiveFormat::Identification::kChecksummed: {
      std::string fault;
      if (!loadChecksummedFileIndex(stream, indexOffset, fileSize(stream), m_fileIndex,
                                    m_digests, fault)) {
        refuseDamagedIndex(fault);
      }
      break;
    }
    case ArchiveFormat::Identification::kPlain:
      loadFileIndex(stream, indexOffset);
      // A list of the older form names entries only; where there is one, the index is
      // read with the same checks as launcher-pack check.
      if (holdsChecksumList(m_fileIndex)) {
        FileIndexEntryPtrDeque checked;
        std::string fault;
        if (!loadCheckedFileIndex(stream, indexOffset,
                                  fileSize(stream) - ArchiveFormat::kTrailerSize, checked,
                                  fault)) {
          refuseDamagedIndex(fault);
        }
        loadChecksums(stream, m_fileIndex);
      }
      break;
  }
  for (long i = 0; i < m_fileIndex.count; ++i) {
    Launcher::logMessage(describeFileIndexEntry(*m_fileIndex.at(i)), LOG_INFO);
  }
}

void LauncherArchive::checkContent(FILE* stream) {
  const std::vector<long> damage = findDamage(stream, m_fileIndex, m_digests);
  if (!damage.empty()) throw DamagedArchiveException(damageNames(m_fileIndex, damage));
  m_contentChecked = true;
}

void LauncherArchive::loadFileIndex(FILE* stream, long indexOffset) {
  loadFileIndexEntries(stream, indexOffset, m_fileIndex);
}

const FileIndexEntry* LauncherArchive::getFirstFileOfType(int fileType) const {
  for (long i = 0; i < m_fileIndex.count; ++i) {
    const FileIndexEntry* entry = m_fileIndex.at(i);
    if (entry && entry->m_fileType == fileType) return entry;
  }
  return nullptr;
}

bool LauncherArchive::isLoadedJVMDescription(const FileIndexEntry* entry) {
  return entry && entry->m_fileType == FILE_TYPE_JVM_FILE && entry->m_tagFile &&
         entry->m_tagFile->isLoaded();
}

const FileIndexEntry* LauncherArchive::getFileAt(long index) const {
  return m_fileIndex.at(index);
}

const FileIndexEntry* LauncherArchive::getFile(long fileId) const {
  for (long i = 0; i < m_fileIndex.count; ++i) {
    const FileIndexEntry* entry = m_fileIndex.at(i);
    if (entry->m_fileId == fileId) return entry;
  }
  return nullptr;
}

void LauncherArchive::extractAll() const {
  static const char kInputFileName[] = "input.tag";
  // Every name is looked at before anything is written: an extraction that stopped at the
  // first file in the way would leave half a set. (A dangling link counts as in the way.)
  StringDeque targets;
  for (long i = 0; i < m_fileIndex.count; ++i) targets.push_back(m_fileIndex.at(i)->m_fileName);
  targets.push_back(SString(kInputFileName));
  for (long i = 0; i < targets.count; ++i) {
    struct stat status;
    if (lstat(targets.at(i).c_str(), &status) == 0) {
      throw LauncherException(catalogMessage(CATALOG_EXTRACT_WOULD_OVERWRITE, targets.at(i)));
    }
  }

  TagFile inputFile;
  inputFile.setTagValue(input_file_tags::kAction, "RUN_INSTRUCTIONS");
  for (long i = 0; i < m_fileIndex.count; ++i) {
    const FileIndexEntry* entry = m_fileIndex.at(i);
    switch (entry->m_fileType) {
      case FILE_TYPE_JVM_FILE:
        inputFile.appendTagValue(input_file_tags::kJvm, entry->m_fileName);
        break;
      case FILE_TYPE_LAUNCH_SCRIPT:
        inputFile.setTagValue(input_file_tags::kLaunchScript, entry->m_fileName);
        break;
      case FILE_TYPE_INSTRUCTIONS:
        inputFile.setTagValue(input_file_tags::kInstructions, entry->m_fileName);
        break;
      default:
        break;
    }
    entry->extract(SString(), true);
  }
  // Made here, so that a file of that name that appeared meanwhile stays as it is; then
  // written over as the one the launcher made.
  const int fd = open(kInputFileName, O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) throw LauncherException(writeFailureMessage(errno, SString(kInputFileName)));
  close(fd);
  inputFile.write(kInputFileName);
}
