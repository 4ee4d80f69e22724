// The file-system walkers: FileNavigator walks a directory tree depth first with an explicit
// stack (deep trees do not deepen the call stack), never following symbolic links; FindFiles
// reports files whose path ends with one of a list of names; DeleteFullDir removes a tree.
//
// A walker lives for one walk; its lists are reset when a walk starts. Every call of the
// walker's own operations happens on the thread that called process, in the walk's order;
// with read-ahead threads (FindFiles) only the reading of directories runs elsewhere.
#ifndef LAUNCHER_PLATFORM_FILE_NAVIGATOR_H
#define LAUNCHER_PLATFORM_FILE_NAVIGATOR_H

#include <vector>

#include "core/sstring.h"
#include "core/string_deque.h"
#include "platform/platform_impl.h"

class FileNavigator {
 public:
  // readers: threads that read directories ahead of the walk; 0 reads each directory when
  // the walk gets there. keepVisited: the walk lists every directory it takes in
  // m_visitedDirs (only the deletion needs that list; a search would hold the whole tree).
  explicit FileNavigator(bool cancelable, unsigned readers = 0, bool keepVisited = false);
  virtual ~FileNavigator();
  FileNavigator(const FileNavigator&) = delete;
  FileNavigator& operator=(const FileNavigator&) = delete;

  // Walks the tree below root: the files of a directory are reported to processFile before
  // any of its subdirectories is entered, and the subdirectories are entered in the reverse of
  // their listing order. Directories that cannot be listed are passed over. Returns true when
  // processFile stopped the walk. Directories on pseudo file systems (proc, sysfs, ...) and
  // automount points not mounted yet are passed over like unlistable ones, with one line in
  // the log for each.
  virtual bool process(const SString& root);
  // Called for every entry that is not a directory (symbolic links included); true stops.
  virtual bool processFile(const SString& path) = 0;
  // Called for every directory before it is listed; true leaves it unlisted.
  virtual bool skipDirectory(const SString& dir);
  // Asked before each directory is taken from the stack; true stops the walk, which then
  // returns true.
  virtual bool stopRequested();

  bool isCanceled() const;
  // True when the path, examined without following a symbolic link, is a directory.
  static bool isDirectory(const char* path);

 protected:
  // Every directory taken from the stack, in the order taken; kept only when asked for. Both
  // lists grow with the tree, so they double their room rather than grow by a fixed step.
  std::vector<SString> m_visitedDirs;
  std::vector<SString> m_pendingDirs;  // the work stack: push and take at the back
  bool m_cancelable;
  bool m_keepVisited;
  unsigned m_readers;
  StringDeque m_alwaysSkippedDirs;  // skipDirectory is true for these: never read ahead
};

class FindFiles : public FileNavigator {
 public:
  FindFiles(const StringDeque& names, FileFindListener& listener);

  // A path matches a name when it ends with it at a path-component boundary; the listener's
  // answer for the first matching name is the result.
  bool processFile(const SString& path) override;
  // Skips the launcher's temporary directory, /var/tmp, and the directory that temporary
  // entries actually go into (TMPDIR when it is set), so that the search never reports the
  // launcher's own files.
  bool skipDirectory(const SString& dir) override;
  // The listener's keepSearching.
  bool stopRequested() override;

 private:
  const StringDeque& m_names;
  FileFindListener& m_listener;
  SString m_tempDir;   // as the walk forms directory paths: no trailing separator
  SString m_entryDir;  // the same for the directory of the temporary entries, links resolved
};

class DeleteFullDir : public FileNavigator {
 public:
  DeleteFullDir();

  // Deletes every entry below root, then the directories from the deepest up; a directory
  // that could not be removed spares the directories above it any attempt.
  bool process(const SString& root) override;
  bool processFile(const SString& path) override;

 private:
  StringDeque m_undeletedDirs;
};

// The search behind PlatformImpl::findFiles over the given roots instead of the platform's
// search roots. Returns true when the listener ended the search.
bool findFilesUnder(const StringDeque& roots, const StringDeque& names,
                    FileFindListener& listener);

#endif  // LAUNCHER_PLATFORM_FILE_NAVIGATOR_H
