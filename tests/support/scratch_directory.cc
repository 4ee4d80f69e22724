#include "support/scratch_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace test_support {

namespace {

// Makes every directory of the tree writable and searchable again, so that it can be removed.
void unlockTree(const std::string& root) {
  std::error_code ignored;
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (auto it = fs::recursive_directory_iterator(
           root, fs::directory_options::skip_permission_denied, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
}

}  // namespace

ScratchDirectory::ScratchDirectory(const std::string& prefix, bool worldSearchable) {
  std::string pattern = "/tmp/" + prefix + "XXXXXX";
  if (mkdtemp(&pattern[0]) == nullptr) throw std::runtime_error("mkdtemp failed: " + pattern);
  char resolved[PATH_MAX];
  m_path = realpath(pattern.c_str(), resolved) ? resolved : pattern;
  if (worldSearchable) chmod(m_path.c_str(), 0755);
}

ScratchDirectory::~ScratchDirectory() { remove(); }

bool ScratchDirectory::remove() {
  std::error_code ignored;
  unlockTree(m_path);
  unlockTree(m_path);  // a second pass reaches what the first could not list
  fs::remove_all(m_path, ignored);
  return !fs::exists(fs::symlink_status(m_path, ignored));
}

}  // namespace test_support
