// A root directory of a test's own, for a program that walks the whole file system: in a
// private mount namespace, "/" becomes an empty file system that shows the system's programs
// and libraries (/usr, /bin, /lib..., /etc; left out for a walk in the test's own process),
// /dev, a fresh /proc and /sys, an empty /tmp, and the directories that the test names, at
// their own paths. The machine's Java runtimes in /usr/lib/jvm are hidden; the test names
// those it wants seen. So whatever else lies on the machine (in /tmp, /opt, /home, the other
// build trees) cannot be met by the walk.
//
// For runProcessPrepared: call enterOwnRoot in the child. It needs root (a mount namespace);
// canHaveOwnRoot says whether the tests can have one.
#ifndef TESTS_SUPPORT_OWN_ROOT_H
#define TESTS_SUPPORT_OWN_ROOT_H

#include <string>
#include <vector>

namespace test_support {

bool canHaveOwnRoot();

// at: an empty directory of the test (its scratch directory's), which becomes the root.
// shown: directories to show at their paths (absolute, links resolved). withSystem: the
// system's programs and libraries too. False with the reason in problem.
bool enterOwnRoot(const std::string& at, const std::vector<std::string>& shown,
                  std::string* problem, bool withSystem = true);

}  // namespace test_support

#endif  // TESTS_SUPPORT_OWN_ROOT_H
