/*
 * Loads the mount table into two sorted vectors and answers the directory walk's questions by
 * binary search. Each load replaces the former contents: parse clears both vectors, addLine fills
 * them line by line, and index sorts them, which the lookups require. The lookups change nothing.
 */
#include "platform/mount_table.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

#include "core/system_error.h"

namespace {

const char kAutomounter[] = "autofs";

}  // namespace

bool MountTable::load(std::string* problem) { return loadFrom(systemTablePath(), problem); }

bool MountTable::loadFrom(const std::string& path, std::string* problem) {
  std::ifstream file(path);
  if (!file) {
    // Saved at once, since later calls may overwrite errno.
    const int error = errno;
    m_mounts.clear();
    m_mountPoints.clear();
    if (problem != nullptr) *problem = systemError(path, error);
    return false;
  }
  std::ostringstream text;
  text << file.rdbuf();
  parse(text.str());
  return true;
}

void MountTable::parse(const std::string& text) {
  m_mounts.clear();
  m_mountPoints.clear();
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) addLine(line);
  index();
}

void MountTable::index() {
  // Several mounts can share a device; the stable sort keeps their table order, so lower_bound
  // finds the first listed.
  std::stable_sort(m_mounts.begin(), m_mounts.end(),
                   [](const Mount& a, const Mount& b) { return a.device < b.device; });
  std::sort(m_mountPoints.begin(), m_mountPoints.end());
  // unique removes only neighbouring duplicates and therefore needs the sorted order.
  m_mountPoints.erase(std::unique(m_mountPoints.begin(), m_mountPoints.end()),
                      m_mountPoints.end());
}

const char* MountTable::skippedFileSystem(dev_t device, bool mountRoot) const {
  auto mount = std::lower_bound(m_mounts.begin(), m_mounts.end(), device,
                                [](const Mount& m, dev_t d) { return m.device < d; });
  // An unlisted device is walked.
  if (mount == m_mounts.end() || mount->device != device) return nullptr;
  if (mount->type == kAutomounter) {
    return mountRoot && mount->indirectMap ? nullptr : kAutomounter;
  }
  return pseudoFileSystem(mount->type);
}

bool MountTable::isMountPoint(const std::string& path) const {
  return std::binary_search(m_mountPoints.begin(), m_mountPoints.end(), path);
}
