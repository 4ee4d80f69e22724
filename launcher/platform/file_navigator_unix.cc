/*
 * Walks directory trees depth first with an explicit stack, either to search for files by name or
 * to delete a whole tree. FileNavigator::process drives the walk and takes each listing from a
 * DirectoryReadAhead, while processFile, skipDirectory and stopRequested let a subclass decide
 * what happens at each step. FindFiles passes matches to a listener, whose answer can end the
 * search. DeleteFullDir deletes files during the walk and directories after it, working from the
 * visited list that the base class keeps on request.
 */
#include "platform/file_navigator.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/text_helpers.h"
#include "driver/launcher.h"
#include "platform/directory_read_ahead.h"
#include "platform/mount_table.h"
#include "platform/paths.h"

namespace {

const long kFilesPerProgressStep = 1000;

bool endsWithSeparator(const SString& path) {
  return !path.empty() && path[path.length() - 1] == '/';
}

SString withoutTrailingSeparators(SString path) {
  while (endsWithSeparator(path)) path.erase(path.length() - 1, 1);
  return path;
}

bool equalTexts(const SString& a, const char* b) {
  size_t length = std::strlen(b);
  return a.length() == length && std::memcmp(a.c_str(), b, length) == 0;
}

// True when path lies inside (or is) the directory dir: a character prefix that ends at a
// path-component boundary, so that a failure under /a/bc does not count for /a/b.
bool isAtOrBelow(const SString& path, const SString& dir) {
  if (path.length() < dir.length()) return false;
  if (std::memcmp(path.c_str(), dir.c_str(), dir.length()) != 0) return false;
  // A dir such as "/" already ends at a boundary: for the path "/x", path[1] is 'x', so the
  // separator has to be looked for in dir itself. Without that case only "/" would count as lying
  // in the root.
  return path.length() == dir.length() || endsWithSeparator(dir) || path[dir.length()] == '/';
}

// The directory as the walk reaches it: the walk starts at a root and follows no link, so
// it knows a directory only by its path without links.
SString asWalkedPath(const SString& dir) {
  const SString resolved = resolvedPath(dir);
  // A directory that cannot be resolved keeps the path it was given. The root "/" comes out as an
  // empty text.
  return withoutTrailingSeparators(resolved.empty() ? dir : resolved);
}

}  // namespace

FileNavigator::FileNavigator(bool cancelable, unsigned readers, bool keepVisited)
    : m_cancelable(cancelable), m_keepVisited(keepVisited), m_readers(readers) {}

FileNavigator::~FileNavigator() {}

bool FileNavigator::isCanceled() const { return m_cancelable && PlatformImpl::m_canceled; }

