// The launcher's temporary entries ("twj..." names) in a directory, as the end-to-end tests
// look for what a run left behind.
#ifndef TESTS_SUPPORT_TEMPORARY_ENTRIES_H
#define TESTS_SUPPORT_TEMPORARY_ENTRIES_H

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

// The names in the directory that begin with "twj", sorted; none when it cannot be listed.
std::vector<std::string> temporaryEntries(const std::filesystem::path& directory);
// The same once the directory has had time to lose them: after a hand-over a helper process
// removes the launcher's entries, so this waits on the directory's removal events (for at
// most the given seconds) until none is left, and returns what is still there.
std::vector<std::string> temporaryEntriesOnceRemoved(const std::filesystem::path& directory,
                                                     int seconds);

}  // namespace test_support

#endif  // TESTS_SUPPORT_TEMPORARY_ENTRIES_H
