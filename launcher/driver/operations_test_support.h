// Fixtures of the operations' end-to-end tests: archives packed by launcher-pack and the
// launcher's temporary entries, with the shared child process and file helpers at hand.
#ifndef LAUNCHER_DRIVER_OPERATIONS_TEST_SUPPORT_H
#define LAUNCHER_DRIVER_OPERATIONS_TEST_SUPPORT_H

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_process.h"
#include "support/test_text.h"

namespace ops_test {

using test_support::contains;
using test_support::environmentWith;
using test_support::lines;
using test_support::occurrences;
using test_support::ProcessResult;
using test_support::readFile;
using test_support::runProcess;
using test_support::writeFile;

// One archive member for launcher-pack: its type (by name), file id and file.
struct Member {
  std::string type;
  long id;
  std::filesystem::path file;
};

// Packs the launcher with the members into output; fails the test on an error.
void pack(const std::string& packTool, const std::string& launcher,
          const std::vector<Member>& members, const std::filesystem::path& output);

// The entries of a directory whose names begin with "twj" (the launcher's temporary files).
std::vector<std::string> temporaryEntries(const std::filesystem::path& directory);
// The same once the directory has had time to lose them: after a hand-over a helper process
// removes the launcher's entries, so this waits on the directory's removal events (for at
// most the given seconds) until none is left, and returns what is still there.
std::vector<std::string> temporaryEntriesOnceRemoved(const std::filesystem::path& directory,
                                                     int seconds);

}  // namespace ops_test

#endif