bool FileNavigator::isDirectory(const char* path) {
  struct stat info;
  // lstat does not follow a link, so a link to a directory is not a directory here.
  return lstat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool FileNavigator::skipDirectory(const SString&) { return false; }

bool FileNavigator::stopRequested() { return false; }

bool FileNavigator::process(const SString& root) {
  m_visitedDirs.clear();
  m_pendingDirs.clear();
  MountTable mounts;
  std::string problem;
  // A search says when it goes everywhere, pseudo file systems and automount points too.
  if (!mounts.load(&problem) && m_cancelable) {
    Launcher::logMessage(SString("Cannot read the mount table (") + problem.c_str() +
                         "); searching every file system.");
  }
  std::vector<std::string> alwaysSkipped;
  for (long i = 0; i < m_alwaysSkippedDirs.count; ++i) {
    const SString& dir = m_alwaysSkippedDirs.at(i);
    alwaysSkipped.emplace_back(dir.c_str(), dir.length());
  }
  std::shared_ptr<DirectoryReadAhead> started =
      DirectoryReadAhead::start(mounts, alwaysSkipped, m_readers);
  DirectoryReadAhead& reads = *started;
  // However the walk ends, its readers stop (a listener may throw).
  struct StopAtEnd {
    DirectoryReadAhead& reads;
    ~StopAtEnd() { reads.stop(); }
  } stopAtEnd{reads};
  // The directories of the work stack, beside their paths.
  std::vector<DirectoryReadAhead::Node*> pending;
  // Both stacks are pushed and popped together, so equal positions belong to the same directory. A
  // push or pop on one alone would pair a path with another directory's listing.
  m_pendingDirs.push_back(root);
  pending.push_back(reads.root(std::string(root.c_str(), root.length())));
  bool stop = false;
  long files = 0;
  while (!m_pendingDirs.empty() && !stop && !isCanceled()) {
    if (stopRequested()) {
      stop = true;
      break;
    }
    SString current = m_pendingDirs.back();
    m_pendingDirs.pop_back();
    DirectoryReadAhead::Node* node = pending.back();
    pending.pop_back();
    if (m_keepVisited) m_visitedDirs.push_back(current);
    if (skipDirectory(current)) {
      // A popped node is either abandoned unread here or taken below and released once its entries
      // are handled.
      reads.abandon(node);
      continue;
    }
    const DirectoryListing& listing = reads.take(node);
    if (listing.outcome == DirectoryListing::kSkippedFileSystem) {
      Launcher::logMessage(SString("Not searching ") + current + " (" + listing.fileSystem +
                           " file system).");
    }
    SString prefix = current;
    appendPathSeparator(prefix);
    size_t subdirectories = 0;
    for (size_t i = 0; i < listing.count() && !stop && !isCanceled(); ++i) {
      SString path = prefix;
      path += listing.name(i);
      if (listing.isDirectory(i)) {
        m_pendingDirs.push_back(path);
        // The index counts subdirectories, not entries: in a listing of file, a, file, b, the
        // directories a and b get 0 and 1.
        pending.push_back(reads.subdirectory(node, subdirectories++));
      } else {
        stop = processFile(path);
        if (++files % kFilesPerProgressStep == 0) PlatformImpl::advanceUIProgress(1);
      }
    }
    // This is the number of subdirectories pushed above, which can be smaller than the listing
    // holds when the loop ended early.
    reads.release(node, subdirectories);
  }
  // A cancel ends both loops but leaves stop false, so true means that processFile or
  // stopRequested asked for the end.
  return stop;
}

FindFiles::FindFiles(const StringDeque& names, FileFindListener& listener)
    : FileNavigator(true, DirectoryReadAhead::defaultReaders()),
      m_names(names),
      m_listener(listener),
      m_tempDir(withoutTrailingSeparators(PlatformImpl::getSystemTempDirectory())),
      m_entryDir(asWalkedPath(temporaryEntryDirectory())) {
  // The same paths are refused by skipDirectory; process hands this list to the read-ahead, so a
  // change to one place belongs in the other too.
  if (!m_tempDir.empty()) m_alwaysSkippedDirs.push_back(m_tempDir);
  if (!m_entryDir.empty()) m_alwaysSkippedDirs.push_back(m_entryDir);
  m_alwaysSkippedDirs.push_back("/var/tmp");
}

bool FindFiles::processFile(const SString& path) {
  for (long i = 0; i < m_names.count; ++i) {
    const SString& name = m_names.at(i);
    // The path must be longer than the name, or start - 1 below would fall before its first
    // character.
    if (path.length() <= name.length()) continue;
    // The name must match whole trailing components. For "bin/java" and "/usr/bin/java", start is
    // 13 - 8 = 5 and path[4] is '/', a match; for "java" and "/opt/myjava", path[6] is 'y', so the
    // file is passed over.
    unsigned start = path.length() - name.length();
    if (path[start - 1] != '/') continue;
    if (std::memcmp(path.c_str() + start, name.c_str(), name.length()) != 0) continue;
    return m_listener.foundFile(path);
  }
  return false;
}

bool FindFiles::stopRequested() { return !m_listener.keepSearching(); }

bool FindFiles::skipDirectory(const SString& dir) {
  // An empty text stands for the root, which is never skipped.
  return (!m_tempDir.empty() && equalTexts(dir, m_tempDir.c_str())) ||
         (!m_entryDir.empty() && equalTexts(dir, m_entryDir.c_str())) ||
         equalTexts(dir, "/var/tmp");
}

// The visited list must be kept, because process below finds the directories to delete in it.
DeleteFullDir::DeleteFullDir() : FileNavigator(false, 0, true) {}

bool DeleteFullDir::processFile(const SString& path) {
  deleteOneFile(path);
  return false;
}

bool DeleteFullDir::process(const SString& root) {
  m_undeletedDirs.clear();
  bool result = FileNavigator::process(root);
  // A directory is visited before anything below it, so going backwards deletes children first.
  // With visits r, r/b, r/b/x, r/a, the order is r/a, r/b/x, r/b, r.
  for (size_t i = m_visitedDirs.size(); i-- > 0;) {
    const SString& dir = m_visitedDirs[i];
    bool holdsUndeleted = false;
    for (long j = 0; j < m_undeletedDirs.count && !holdsUndeleted; ++j) {
      holdsUndeleted = isAtOrBelow(m_undeletedDirs.at(j), dir);
    }
    // A directory that still holds an undeleted one is not tried. It need not be recorded itself:
    // its own parents also contain the recorded path and are passed over by the same test.
    if (holdsUndeleted) continue;
    if (!deleteOneFile(dir)) m_undeletedDirs.push_back(dir);
  }
  return result;
}

bool findFilesUnder(const StringDeque& roots, const StringDeque& names,
                    FileFindListener& listener) {
  FindFiles walker(names, listener);
  bool stop = false;
  for (long i = 0; i < roots.count && !stop; ++i) {
    SString root = roots.at(i);
    appendPathSeparator(root);
    stop = walker.process(root);
  }
  return stop;
}

void PlatformImpl::findFiles(const StringDeque& names, FileFindListener& listener) {
  StringDeque roots;
  getJVMSearchPartitions(roots);
  // The result is dropped here; what was found reaches the caller through the listener alone.
  findFilesUnder(roots, names, listener);
}
