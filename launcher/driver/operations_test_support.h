// Fixtures of the operations' end-to-end tests: a child process with standard input, archives
// packed by launcher-pack, and the small files (descriptions, scripts) the tests build.
#ifndef LAUNCHER_DRIVER_OPERATIONS_TEST_SUPPORT_H
#define LAUNCHER_DRIVER_OPERATIONS_TEST_SUPPORT_H

#include <filesystem>
#include <string>
#include <vector>

namespace ops_test {

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;  // the exit status, or -1 when the child did not exit normally
};

// Runs the program (args[0] is what it sees as its name) in the directory with the given
// environment entries added to the test's own, feeding it the input on standard input.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
               const std::string& directory, const std::vector<std::string>& environment,
               const std::string& input = "");

void writeFile(const std::filesystem::path& path, const std::string& text, bool executable = false);
std::string readFile(const std::filesystem::path& path);
std::vector<std::string> lines(const std::string& text);
bool contains(const std::string& text, const std::string& part);
// How often the part occurs in the text.
int occurrences(const std::string& text, const std::string& part);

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
