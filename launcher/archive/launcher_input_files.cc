#include "archive/launcher_input_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archive/archive_check.h"
#include "archive/archive_checksums.h"
#include "archive/file_index.h"
#include "core/launcher_exception.h"
#include "core/scoped_file.h"
#include "driver/launcher.h"
#include "jvm/jvm_file.h"
#include "launch/launch_script.h"
#include "platform/platform_impl.h"
#include "script/instructions.h"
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

// The catalog text that says what failed to load, followed by why.
LauncherException loadError(MessageIdentifier what, const LauncherException& cause) {
  SString text = PlatformImpl::getMessageText(what);
  text += cause.message;
  return LauncherException(text);
}

}  // namespace

LauncherInputFiles::LauncherInputFiles()
    : m_instructions(nullptr),
      m_launchScript(nullptr),
      m_jvmFilesLoaded(false),
      m_loaded(false),
      m_contentChecked(false) {}

// The members then go in reverse order of declaration: the JVM file set, the external tag
// files, the index entries with their tag files. So nothing outlives the tag file it is built on.
LauncherInputFiles::~LauncherInputFiles() {
  delete m_instructions;
  delete m_launchScript;
}

void LauncherInputFiles::load(bool withTagFiles) {
  if (m_loaded) {
    // Loaded before without its tag files (-tw:extract): an action that may run a program
    // still finds damage first.
    if (withTagFiles && !m_contentChecked) {
      ScopedFile stream(Launcher::getLauncherFileName().c_str(), "rb");
      if (!stream) throw LauncherException("Cannot open launcher file.");
      checkContent(stream.get());
    }
    return;
  }
  ScopedFile stream(Launcher::getLauncherFileName().c_str(), "rb");
  if (!stream) throw LauncherException("Cannot open launcher file.");
  try {
    long indexOffset = 0;
    long identification = 0;
    loadTrailer(stream.get(), indexOffset, identification);
    switch (ArchiveFormat::classifyIdentification(static_cast<std::uint32_t>(identification))) {
      case ArchiveFormat::Identification::kNoArchive:
        // The executable carries no archive: nothing to read.
        break;
      case ArchiveFormat::Identification::kDamaged:
        refuseDamagedIndex("the trailer's identification value is damaged");
      case ArchiveFormat::Identification::kChecksummed: {
        std::string fault;
        if (!loadChecksummedFileIndex(stream.get(), indexOffset, fileSize(stream.get()),
                                      m_fileIndex, m_digests, fault)) {
          refuseDamagedIndex(fault);
        }
        break;
      }
      case ArchiveFormat::Identification::kPlain:
        loadFileIndex(stream.get(), indexOffset);
        // A list of the older form names entries only; where there is one, the index is
        // read with the same checks as launcher-pack check.
        if (holdsChecksumList(m_fileIndex)) {
          FileIndexEntryPtrDeque checked;
          std::string fault;
          if (!loadCheckedFileIndex(stream.get(), indexOffset,
                                    fileSize(stream.get()) - ArchiveFormat::kTrailerSize,
                                    checked, fault)) {
            refuseDamagedIndex(fault);
          }
          loadChecksums(stream.get(), m_fileIndex);
        }
        break;
    }
    for (long i = 0; i < m_fileIndex.count; ++i) {
      Launcher::logMessage(describeFileIndexEntry(*m_fileIndex.at(i)), LOG_INFO);
    }
    if (withTagFiles) {
      checkContent(stream.get());
      loadTagFiles(stream.get());
    }
  } catch (const LauncherException&) {
    throw;
  } catch (...) {
    // Anything else keeps what was read so far and counts as loaded.
    Launcher::logMessage("Loading the launcher archive stopped by an unexpected failure.",
                         LOG_ERROR);
    m_loaded = true;
    return;
  }
  m_loaded = true;
}

void LauncherInputFiles::checkContent(FILE* stream) {
  const std::vector<long> damage = findDamage(stream, m_fileIndex, m_digests);
  if (!damage.empty()) throw DamagedArchiveException(damageNames(m_fileIndex, damage));
  m_contentChecked = true;
}

void LauncherInputFiles::loadFileIndex(FILE* stream, long indexOffset) {
  loadFileIndexEntries(stream, indexOffset, m_fileIndex);
}

const FileIndexEntry* LauncherInputFiles::getFirstFileOfType(int fileType) const {
  for (long i = 0; i < m_fileIndex.count; ++i) {
    const FileIndexEntry* entry = m_fileIndex.at(i);
    if (entry && entry->m_fileType == fileType) return entry;
  }
  return nullptr;
}

bool LauncherInputFiles::isLoadedJVMDescription(const FileIndexEntry* entry) {
  return entry && entry->m_fileType == FILE_TYPE_JVM_FILE && entry->m_tagFile &&
         entry->m_tagFile->isLoaded();
}

