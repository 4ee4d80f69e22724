// The mount table where the system offers no more than POSIX: there is none to read, so the
// table stays empty and the walk goes everywhere.
#include "platform/mount_table.h"

const char* MountTable::pseudoFileSystem(const std::string&) { return nullptr; }

void MountTable::load() { m_mounts.clear(); }

void MountTable::parse(const std::string&) { m_mounts.clear(); }
