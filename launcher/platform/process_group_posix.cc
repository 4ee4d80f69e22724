// The members of a child's process group where the system offers no more than POSIX. The
// launcher cannot adopt them: those that outlive the shell belong to the system's reaper,
// which may leave them as zombies in the group for a while, so the group's existence does
// not tell whether they run. Instead every member holds the write end of a pipe, inherited
// from the child and kept across exec; the launcher holds the read end, whose end of file
// comes when the last member has ended (an ended process holds no descriptor). A member that
// closes descriptors it did not open, or leaves them to a daemon, is followed only as long
// as the group exists. A process closes its descriptors a moment before it has ended for
// good; the launcher gives the group that moment to disappear (at once where the system's
// reaper collects the ended members).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/child_process.h"
#include "platform/process_group.h"

namespace {

// How long the group may take to disappear once its members have closed the pipe.
const int kEndingMilliseconds = 100;

bool groupGone(pid_t group) { return kill(-group, 0) != 0 && errno == ESRCH; }

}  // namespace

struct GroupMembers::Tracking {
  Pipe held;          // the write end goes to the child, without close-on-exec
  bool following = false;
  bool settled = false;  // the pipe's end has come and the moment after it has passed

  // Whether every member has ended, waiting at most timeout milliseconds for the pipe's end
  // (-1: no limit).
  bool allEnded(pid_t group, int timeout) {
    if (settled) return true;
    if (!ended(timeout)) return false;
    const long long deadline = nowMilliseconds() + kEndingMilliseconds;
    while (!groupGone(group) && nowMilliseconds() < deadline) ::poll(nullptr, 0, 2);
    settled = true;
    return true;
  }

  // Whether the pipe's end has come, waiting at most timeout milliseconds (-1: no limit).
  bool ended(int timeout) {
    for (;;) {
      struct pollfd watched = {held.readEnd.get(), POLLIN, 0};
      const int ready = ::poll(&watched, 1, timeout);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return ready < 0;
      char byte;
      ssize_t n;
      do {
        n = read(held.readEnd.get(), &byte, 1);
      } while (n < 0 && errno == EINTR);
      // Nobody writes to it: only its end (or an error) makes it readable.
      return n <= 0;
    }
  }
};

GroupMembers::GroupMembers() : m_tracking(new Tracking) {
  // Closed on exec until the child clears the flag on its own copy, so that no other child of
  // the launcher holds it.
  m_tracking->following = m_tracking->held.open() && m_tracking->held.closeOnExec();
  if (!m_tracking->following) {
    m_tracking->held.readEnd.reset();
    m_tracking->held.writeEnd.reset();
  }
}

GroupMembers::~GroupMembers() {}

void GroupMembers::enterChild() {
  if (!m_tracking->following) return;
  m_tracking->held.readEnd.reset();
  fcntl(m_tracking->held.writeEnd.get(), F_SETFD, 0);
  m_tracking->held.writeEnd.release();  // the child's program keeps it
}

void GroupMembers::childStarted(pid_t group) {
  m_group = group;
  m_tracking->held.writeEnd.reset();
}

bool GroupMembers::allEnded() {
  if (groupGone(m_group)) return true;
  return m_tracking->following && m_tracking->allEnded(m_group, 0);
}

void GroupMembers::waitForAll() {
  if (m_tracking->following) {
    m_tracking->allEnded(m_group, -1);
    return;
  }
  int status;
  for (;;) {
    if (waitpid(-m_group, &status, 0) < 0 && errno != EINTR) return;
  }
}