const FileIndexEntry* LauncherInputFiles::getFileAt(long index) const {
  return m_fileIndex.at(index);
}

const FileIndexEntry* LauncherInputFiles::getFile(long fileId) const {
  for (long i = 0; i < m_fileIndex.count; ++i) {
    const FileIndexEntry* entry = m_fileIndex.at(i);
    if (entry->m_fileId == fileId) return entry;
  }
  return nullptr;
}

void LauncherInputFiles::extractAll() const {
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
  inputFile.setTagValue("ACTION", "RUN_INSTRUCTIONS");
  for (long i = 0; i < m_fileIndex.count; ++i) {
    const FileIndexEntry* entry = m_fileIndex.at(i);
    switch (entry->m_fileType) {
      case FILE_TYPE_JVM_FILE:
        inputFile.appendTagValue("JVM", entry->m_fileName);
        break;
      case FILE_TYPE_LAUNCH_SCRIPT:
        inputFile.setTagValue("LAUNCHSCRIPT", entry->m_fileName);
        break;
      case FILE_TYPE_INSTRUCTIONS:
        inputFile.setTagValue("INSTRUCTIONS", entry->m_fileName);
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

TagFile& LauncherInputFiles::loadTagFile(const SString& path) {
  TagFile* tagFile = new TagFile(path);
  m_tagFiles.push_back(tagFile);
  return *tagFile;
}

// The first instruction script and the first launch script win, unless an input file gave
// them before; all embedded JVM description files are taken unless an input file named some.
void LauncherInputFiles::loadTagFiles(FILE* stream) {
  for (long i = 0; i < m_fileIndex.count; ++i) {
    FileIndexEntry* entry = m_fileIndex.at(i);
    // Parsed also when unused below, so that a faulty tag file fails the load either way.
    entry->loadTagFile(stream);
    switch (entry->m_fileType) {
      case FILE_TYPE_INSTRUCTIONS:
        if (!m_instructions) {
          try {
            m_instructions = new Instructions(*entry->m_tagFile);
          } catch (const LauncherException& e) {
            throw loadError(MSG_INSTRUCTIONS_LOAD_ERROR, e);
          }
        }
        break;
      case FILE_TYPE_JVM_FILE:
        if (!m_jvmFilesLoaded) {
          try {
            m_jvmFiles.addJVMFile(new JVMFile(*entry->m_tagFile));
          } catch (const LauncherException& e) {
            throw loadError(MSG_JVM_FILE_LOAD_ERROR, e);
          }
        }
        break;
      case FILE_TYPE_LAUNCH_SCRIPT:
        if (!m_launchScript) {
          try {
            m_launchScript = new LaunchScript(*entry->m_tagFile, true);
            PlatformImpl::setUITitle(m_launchScript->getDescription());
          } catch (const LauncherException& e) {
            throw loadError(MSG_LAUNCH_SCRIPT_LOAD_ERROR, e);
          }
        }
        break;
      default:
        break;
    }
  }
  m_jvmFilesLoaded = true;
}

void LauncherInputFiles::load(const TagFile& inputFile) {
  SString path = inputFile.getTagValue("INSTRUCTIONS", 0);
  if (!path.empty()) {
    try {
      Instructions* instructions = new Instructions(loadTagFile(path));
      delete m_instructions;
      m_instructions = instructions;
    } catch (const LauncherException& e) {
      throw loadError(MSG_INSTRUCTIONS_LOAD_ERROR, e);
    }
  }

  path = inputFile.getTagValue("LAUNCHSCRIPT", 0);
  if (!path.empty()) {
    try {
      LaunchScript* launchScript = new LaunchScript(loadTagFile(path), true);
      delete m_launchScript;
      m_launchScript = launchScript;
      PlatformImpl::setUITitle(m_launchScript->getDescription());
    } catch (const LauncherException& e) {
      throw loadError(MSG_LAUNCH_SCRIPT_LOAD_ERROR, e);
    }
  }

  SString classPath = inputFile.getTagValue("VERIFY_CLASSPATH", 0);
  SString className = inputFile.getTagValue("VERIFY_CLASS_NAME", 0);
  if (!classPath.empty() && !className.empty()) m_jvmFiles.setVerifyClass(classPath, className);

  SString title = inputFile.getTagValue("UI_TITLE", 0);
  if (!title.empty()) PlatformImpl::setUITitle(title);

  unsigned jvmCount = inputFile.getTagValueCount("JVM");
  for (unsigned i = 0; i < jvmCount; ++i) {
    // Any "JVM" tag, even an empty one, replaces the embedded description files.
    m_jvmFilesLoaded = true;
    path = inputFile.getTagValue("JVM", i);
    if (path.empty()) continue;
    try {
      m_jvmFiles.addJVMFile(new JVMFile(loadTagFile(path)));
    } catch (const LauncherException& e) {
      throw loadError(MSG_JVM_FILE_LOAD_ERROR, e);
    }
  }
}
