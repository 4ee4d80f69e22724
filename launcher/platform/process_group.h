// The supervision of a child in a process group of its own: its captured streams read as
// data arrives, its time and output limits, the stop of the whole group, and the members
// that outlive the shell which started them. Private to launcher/platform.
//
// Following the members is the platform's part (process_group_linux.cc: the launcher adopts
// them as their subreaper; process_group_posix.cc: the plain version).
#ifndef LAUNCHER_PLATFORM_PROCESS_GROUP_H
#define LAUNCHER_PLATFORM_PROCESS_GROUP_H

#include <sys/types.h>

#include <memory>
#include <vector>

#include "platform/output_capture.h"
#include "platform/platform_impl.h"

// A child that leads a process group of its own (the one executeProcess waits for, the shell
// of a probe), and how it ended.
struct RunningChild {
  pid_t pid;
  bool stoppable;
  bool ended = false;
  int waitStatus = 0;

  // Notes, without blocking, whether the child has ended.
  void poll();
};

// The members of one child's process group, followed from before the child is created until
// the scope ends: a stopped group's members are gone only when all of them are, and once a
// signal was passed on to a program, the launcher waits for the whole program, not only for
// the shell that ran it.
class GroupMembers {
 public:
  // Before the child is created.
  GroupMembers();
  ~GroupMembers();
  GroupMembers(const GroupMembers&) = delete;
  GroupMembers& operator=(const GroupMembers&) = delete;

  // In the new child, before it runs its program.
  void enterChild();
  // In the launcher, once the child (the group's leader) exists.
  void childStarted(pid_t group);
  // Collects members that have ended, without blocking.
  void reapEnded();
  // Whether every member has ended; the child itself is waited for apart.
  bool allEnded();
  // Waits until every member has ended.
  void waitForAll();

  struct Tracking;

 private:
  pid_t m_group = 0;
  std::unique_ptr<Tracking> m_tracking;
};

// A stopped process group gets this long between SIGTERM and SIGKILL, and as long again for
// SIGKILL to take effect.
const int kStopGraceMilliseconds = 2000;

// A process group to stop: its leader, the launcher's child, and the group's members.
struct GroupToStop {
  RunningChild* child;
  GroupMembers* members;
};

// Stops the process groups together: SIGTERM to each, then after one grace time for all of
// them SIGKILL to whatever is left of each, and each child reaped.
void stopProcessGroups(const std::vector<GroupToStop>& groups);
// The same for one group.
void stopProcessGroup(RunningChild& child, GroupMembers& members);

// Waits for the child while reading its captured streams (if any) as their data arrives, so
// that the child never blocks on one while the launcher waits on the other, until both reach
// their end, or the child has ended and nothing more comes (descendants that keep a pipe open
// do not hold the launcher). Stops a stoppable child that runs past its time, writes past its
// limit or meets a termination signal.
void superviseChild(RunningChild& child, GroupMembers& members, CapturedStream* streams,
                    int streamCount, const ChildRunOptions& options, ChildRunResult& result);

#endif  // LAUNCHER_PLATFORM_PROCESS_GROUP_H
