/*
 * Creates a unique directory below /tmp, fills it on request and deletes it in the destructor.
 * Creating directories and links throws on failure, while removal drops file system errors and
 * reports only whether the directory is gone.
 */
#include "support/scratch_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "support/test_text.h"

namespace fs = std::filesystem;

namespace test_support {

namespace {

// Makes every directory of the tree writable and searchable again, so that it can be removed.
void unlockTree(const std::string& root) {
  std::error_code ignored;
  // The root is unlocked first, or the iterator could not open it. Directories below are unlocked
  // while the iterator stands on them, since the increment is what opens them.
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (auto it = fs::recursive_directory_iterator(
           root, fs::directory_options::skip_permission_denied, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // is_directory follows links, so the second test keeps the mode of a link's target, perhaps
    // outside the tree, unchanged.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
}

}  // namespace

ScratchDirectory::ScratchDirectory(const std::string& prefix, bool worldSearchable) {
  std::string pattern = "/tmp/" + prefix + "XXXXXX";
  // mkdtemp replaces the six X in place, so pattern holds the real name afterwards.
  if (mkdtemp(&pattern[0]) == nullptr) throw std::runtime_error("mkdtemp failed: " + pattern);
  char resolved[PATH_MAX];
  m_path = realpath(pattern.c_str(), resolved) ? resolved : pattern;
  if (worldSearchable) chmod(m_path.c_str(), 0755);
}

ScratchDirectory::~ScratchDirectory() { remove(); }

std::string ScratchDirectory::write(const std::string& relative, const std::string& content,
                                    bool executable) const {
  const std::string full = path(relative);
  writeFile(full, content, executable);
  return full;
}

std::string ScratchDirectory::directory(const std::string& relative) const {
  const std::string full = path(relative);
  fs::create_directories(full);
  return full;
}

std::string ScratchDirectory::symlink(const std::string& relative,
                                      const std::string& target) const {
  const std::string full = path(relative);
  fs::create_directories(fs::path(full).parent_path());
  fs::create_symlink(target, full);
  return full;
}

bool ScratchDirectory::exists(const std::string& relative) const {
  struct stat info;
  return lstat(path(relative).c_str(), &info) == 0;
}

// Can run twice, by an explicit call and then from the destructor: with the path gone, the steps
// do nothing and the result is true.
bool ScratchDirectory::remove() {
  std::error_code ignored;
  unlockTree(m_path);
  unlockTree(m_path);  // a second pass reaches what the first could not list
  fs::remove_all(m_path, ignored);
  return !fs::exists(fs::symlink_status(m_path, ignored));
}

}  // namespace test_support
