// A child process that holds something (a file open, say) for as long as the object lives:
// started with its arguments and environment, it says on its first line of standard output
// that it holds it (or why not), then waits until its standard input ends. The constructor
// returns once that first line has come; the end closes the child's input and reaps it.
#ifndef TESTS_SUPPORT_HOLDING_CHILD_H
#define TESTS_SUPPORT_HOLDING_CHILD_H

#include <sys/types.h>

#include <string>
#include <vector>

namespace test_support {

class HoldingChild {
 public:
  // argv[0] is the file to execute. Without an environment the child gets this process's.
  explicit HoldingChild(const std::vector<std::string>& argv);
  HoldingChild(const std::vector<std::string>& argv, const std::vector<std::string>& environment);
  ~HoldingChild();
  HoldingChild(const HoldingChild&) = delete;
  HoldingChild& operator=(const HoldingChild&) = delete;

  // The child's first line, without its newline; empty when it could not be started.
  const std::string& firstLine() const { return m_firstLine; }

 private:
  void start(const std::vector<std::string>& argv, char* const* envp);
  pid_t m_pid = -1;
  int m_input = -1;
  std::string m_firstLine;
};

// The arguments of a host shell that opens the file hostPath for reading (O_RDONLY) or
// appending (O_WRONLY), says "open", and holds it open: a program that knows nothing of
// locks or of the OS/2 layer.
std::vector<std::string> shellHoldingOpen(const std::string& hostPath, int access);

}  // namespace test_support

#endif  // TESTS_SUPPORT_HOLDING_CHILD_H
