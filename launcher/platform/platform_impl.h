// The launcher's platform services on Unix: the console display and its messages, temporary
// files and their clean-up, small file and environment services, the file-system walk and
// child processes.
//
// Everything here is static and process-wide; the launcher is single-threaded and nothing is
// locked. The console state and the clean-up lists are built before main and destroyed after
// it. Failures that callers must see are thrown as LauncherException; the console never throws.
#ifndef LAUNCHER_PLATFORM_PLATFORM_IMPL_H
#define LAUNCHER_PLATFORM_PLATFORM_IMPL_H

#include <csignal>
#include <cstdio>
#include <cwchar>

#include "core/sstring.h"
#include "core/string_deque.h"
#include "platform/messages/catalog_ids.h"

// The status lines of the console; each value names the catalog texts it prints. The console
// enums have int as their fixed type, so that any value a caller passes is a valid one and
// the operations can turn the unknown ones away.
enum UIStatus : int {
  UI_STATUS_INITIALIZING = 0,
  UI_STATUS_SEARCHING_JVM = 1,
  UI_STATUS_NO_JVM = 2,
  UI_STATUS_RUNNING = 3,
  UI_STATUS_PREPARING_JVM = 4
};

enum UISubStatus : int {
  UI_SUBSTATUS_NONE = 0,
  UI_SUBSTATUS_SEARCHING_FOR = 1,
  UI_SUBSTATUS_SCANNING_DISKS = 2,
  UI_SUBSTATUS_VERIFYING = 3
};

// Catalog texts that other subsystems fetch by name (getMessageText). The values are stable;
// the catalog id of each is in messages.cc's table. Messages added since are asked for by
// their catalog id (catalogMessage, messages/catalog_ids.h).
enum MessageIdentifier : int {
  MSG_CANNOT_LOAD_INPUT_FILE = 0,
  MSG_INSTRUCTIONS_LOAD_ERROR = 1,
  MSG_LAUNCH_SCRIPT_LOAD_ERROR = 2,
  MSG_JVM_FILE_LOAD_ERROR = 3,
  MSG_INVALID_JVM_FILE_ID = 4,
  MSG_INVALID_ACTION = 5,
  MSG_LOG_FILE_NAME_MISSING = 6,
  MSG_EXTRACT_FAILED = 7,
  MSG_FILE_INDEX_LOAD_FAILED = 8,
  MSG_NO_JVM_INSTALLER = 9,
  MSG_JVM_NOT_VALID = 10,
  MSG_INPUT_FILE_NAME_MISSING = 11,
  MSG_NO_MATCHING_JVM = 12,
  MSG_SEARCH_ALL_FAILED = 13,
  MSG_CANNOT_OPEN_INPUT_FILE = 14,
  MSG_ERROR_WRITING_FILE = 15,
  MSG_LOW_DISK_SPACE_HINT = 16,
  MSG_CANCELED = 17
};

// What a captured child's stream keeps.
enum CaptureMode : int {
  CAPTURE_ALL = 0,            // every byte
  CAPTURE_BOUNDED = 1,        // up to the output limit; a child that writes more is stopped
  CAPTURE_HEAD_AND_TAIL = 2   // the first and the last kCaptureEdgeBytes; the bytes between
                              // are counted, not kept
};
const unsigned kCaptureEdgeBytes = 64 * 1024;

// The manner of one run of a child; the defaults are a plain run.
struct ChildRunOptions {
  CaptureMode captureMode = CAPTURE_ALL;
  unsigned long outputLimit = 0;  // CAPTURE_BOUNDED: bytes kept of each stream
  int timeLimitSeconds = 0;       // 0: none; past it the child is stopped
  // A run the launcher judges itself (a verification, a JVM installer): its process group is
  // stopped as a whole when it runs too long, writes too much or the launcher is signalled.
  // Otherwise the child is a program run for the user: it holds the terminal while it runs
  // and receives the signals the launcher receives.
  bool stoppable = false;
  // Entries "NAME=value" put into the child's environment only (for the shell and what it
  // starts), not into the launcher's own: the paths a launch command refers to. Null: none.
  const StringDeque* environment = nullptr;
};

