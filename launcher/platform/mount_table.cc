#include "platform/mount_table.h"

#include <algorithm>

namespace {

const char kAutomounter[] = "autofs";

}  // namespace

void MountTable::sortByDevice() {
  std::stable_sort(m_mounts.begin(), m_mounts.end(),
                   [](const Mount& a, const Mount& b) { return a.device < b.device; });
}

const char* MountTable::skippedFileSystem(dev_t device, bool mountRoot) const {
  auto mount = std::lower_bound(m_mounts.begin(), m_mounts.end(), device,
                                [](const Mount& m, dev_t d) { return m.device < d; });
  if (mount == m_mounts.end() || mount->device != device) return nullptr;
  if (mount->type == kAutomounter) {
    return mountRoot && mount->indirectMap ? nullptr : kAutomounter;
  }
  return pseudoFileSystem(mount->type);
}
