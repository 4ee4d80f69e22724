// The mount table of the POSIX build, in the format of Solaris' /etc/mnttab: one mount a
// line, five fields separated by tabs (a blank belongs to its field)
//   special  mount-point  type  options  time
// and among the comma-separated options "dev=" with the file system's device number in
// hexadecimal, as a 32-bit program's stat gives it (a 64-bit Solaris build would widen it
// with makedevice). The pseudo file systems are Solaris': the views of processes, contracts,
// kernel objects, the mount table itself, shares and descriptors, and the device trees.
#include <cstdint>
#include <sstream>

#include "platform/mount_table.h"

namespace {

const char* const kPseudoFileSystems[] = {
    "proc", "ctfs", "objfs", "mntfs", "sharefs", "fd", "devfs", "dev",
};

std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream text(line);
  std::string field;
  while (std::getline(text, field, '\t')) fields.push_back(field);
  return fields;
}

// A hexadecimal number of at most 32 bits, digits only: no sign, no "0x", nothing else.
bool hexadecimal32(const std::string& text, uint32_t& value) {
  if (text.empty()) return false;
  uint64_t number = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return false;
    }
    number = number * 16 + static_cast<uint64_t>(digit);
    if (number > UINT32_MAX) return false;
  }
  value = static_cast<uint32_t>(number);
  return true;
}

}  // namespace

const char* MountTable::systemTablePath() { return "/etc/mnttab"; }

const char* MountTable::pseudoFileSystem(const std::string& type) {
  for (const char* pseudo : kPseudoFileSystems) {
    if (type == pseudo) return pseudo;
  }
  return nullptr;
}

void MountTable::addLine(const std::string& line) {
  const std::vector<std::string> field = fieldsOf(line);
  if (field.size() < 4 || field.size() > 5 || field[1].empty() || field[1][0] != '/' ||
      field[2].empty()) {
    return;
  }
  m_mountPoints.push_back(field[1]);
  std::istringstream options(field[3]);
  std::string option;
  bool hasDevice = false;
  bool indirect = false;
  uint32_t device = 0;
  bool badDevice = false;
  while (std::getline(options, option, ',')) {
    if (option.compare(0, 4, "dev=") == 0) {
      hasDevice = hexadecimal32(option.substr(4), device);
      badDevice = !hasDevice;
    }
    if (option == "indirect") indirect = true;
  }
  if (!hasDevice || badDevice) return;
  Mount mount;
  mount.device = static_cast<dev_t>(device);
  mount.type = field[2];
  mount.indirectMap = mount.type == "autofs" && indirect;
  m_mounts.push_back(mount);
}
