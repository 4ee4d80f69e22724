// The mount table on Linux: /proc/self/mountinfo.
#include <sys/sysmacros.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/mount_table.h"

namespace {

// File systems that hold no installed program: the kernel's views of processes, devices and
// its own state. Their entries change while they are read, and some block or cost much.
const char* const kPseudoFileSystems[] = {
    "proc",     "sysfs",   "devtmpfs", "devpts",    "cgroup",    "cgroup2",
    "debugfs",  "tracefs", "securityfs", "pstore",  "bpf",       "configfs",
    "fusectl",  "mqueue",  "hugetlbfs", "binfmt_misc",
};

bool hasOption(const std::string& options, const char* option) {
  std::istringstream list(options);
  std::string item;
  while (std::getline(list, item, ',')) {
    if (item == option) return true;
  }
  return false;
}

}  // namespace

const char* MountTable::pseudoFileSystem(const std::string& type) {
  for (const char* pseudo : kPseudoFileSystems) {
    if (type == pseudo) return pseudo;
  }
  return nullptr;
}

void MountTable::load() {
  std::ifstream file("/proc/self/mountinfo");
  std::ostringstream text;
  if (file) text << file.rdbuf();
  parse(text.str());
}

void MountTable::parse(const std::string& text) {
  m_mounts.clear();
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // "id parent major:minor root mount-point options [optional fields...] - type source
    // super-options"
    std::istringstream fields(line);
    std::vector<std::string> field;
    std::string item;
    while (fields >> item) field.push_back(item);
    if (field.size() < 7) continue;
    size_t separator = 6;
    while (separator < field.size() && field[separator] != "-") ++separator;
    if (separator + 1 >= field.size()) continue;
    const std::string& numbers = field[2];
    size_t colon = numbers.find(':');
    if (colon == std::string::npos) continue;
    char* end = nullptr;
    unsigned long major = std::strtoul(numbers.c_str(), &end, 10);
    if (end != numbers.c_str() + colon) continue;
    unsigned long minor = std::strtoul(numbers.c_str() + colon + 1, &end, 10);
    if (*end != '\0' || colon + 1 == numbers.size()) continue;
    Mount mount;
    mount.device = makedev(major, minor);
    mount.type = field[separator + 1];
    mount.indirectMap = mount.type == "autofs" && separator + 3 < field.size() &&
                        hasOption(field[separator + 3], "indirect");
    m_mounts.push_back(mount);
  }
  sortByDevice();
}