// How a child run ended.
struct ChildRunResult {
  int status = 0;               // the shell's exit status; 128 + n when signal n ended it
  bool timedOut = false;        // stopped: the time limit passed
  bool outputExceeded = false;  // stopped: a stream went past the output limit
  // CAPTURE_HEAD_AND_TAIL, per stream (standard output, standard error): the length of the
  // head at the start of the appended text, and the bytes left out between head and tail.
  unsigned headLength[2] = {0, 0};
  unsigned long long leftOut[2] = {0, 0};
};

// Receives the files that a search of the file system finds. Returning true ends the search.
class FileFindListener {
 public:
  virtual ~FileFindListener() {}
  virtual bool foundFile(const SString& path) = 0;
  // Asked before each directory the walk lists, so that work of the listener's own that goes
  // on beside the walk is looked after; false ends the search.
  virtual bool keepSearching() { return true; }
};

class PlatformImpl {
 public:
  // ---- Console display and messages ----

  // Silent mode: status, sub-status, progress, title and prompt do nothing, and
  // showUIMessage prints nothing. Set once by the silent option and never cleared.
  static bool m_silent;
  static UISubStatus m_subStatus;   // the sub-status last shown
  static SString m_subStatusData;   // the text that went with it

  static void setUIStatus(UIStatus status);
  static void setUISubStatus(UISubStatus subStatus, const SString& text);
  static void advanceUIProgress(long n);
  static void setUIProgress(long value);
  static void showUI();
  static void hideUI(short seconds);
  static void setSilent(bool silent);
  static bool isUIVisible();
  // Prints the text and a line feed, whatever the output switch; in silent mode it keeps the
  // text instead, for reportSilencedMessages.
  static void showUIMessage(const SString& text);
  // The failure that ends the run: shown as showUIMessage shows a text, and in silent mode
  // written to standard error, so that an unattended run still says why it failed.
  static void showUIFailure(const SString& text);
  // In silent mode, writes the texts that showUIMessage kept to standard error, in order: the
  // reasons an installer gave before it ended with a failing EXIT status.
  static void reportSilencedMessages();
  static StringDeque m_silencedMessages;
  static void setUITitle(const SString& title);
  // The catalog text of the identifier in the current language, no argument inserted; an
  // identifier out of range gives an empty text.
  static SString getMessageText(MessageIdentifier id);
  // Asks for a directory and reads one line as the answer, trimmed of blanks (blanks inside
  // are kept). With a default, the question names it and an empty line takes it. Empty in
  // silent mode and at the end of the input.
  static SString promptJVMDestinationDirectory();
  static SString promptJVMDestinationDirectory(const SString& defaultDirectory);

  // ---- Temporary files, clean-up and file services ----

  static StringDeque m_sdqCreatedFiles;  // temporary files to delete at clean-up
  static StringDeque m_sdqCreatedDrs;    // temporary directories to delete (whole trees)
  static SString m_tempDir;              // empty until the first query or the tempdir option
  static bool m_deleteLauncher;          // clean-up also deletes the launcher and its directory
  // Cancel request, read by cancelable work; also set by the termination signals' handler,
  // hence a type that a handler may write.
  static volatile std::sig_atomic_t m_canceled;

  static SString createTempSubDirectory();
  static SString createTempFile();
  static void addFileToCleanupList(const SString& path);
  static void addDirToCleanupList(const SString& path);
  static void removeFileFromCleanupList(const SString& path);
  static void removeDirFromCleanupList(const SString& path);
  static void cleanup();
  static void setSystemTempDir(const SString& dir);
  static SString getSystemTempDirectory();
  static void deleteFile(const SString& path);
  static bool fileExists(const SString& path);
  static void findFiles(const StringDeque& names, FileFindListener& listener);
  static bool checkFreeSpace(const SString& dir, long bytes);
  static void setFileExecutable(const SString& path);
  static void deleteLauncher();
  static SString getEnvironmentVariable(const SString& name);
  static void setEnvironmentVariable(const SString& name, const SString& value);
  static void getJVMSearchPartitions(StringDeque& roots);
  static SString getPathSeparator();
  static SString getPlatformHint(const SString& name);
  // Big-endian signed integers, as the launcher archive stores them.
  static long convertToLong(char* p);
  static short convertToShort(char* p);
  static SString wideToMultiByte(const wchar_t* text);

