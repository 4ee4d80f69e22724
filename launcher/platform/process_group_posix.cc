// The members of a child's process group where the system offers no more than POSIX: the
// launcher cannot adopt them; the system's reaper collects those that outlive the shell.
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>

#include "platform/process_group.h"

struct GroupMembers::Tracking {};

GroupMembers::GroupMembers() : m_tracking(new Tracking) {}

GroupMembers::~GroupMembers() {}

void GroupMembers::enterChild() {}

void GroupMembers::childStarted(pid_t group) { m_group = group; }

void GroupMembers::reapEnded() {
  int status;
  while (waitpid(-m_group, &status, WNOHANG) > 0) {
  }
}

bool GroupMembers::allEnded() { return kill(-m_group, 0) != 0 && errno == ESRCH; }

void GroupMembers::waitForAll() {
  int status;
  for (;;) {
    if (waitpid(-m_group, &status, 0) < 0 && errno != EINTR) return;
  }
}
