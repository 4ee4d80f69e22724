// The machine's mounts as Solaris' /etc/mnttab shows them, for the tests of the launcher's
// POSIX build on Linux: its mount table reads that file, which Linux does not have. Made from
// the kernel's /proc/self/mountinfo, and shown at /etc/mnttab in a private mount namespace
// only (root is needed for that), so that nobody else sees it.
#ifndef TESTS_SUPPORT_SOLARIS_MOUNT_TABLE_H
#define TESTS_SUPPORT_SOLARIS_MOUNT_TABLE_H

#include <map>
#include <string>

namespace test_support {

// The lines of a mountinfo text in mnttab's format: special, mount point, type, options with
// "dev=" (the device number as stat gives it, in hexadecimal), time, separated by tabs.
// typeOf renames the types of the mount points it names (as a Solaris table would name
// them). A mount point that holds a tab or line feed cannot be written and is left out, as
// is a dev= that does not fit 32 bits.
std::string mnttabOfMountinfo(const std::string& mountinfo,
                              const std::map<std::string, std::string>& typeOf = {});

// The current mounts of this process's namespace (mnttabOfMountinfo of its mountinfo).
std::string currentMnttab(const std::map<std::string, std::string>& typeOf = {});

// Makes /etc/mnttab read text, in the calling process's mount namespace, which must be a
// private one. False, with the reason in problem, when that cannot be done.
bool showMnttab(const std::string& text, std::string* problem);

// In a process of its own: enters a private mount namespace. False with the reason.
bool enterPrivateMountNamespace(std::string* problem);

}  // namespace test_support

#endif  // TESTS_SUPPORT_SOLARIS_MOUNT_TABLE_H