  // ---- Child processes ----

  // Runs a command. With spawn true, through the shell in a child process that the launcher
  // waits for, optionally capturing its standard output and standard error (appended to the
  // given texts, which may be null: then the output is read and dropped). The working
  // directory, when not empty, is the child's only; the launcher's own never changes. The
  // options bound the run; the result says how it ended. With spawn false, replaces the
  // launcher by the program; returns only when that fails, and once the program runs, a
  // helper process deletes the entries of the clean-up lists (the launcher's own clean-up no
  // longer runs). displayConsole is accepted and ignored on this platform. A termination
  // signal during a run raises TerminationRequest once the child is gone.
  static ChildRunResult executeProcess(const SString& command, const SString& workingDirectory,
                                       bool displayConsole, bool capture, bool spawn,
                                       SString* standardOutput, SString* standardError,
                                       const ChildRunOptions& options = ChildRunOptions());
};

// Saves the current sub-status and shows it again when it goes out of scope.
class SubStatusWrapper {
 public:
  SubStatusWrapper();
  ~SubStatusWrapper();
  SubStatusWrapper(const SubStatusWrapper&) = delete;
  SubStatusWrapper& operator=(const SubStatusWrapper&) = delete;

 private:
  SString m_savedText;
  UISubStatus m_savedSubStatus;
};

// ---- Console state and free console functions ----

extern bool g_enableOutput;     // the output switch: writeLine and write print only while on
extern SString g_title;         // the title, inserted into several status lines
extern long ui_progress;        // progress counter
extern long ui_progressBlock;   // rows of 70 progress units already ended; never decreases

void writeLine(const SString& text);
void writeLine(const char* text);
void write(const char* text);
// One whitespace-delimited word from standard input, at most 1023 bytes (the rest of a longer
// word is read and dropped); empty when nothing can be read.
SString getLine();
// The catalog row of the language that LANG selects; read afresh on every call.
int get_locale();
// The message with catalog id `id` in the current language, its "%s" replaced by `argument`
// (null counts as empty). Returns a zero-filled 1024-byte buffer from new[]; the caller
// releases it with delete[]. A text longer than 1023 bytes is cut there.
char* get_msg(int id, const char* argument);
// The message of that catalog id in the current language and the locale's encoding, its
// first "%s" replaced by first and its second by second. Not bounded in length; an id
// outside the catalog gives an empty text.
SString catalogMessage(CatalogId id, const SString& first = SString(),
                       const SString& second = SString());

// ---- Free file functions ----

// The directory that new temporary files and directories go into: TMPDIR when usable, else
// the launcher's temporary directory, else /var/tmp/, else /tmp; always an absolute path.
SString temporaryEntryDirectory();
// Deletes the entries of both clean-up lists, files first (the first two steps of cleanup).
void deleteListedTemporaryEntries();

// The message for a file that could not be written: the catalog's writing-error text, the
// error number, the system's description of it and the path, then the catalog's disk-space
// hint.
SString writeFailureMessage(int error, const SString& path);

// Removes one file or one empty directory; on failure logs a warning and returns false.
bool deleteOneFile(const SString& path);
void logDeleteFileFailure(const SString& path, int error);

// Reads the stream to its end, appending what it reads to text (unless null) and advancing
// the console progress by one step per block of 4096 bytes. Returns the byte count of the
// last read.
unsigned readFromFile(FILE* stream, SString* text);
// Replaces the launcher by arguments[0] (searched along PATH) with the whole list as its
// argument vector, as executeProcess does with spawn false once it has split the command:
// once the program runs, a helper deletes the entries of the clean-up lists. Returns only
// when the program could not be started.
void replaceLauncherWith(const StringDeque& arguments);

#endif  // LAUNCHER_PLATFORM_PLATFORM_IMPL_H
