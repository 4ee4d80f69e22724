// The read of one directory whole: its status first, then its entries, each with whether
// it is a directory (directory_entry_type.h). Where and when it runs is the read-ahead's
// choice (directory_read_ahead_unix.cc).
#include "platform/directory_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/directory_entry_type.h"
#include "platform/mount_table.h"

void readDirectory(const std::string& path, bool parentKnown, dev_t parentDevice,
                   const MountTable& mounts, const std::atomic<bool>& stopping,
                   DirectoryListing& listing) {
  listing = DirectoryListing();
  listing.outcome = DirectoryListing::kUnlistable;
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
  listing.examined = true;
  listing.device = info.st_dev;
  listing.inode = info.st_ino;
  bool mountRoot = !parentKnown || info.st_dev != parentDevice;
  if (const char* type = mounts.skippedFileSystem(info.st_dev, mountRoot)) {
    listing.outcome = DirectoryListing::kSkippedFileSystem;
    listing.fileSystem = type;
    return;
  }
  // Never through a link, even one put in the directory's place since it was listed; never
  // inherited by the programs that the walk's listener starts.
  int descriptor = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return;
  DIR* directory = fdopendir(descriptor);
  if (directory == nullptr) {
    close(descriptor);
    return;
  }
  std::string prefix = path;
  if (prefix.empty() || prefix.back() != '/') prefix += '/';
  while (struct dirent* entry = readdir(directory)) {
    const char* name = entry->d_name;
    // The offsets of the listing have 31 bits; no real directory comes near.
    if (listing.names.size() + std::strlen(name) + 1 >= 0x7FFFFFFFu) break;
    if (listing.entries.size() % 1024 == 1023 && stopping.load(std::memory_order_relaxed)) break;
    if (std::char_traits<char>::compare(name, ".", 2) == 0 ||
        std::char_traits<char>::compare(name, "..", 3) == 0) {
      continue;
    }
    const bool isDirectory = isListedDirectory(*entry, descriptor, prefix, mounts);
    listing.entries.push_back(
        static_cast<uint32_t>(listing.names.size() * 2 + (isDirectory ? 1 : 0)));
    listing.names.append(name);
    listing.names.push_back('\0');
  }
  closedir(directory);
  listing.outcome = DirectoryListing::kListed;
}
