// The members of a child's process group on Linux: while the child runs, the launcher adopts
// what its descendants leave behind (PR_SET_CHILD_SUBREAPER). A stopped group's members are
// reaped here at once instead of lingering as zombies in the group until the system's reaper
// comes by, and the launcher can wait for every member of a program.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <cerrno>

#include "platform/process_group.h"

struct GroupMembers::Tracking {
  bool adopting = false;
};

namespace {

// Children that run side by side (probes) each follow their group: the launcher adopts from
// the first one's start until the last one ends.
int g_adopters = 0;
bool g_adopting = false;

}  // namespace

GroupMembers::GroupMembers() : m_tracking(new Tracking) {
  if (g_adopters++ == 0) g_adopting = prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0;
  m_tracking->adopting = g_adopting;
}

GroupMembers::~GroupMembers() {
  if (--g_adopters == 0 && g_adopting) {
    prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0);
    g_adopting = false;
  }
}

void GroupMembers::enterChild() {}

void GroupMembers::childStarted(pid_t group) { m_group = group; }

bool GroupMembers::allEnded() { return kill(-m_group, 0) != 0 && errno == ESRCH; }

// None is left once the launcher has no child in the group any more, since each one still
// running descends from the ended shell and was adopted.
void GroupMembers::waitForAll() {
  int status;
  for (;;) {
    if (waitpid(-m_group, &status, 0) < 0 && errno != EINTR) return;
  }
}
