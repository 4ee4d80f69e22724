#include "driver/launcher_input_files.h"

#include "core/launcher_exception.h"
#include "core/scoped_file.h"
#include "archive/input_file_tags.h"
#include "driver/launcher.h"
#include "jvm/jvm_file.h"
#include "launch/launch_script.h"
#include "platform/platform_impl.h"
#include "script/instructions.h"
#include "tagfile/tag_file.h"

namespace {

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
      m_loaded(false) {
  m_jvmFiles.setArchive(this);
}

// The members then go in reverse order of declaration: the JVM file set, the external tag
// files; then the archive, the index entries with their tag files. So nothing outlives the tag
// file it is built on.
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
    loadTrailerAndIndex(stream.get());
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

TagFile& LauncherInputFiles::loadTagFile(const SString& path) {
  TagFile* tagFile = new TagFile(path);
  m_tagFiles.push_back(tagFile);
  return *tagFile;
}

LaunchScript* LauncherInputFiles::newLaunchScript(const TagFile& script) {
  LaunchScript* launchScript = new LaunchScript(script, true);
  launchScript->setClasspathArchives(this);
  PlatformImpl::setUITitle(launchScript->getDescription());
  return launchScript;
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
            m_launchScript = newLaunchScript(*entry->m_tagFile);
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
  SString path = inputFile.getTagValue(input_file_tags::kInstructions, 0);
  if (!path.empty()) {
    try {
      Instructions* instructions = new Instructions(loadTagFile(path));
      delete m_instructions;
      m_instructions = instructions;
    } catch (const LauncherException& e) {
      throw loadError(MSG_INSTRUCTIONS_LOAD_ERROR, e);
    }
  }

  path = inputFile.getTagValue(input_file_tags::kLaunchScript, 0);
  if (!path.empty()) {
    try {
      LaunchScript* launchScript = newLaunchScript(loadTagFile(path));
      delete m_launchScript;
      m_launchScript = launchScript;
    } catch (const LauncherException& e) {
      throw loadError(MSG_LAUNCH_SCRIPT_LOAD_ERROR, e);
    }
  }

  SString classPath = inputFile.getTagValue(input_file_tags::kVerifyClasspath, 0);
  SString className = inputFile.getTagValue(input_file_tags::kVerifyClassName, 0);
  if (!classPath.empty() && !className.empty()) m_jvmFiles.setVerifyClass(classPath, className);

  SString title = inputFile.getTagValue(input_file_tags::kUiTitle, 0);
  if (!title.empty()) PlatformImpl::setUITitle(title);

  unsigned jvmCount = inputFile.getTagValueCount(input_file_tags::kJvm);
  for (unsigned i = 0; i < jvmCount; ++i) {
    // Any "JVM" tag, even an empty one, replaces the embedded description files.
    m_jvmFilesLoaded = true;
    path = inputFile.getTagValue(input_file_tags::kJvm, i);
    if (path.empty()) continue;
    try {
      m_jvmFiles.addJVMFile(new JVMFile(loadTagFile(path)));
    } catch (const LauncherException& e) {
      throw loadError(MSG_JVM_FILE_LOAD_ERROR, e);
    }
  }
}
