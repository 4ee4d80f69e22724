// Runs a program as a real child process for the end-to-end tests: given arguments (argv[0]
// included), environment, working directory and standard input; collects standard output,
// standard error and the exit status.
#ifndef TESTS_SUPPORT_TEST_PROCESS_H
#define TESTS_SUPPORT_TEST_PROCESS_H

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

struct ProcessResult {
  std::string out;
  std::string err;
  int status = -1;  // the exit status, or -1 when the child did not exit normally
};

// program is the file to execute; args[0] is what the child sees as its name; environment
// is the child's whole environment (environmentWith gives the test's own with changes). An
// empty directory keeps the current one. The input is written whole to the child's standard
// input, which is then closed, so the input must be small; without one a read meets its end.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& environment,
                         const std::string& directory = "", const std::string& input = "");

// As runProcess, with prepare run in the child before the program: it returns false (with
// the reason in its argument, which the child then writes to its standard error) to end the
// child with status 125 instead.
ProcessResult runProcessPrepared(const std::string& program, const std::vector<std::string>& args,
                                 const std::vector<std::string>& environment,
                                 const std::string& directory,
                                 const std::function<bool(std::string*)>& prepare);

// The texts as the null-ended array that exec and posix_spawn take; it points into texts,
// which must outlive it.
std::vector<char*> pointers(std::vector<std::string>& texts);

// True while the process exists and has not ended (a zombie has ended).
bool running(long pid);
// The process ids in the file, one a line as a shell writes "$!" or "$$"; none when the file
// cannot be read.
std::vector<long> pidsIn(const std::string& path);

// The test's own environment with the named variables replaced (value null: removed), and
// without JAVA_HOME unless it is named.
std::vector<std::string> environmentWith(
    const std::vector<std::pair<std::string, const char*>>& changes);

}  // namespace test_support

#endif  // TESTS_SUPPORT_TEST_PROCESS_H
