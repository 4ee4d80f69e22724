// Runs a program as a real child process for the driver's end-to-end tests: given
// arguments (argv[0] included), environment and working directory; collects standard
// output, standard error and the exit status.
#ifndef LAUNCHER_DRIVER_TEST_PROCESS_H
#define LAUNCHER_DRIVER_TEST_PROCESS_H

#include <string>
#include <vector>

struct ProcessResult {
  std::string out;
  std::string err;
  int status = -1;  // the exit status, or -1 when the child did not exit normally
};

// program is the file to execute; args[0] is what the child sees as its name. An empty
// directory keeps the current one.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& environment,
                         const std::string& directory = "");

// The test's own environment with the named variables replaced (value null: removed).
std::vector<std::string> environmentWith(
    const std::vector<std::pair<std::string, const char*>>& changes);

#endif  // LAUNCHER_DRIVER_TEST_PROCESS_H
