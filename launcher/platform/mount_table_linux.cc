// The mount table on Linux: /proc/self/mountinfo. Its lines read
//   id parent major:minor root mount-point options [optional fields...] - type source
//   super-options
// with the fields separated by one blank. The kernel writes a blank, tab, line feed or
// backslash inside a field as an octal escape (\040, \011, \012, \134), so a field splits
// only at blanks and tabs: a vertical tab, form feed or carriage return stands raw in a
// mount point and belongs to it.
#include <sys/sysmacros.h>

#include <cstdint>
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

std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (start <= line.size()) {
    size_t end = line.find_first_of(" \t", start);
    if (end == std::string::npos) end = line.size();
    if (end > start) fields.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

// A field with the kernel's octal escapes replaced by the bytes they stand for.
std::string unescaped(const std::string& field) {
  std::string text;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const char* digits = field.c_str() + i + 1;
      bool octal = true;
      for (int k = 0; k < 3; ++k) octal = octal && digits[k] >= '0' && digits[k] <= '7';
      if (octal && digits[0] <= '3') {
        text.push_back(static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 +
                                         (digits[2] - '0')));
        i += 3;
        continue;
      }
    }
    text.push_back(field[i]);
  }
  return text;
}

// A decimal number of at most 32 bits, digits only: no sign, no blank, no other character.
bool decimal32(const std::string& text, size_t from, size_t to, uint32_t& value) {
  if (from >= to) return false;
  uint64_t number = 0;
  for (size_t i = from; i < to; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    number = number * 10 + static_cast<uint64_t>(text[i] - '0');
    if (number > UINT32_MAX) return false;
  }
  value = static_cast<uint32_t>(number);
  return true;
}

bool hasOption(const std::string& options, const char* option) {
  std::istringstream list(options);
  std::string item;
  while (std::getline(list, item, ',')) {
    if (item == option) return true;
  }
  return false;
}

}  // namespace

const char* MountTable::systemTablePath() { return "/proc/self/mountinfo"; }

const char* MountTable::pseudoFileSystem(const std::string& type) {
  for (const char* pseudo : kPseudoFileSystems) {
    if (type == pseudo) return pseudo;
  }
  return nullptr;
}

void MountTable::addLine(const std::string& line) {
  const std::vector<std::string> field = fieldsOf(line);
  if (field.size() < 7) return;
  size_t separator = 6;
  while (separator < field.size() && field[separator] != "-") ++separator;
  if (separator + 1 >= field.size()) return;
  const std::string& numbers = field[2];
  const size_t colon = numbers.find(':');
  uint32_t major;
  uint32_t minor;
  if (colon == std::string::npos || !decimal32(numbers, 0, colon, major) ||
      !decimal32(numbers, colon + 1, numbers.size(), minor)) {
    return;
  }
  Mount mount;
  mount.device = makedev(major, minor);
  mount.type = unescaped(field[separator + 1]);
  mount.indirectMap = mount.type == "autofs" && separator + 3 < field.size() &&
                      hasOption(field[separator + 3], "indirect");
  m_mounts.push_back(mount);
  m_mountPoints.push_back(unescaped(field[4]));
}
