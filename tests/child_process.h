// Runs a built executable as a child process and collects what it writes, for the end-to-end
// tests. The child's environment is this process's, with the given variables replaced.
#ifndef TESTS_CHILD_PROCESS_H
#define TESTS_CHILD_PROCESS_H

#include <map>
#include <string>
#include <vector>

struct ChildResult {
  int exitStatus = -1;  // -1 when the child did not end normally
  std::string standardOutput;
  std::string standardError;
};

// program and arguments are passed to execv unchanged; workingDirectory empty keeps ours.
ChildResult runChild(const std::string& program, const std::vector<std::string>& arguments,
                     const std::map<std::string, std::string>& environment,
                     const std::string& workingDirectory = std::string());

#endif
