// Fixtures of the operations' end-to-end tests: archives packed by launcher-pack and the
// launcher's temporary entries, with the shared child process and file helpers at hand.
#ifndef LAUNCHER_DRIVER_OPERATIONS_TEST_SUPPORT_H
#define LAUNCHER_DRIVER_OPERATIONS_TEST_SUPPORT_H

#include <filesystem>
#include <string>
#include <vector>

#include "support/temporary_entries.h"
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
using test_support::temporaryEntries;
using test_support::temporaryEntriesOnceRemoved;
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

}  // namespace ops_test

#endif
