// One directory read whole into a listing: the read that the walk of FileNavigator makes
// of each directory, on the walking thread or on a reader thread of DirectoryReadAhead
// (directory_read_ahead.h), which decides when and where each one is read.
#ifndef LAUNCHER_PLATFORM_DIRECTORY_LISTING_H
#define LAUNCHER_PLATFORM_DIRECTORY_LISTING_H

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class MountTable;

// One directory read whole, entries in the order the system listed them.
struct DirectoryListing {
  enum Outcome {
    kUnlistable,           // missing, no directory, or it could not be opened
    kListed,
    kSkippedFileSystem,    // on a file system the walk stays out of (fileSystem names it)
    kNotRead,              // left for the walking thread to read, or to skip
  };
  Outcome outcome = kNotRead;
  const char* fileSystem = nullptr;
  bool examined = false;   // device and inode hold the directory's identity
  dev_t device = 0;
  ino_t inode = 0;
  std::string names;       // each name followed by a zero byte
  std::vector<uint32_t> entries;  // offset of the name in names, times 2, plus 1 for a directory

  size_t count() const { return entries.size(); }
  const char* name(size_t i) const { return names.c_str() + (entries[i] >> 1); }
  bool isDirectory(size_t i) const { return (entries[i] & 1) != 0; }
};

// Reads the directory whole. Its own status comes first: it names the file system, and for
// an automount point it must come without opening the directory, which would mount it. The
// parent's device, when known, tells whether the directory is the root of a mount. A walk
// that has ended stops its readers inside a long listing too (stopping).
void readDirectory(const std::string& path, bool parentKnown, dev_t parentDevice,
                   const MountTable& mounts, const std::atomic<bool>& stopping,
                   DirectoryListing& listing);

#endif  // LAUNCHER_PLATFORM_DIRECTORY_LISTING_H
