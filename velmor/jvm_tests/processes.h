// Other processes for the tests: a file held open by another process, and a program run to
// its end with its output captured.
//
// A file held open by another process (os2_hold_open) on the machine that is configured now,
// for as long as the object lives. The constructor returns once the other process has the file open.
#ifndef VELMOR_JVM_TESTS_PROCESSES_H
#define VELMOR_JVM_TESTS_PROCESSES_H

#include <string>
#include <vector>

#include "simulated_machine.h"
#include "support/holding_child.h"

namespace velmor_test {

class HeldFile {
 public:
  explicit HeldFile(const std::string& os2Path, const std::string& share = "deny-none");
  // Held instead by a host program that knows nothing of the machine: a shell that opens the
  // host file `hostPath` for reading.
  struct ByHostShell {};
  HeldFile(ByHostShell, const std::string& hostPath);

  // "open", or "error RC" when the other process could not open the file.
  const std::string& state() const { return m_holder.firstLine(); }

 private:
  test_support::HoldingChild m_holder;
};

struct ProgramResult {
  int exitStatus = -1;  // -1 when it did not end normally
  std::string output;   // standard output
};

// Runs `argv` with `environment` and waits for it to end.
ProgramResult runProgram(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment);

// This process's environment with the variables that make a child see the machine that is
// configured now.
std::vector<std::string> machineEnvironment();

}  // namespace velmor_test

#endif
