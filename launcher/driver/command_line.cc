// The command line: the installer's own "-tw:" options, one row each, in the order that
// -tw:help lists them; the input file of "-tw:in" and its actions, one row each; the normal
// run once every argument has been read. Every other argument goes to the Java program
// unchanged.
#include <cstdio>

#include "archive/archive_check.h"
#include "archive/file_index_entry.h"
#include "core/launcher_exception.h"
#include "core/scoped_assignment.h"
#include "core/scoped_file.h"
#include "core/text_helpers.h"
#include "driver/command_line.h"
#include "archive/input_file_tags.h"
#include "driver/launcher.h"
#include "driver/launcher_input_files.h"
#include "platform/paths.h"
#include "platform/platform_impl.h"
#include "tagfile/tag_file.h"

namespace {

const char kVersion[] = "2.1";

SString messageText(MessageIdentifier id) { return PlatformImpl::getMessageText(id); }

LauncherException withContext(MessageIdentifier id, const LauncherException& cause) {
  return LauncherException(messageText(id) + cause.message);
}

// Runs the work, putting the message in front of a failure; a damaged archive says all the
// user can act on and passes as it is.
template <typename Work>
void withFailureContext(MessageIdentifier id, Work work) {
  try {
    work();
  } catch (const DamagedArchiveException&) {
    throw;
  } catch (const LauncherException& e) {
    throw withContext(id, e);
  }
}

// Loads the archive, putting the index-load context in front of a failure.
void loadArchive(bool withTagFiles) {
  withFailureContext(MSG_FILE_INDEX_LOAD_FAILED,
                     [withTagFiles] { Launcher::m_inputFiles.load(withTagFiles); });
}

// One line of what the user asked for (-tw:help, -tw:list): on standard output whatever the
// console's switches, like the results of the tool actions.
void printLine(const SString& text) {
  std::fwrite(text.c_str(), 1, text.length(), stdout);
  std::fputc('\n', stdout);
}

// Opens and reads the input file of "-tw:in" into inputFile and switches to its log file.
void readInputFile(const SString& rawName, TagFile& inputFile) {
  try {
    if (rawName.empty()) throw LauncherException(messageText(MSG_CANNOT_OPEN_INPUT_FILE));
    SString name(rawName);
    stripQuotes(name);
    ScopedFile stream(name.c_str(), "r");
    if (!stream) throw LauncherException(messageText(MSG_CANNOT_OPEN_INPUT_FILE));
    Launcher::logMessage(SString("Loading input file ") + rawName, LOG_INFO);
    inputFile.load(stream.get(), rawName, 0, -1);
    Launcher::setLogFileName(inputFile.getTagValue(input_file_tags::kLogFile));
  } catch (const LauncherException& e) {
    PlatformImpl::showUIMessage(messageText(MSG_CANNOT_LOAD_INPUT_FILE) + e.message);
    throw;
  }
}

// ---- The input file's actions ----

// What an action does with the input file, given its display switches; returns the run flag:
// whether the instruction script runs afterwards.
using InputFileActionWork = bool (*)(const TagFile& inputFile, bool showProgress,
                                     bool showFailMsg);

struct InputFileAction {
  const char* name;  // the value of "ACTION"
  InputFileActionWork perform;
};

const InputFileAction kInputFileActions[] = {
    {"RUN_INSTRUCTIONS", [](const TagFile&, bool, bool) { return true; }},
    {"SEARCH",
     [](const TagFile&, bool showProgress, bool showFailMsg) {
       Launcher::search(showProgress, showFailMsg);
       PlatformImpl::setUIProgress(100);
       return false;
     }},
    {"SEARCH_ALL",
     [](const TagFile&, bool showProgress, bool showFailMsg) {
       Launcher::searchAll(showProgress, showFailMsg);
       PlatformImpl::setUIProgress(100);
       return false;
     }},
    {"VERIFY_JVM",
     [](const TagFile& inputFile, bool showProgress, bool showFailMsg) {
       SString jvmFile = inputFile.getTagValue(input_file_tags::kVerifyJvmFile);
       SString jvmHome = inputFile.getTagValue(input_file_tags::kVerifyJvmHome);
       if (jvmFile.empty() || jvmHome.empty()) {
         Launcher::logMessage(
             "TO execute the VERIFY_JVM action, you must also provide values in the input "
             "file for VERIFY_JVM_FILE and VERIFY_JVM_HOME.",
             LOG_ERROR);
       } else {
         Launcher::verifyJVM(showProgress, showFailMsg, jvmFile, jvmHome);
         PlatformImpl::setUIProgress(100);
       }
       return false;
     }},
    {"INSTALL_JVM",
     [](const TagFile& inputFile, bool showProgress, bool showFailMsg) {
       SString installer = inputFile.getTagValue(input_file_tags::kInstallJvmExe);
       SString destination = inputFile.getTagValue(input_file_tags::kInstallJvmDest);
       if (!installer.empty() && !destination.empty()) {
         Launcher::installJVM(showProgress, showFailMsg, installer, destination);
       }
       PlatformImpl::setUIProgress(100);
       return false;
     }},
};

const InputFileAction* findInputFileAction(const SString& name) {
  for (const InputFileAction& action : kInputFileActions) {
    if (name.compare(action.name) == 0) return &action;
  }
  return nullptr;
}

// "-tw:in": reads the input file and performs its action; returns the new run flag.
bool processInputFile(const SString& rawName) {
  TagFile inputFile;
  readInputFile(rawName, inputFile);
  try {
    Launcher::m_inputFiles.load(inputFile);
  } catch (const LauncherException& e) {
    PlatformImpl::showUIMessage(e.message);
    throw;
  }
  loadArchive(true);

  bool showProgress = inputFile.getBoolTagValue(input_file_tags::kShowProgress, false);
  bool showFailMsg = inputFile.getBoolTagValue(input_file_tags::kShowFailMsg, false);
  if (showProgress || showFailMsg) {
    PlatformImpl::showUI();
  } else {
    PlatformImpl::hideUI(0);
  }
  if (showProgress) PlatformImpl::setUIProgress(0);

  SString name = inputFile.getTagValue(input_file_tags::kAction);
  const InputFileAction* action = findInputFileAction(name);
  if (!action) {
    SString text = messageText(MSG_INVALID_ACTION) + name;
    PlatformImpl::showUIMessage(text);
    throw LauncherException(text);
  }
  return action->perform(inputFile, showProgress, showFailMsg);
}

// ---- The options ----

// value is the option's value: null when the option takes none, or when it takes one and
// the command line ends before it.
using OptionAction = void (*)(const SString* value, bool& runFlag);

struct CommandLineOption {
  const char* name;
  const char* valueName;  // null: the option takes no value
  const char* help;       // null: not listed by -tw:help
  // Null: the row is only listed by -tw:help; the argument then goes to the program like
  // any other that is no option here.
  OptionAction act;
};

void printHelp(const SString*, bool& runFlag);

void listFiles(const SString*, bool& runFlag) {
  loadArchive(false);
  for (long i = 0; i < Launcher::m_inputFiles.m_fileIndex.count; ++i) {
    const FileIndexEntry& entry = *Launcher::m_inputFiles.m_fileIndex.at(i);
    const char* type = ArchiveFormat::fileTypeName(entry.m_fileType);
    char columns[64];
    std::snprintf(columns, sizeof columns, "%-19s %10ld ", type ? type : "?", entry.m_length);
    printLine(SString(columns) + entry.m_fileName);
  }
  std::fflush(stdout);
  runFlag = false;
}

void extractAll(const SString*, bool& runFlag) {
  loadArchive(false);
  withFailureContext(MSG_EXTRACT_FAILED, [] { Launcher::m_inputFiles.extractAll(); });
  PlatformImpl::setUIProgress(100);
  runFlag = false;
}

// "-tw:check": the whole installer verified, nothing run; one line, "ok" or what is damaged.
void checkInstallerFile(const SString*, bool& runFlag) {
  runFlag = false;
  const InstallerCheck check = checkInstaller(Launcher::getLauncherFileName());
  if (!check.sound) {
    Launcher::logMessage(SString("Check of the installer: ") + check.fault.c_str(), LOG_ERROR);
    throw LauncherException(check.line);
  }
  PlatformImpl::showUIMessage(check.line);
}

const CommandLineOption kOptions[] = {
    {"-tw:help", nullptr, "show this text; run nothing", printHelp},
    {"-tw:version", nullptr, "show the launcher's version; run nothing",
     [](const SString*, bool& runFlag) {
       PlatformImpl::showUIMessage(SString(kVersion));
       runFlag = false;
     }},
    {"-tw:list", nullptr, "list the embedded files: type, size in bytes, name; run nothing",
     listFiles},
    {"-tw:check", nullptr,
     "verify every checksum and the structure, print \"ok\" or what is damaged; run nothing",
     checkInstallerFile},
    {"-tw:extract", nullptr,
     "write the embedded files and an input file input.tag into the current directory; run "
     "nothing. Nothing is written when a file of one of their names exists there",
     extractAll},
    {"-tw:in", "FILE", "perform the action of the input file FILE",
     [](const SString* value, bool& runFlag) {
       if (value) {
         runFlag = processInputFile(*value);
       } else {
         PlatformImpl::showUIMessage(messageText(MSG_INPUT_FILE_NAME_MISSING));
         runFlag = false;
       }
     }},
    {"-tw:silent", nullptr,
     "show nothing on the console; a failure that ends the run goes to standard error",
     [](const SString*, bool&) { PlatformImpl::setSilent(true); }},
    {"-tw:log", "FILE", "append a log of every step to FILE",
     [](const SString* value, bool&) {
       if (value) {
         Launcher::setLogFileName(*value);
       } else {
         PlatformImpl::showUIMessage(messageText(MSG_LOG_FILE_NAME_MISSING));
       }
     }},
    {"-tw:tempdir", "DIR", "put temporary files into DIR (before TMPDIR)",
     [](const SString* value, bool&) {
       if (value) PlatformImpl::setSystemTempDir(*value);
     }},
    {"-tw:javahome", "DIR", "try the Java installed in DIR first",
     [](const SString* value, bool&) {
       if (value) Launcher::m_userJavaHome = *value;
     }},
    {"-tw:jvmdest", "DIR",
     "install the Java runtime that the installer carries into DIR without asking (made when "
     "missing); also in silent mode",
     [](const SString* value, bool&) {
       if (value) {
         Launcher::m_jvmDestination = value->empty() ? SString() : absolutePath(*value);
       } else {
         PlatformImpl::showUIMessage(catalogMessage(CATALOG_JVMDEST_NAME_MISSING));
       }
     }},
    {"-tw:javaconsole", nullptr, "let the program write to the terminal",
     [](const SString*, bool&) { Launcher::m_showJavaConsole = true; }},
    // Given by a launcher to the embedded launcher it hands over to, which then deletes
    // itself and its directory at its end: no option for users.
    {"-tw:orig", "FILE", nullptr,
     [](const SString* value, bool&) {
       if (value) {
         Launcher::m_origLauncherFileName = *value;
         PlatformImpl::m_deleteLauncher = true;
       } else {
         PlatformImpl::showUIMessage(SString("Missing original launcher file name."));
       }
     }},
};

const CommandLineOption* findOption(const SString& argument) {
  for (const CommandLineOption& option : kOptions) {
    if (argument.compare(option.name) == 0) return option.act ? &option : nullptr;
  }
  return nullptr;
}

// The title of the console (the launch script's "DESC", or an input file's "UI_TITLE"),
// read without showing anything; empty when the installer has none or cannot be read.
SString installerTitle() {
  if (g_title.empty() && !Launcher::m_inputFiles.m_loaded) {
    ScopedAssignment<bool> quiet(g_enableOutput, false);
    try {
      Launcher::m_inputFiles.load(true);
    } catch (const LauncherException&) {
      // The usage is shown all the same; running the installer reports the fault.
    }
  }
  return g_title;
}

// The text after the lead, its words wrapped to lines of at most kHelpWidth columns, the
// following lines indented as far as the lead reaches.
void printWrapped(const SString& lead, const SString& text) {
  const unsigned kHelpWidth = 79;
  SString line(lead);
  bool lineHasWord = false;
  unsigned position = 0;
  while (position < text.length()) {
    unsigned end = text.find(' ', position);
    if (end == SString::npos) end = text.length();
    const SString word = text.substr(position, end - position);
    position = end + 1;
    if (lineHasWord && line.length() + 1 + word.length() > kHelpWidth) {
      printLine(line);
      line = SString(lead.length(), ' ');
      lineHasWord = false;
    }
    if (lineHasWord) line += ' ';
    line += word;
    lineHasWord = true;
  }
  printLine(line);
}

void printHelp(const SString*, bool& runFlag) {
  const SString title = installerTitle();
  if (!title.empty()) {
    printLine(title);
    printLine("");
  }
  const SString program = nameOf(Launcher::getOriginalLauncherFileName());
  printLine(SString("Usage: ") + program + " [-tw:OPTION]... [ARGUMENT]...");
  printLine("Runs the installer. Its own options begin with -tw:; every other argument, an");
  printLine("unknown -tw: option included, goes to the installer's program unchanged.");
  printLine("");
  for (const CommandLineOption& option : kOptions) {
    if (!option.help) continue;
    SString name(option.name);
    if (option.valueName) name += SString(" ") + option.valueName;
    char column[32];
    std::snprintf(column, sizeof column, "  %-18s", name.c_str());
    printWrapped(SString(column), SString(option.help));
  }
  printLine("");
  printLine("An option with a value takes the next argument as it stands, blanks included.");
  printLine("The exit status is 0, 1 after an error, or the status the installer ends with.");
  std::fflush(stdout);
  runFlag = false;
}

}  // namespace

int Launcher::processCmdLine(const StringDeque& args) {
  bool runFlag = true;
  PlatformImpl::m_deleteLauncher = false;
  PlatformImpl::setUIProgress(0);
  for (long i = 0; i < args.count; ++i) {
    const SString& arg = args.at(i);
    const CommandLineOption* option = findOption(arg);
    if (!option) {
      m_passThroughArgs.push_back(arg);
      continue;
    }
    const SString* value = nullptr;
    if (option->valueName && i + 1 < args.count) value = &args.at(++i);
    option->act(value, runFlag);
  }
  if (runFlag) {
    if (!m_inputFiles.m_loaded) loadArchive(true);
    run();
    PlatformImpl::setUIProgress(100);
    if (m_exitStatus >= 0) return m_exitStatus;
    if (m_programStatus >= 0) return m_programStatus;
  }
  return 0;
}

void commandLineOptionNames(StringDeque& names) {
  for (const CommandLineOption& option : kOptions) names.push_back(SString(option.name));
}

void inputFileActionNames(StringDeque& names) {
  for (const InputFileAction& action : kInputFileActions) names.push_back(SString(action.name));
}
