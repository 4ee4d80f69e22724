// The processes that probes leave behind outside their own process groups (a program started
// with setsid, say): the part of ending them that differs by platform. On Linux the launcher
// adopts them while its children run (the child subreaper, process_group_linux.cc), so they
// are found among its own children (adopted_processes_linux.cc). Where the system offers no
// more than POSIX they cannot be found, and only the probes' groups end
// (adopted_processes_posix.cc). Private to launcher/platform.
#ifndef LAUNCHER_PLATFORM_ADOPTED_PROCESSES_H
#define LAUNCHER_PLATFORM_ADOPTED_PROCESSES_H

#include <sys/types.h>

#include <vector>

class AdoptedProcesses {
 public:
  // Remembers which children the launcher has now: those are its own, never adopted.
  AdoptedProcesses();

  // The children of the launcher that it did not have at construction, less the given ones
  // (the probes it started itself). Empty where children cannot be listed.
  std::vector<pid_t> current(const std::vector<pid_t>& started) const;

 private:
  [[maybe_unused]] std::vector<pid_t> m_before;  // sorted; where children can be listed
};

#endif  // LAUNCHER_PLATFORM_ADOPTED_PROCESSES_H
