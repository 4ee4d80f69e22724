#include "platform/process_group.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <vector>

#include "platform/child_end_wakeup.h"
#include "platform/termination.h"

namespace {

// How long one round of reading a captured child waits when nothing arrives; it ends at
// once when output, the end of a stream or a signal arrives.
const int kIdleRoundMilliseconds = 500;
// How long a stop waits for the end of group members before it looks again: those that are
// not the launcher's children end without a word to it. Once SIGKILL is sent, the end is near.
const int kStopLookMilliseconds = 10;
const int kKillLookMilliseconds = 5;

}  // namespace

void RunningChild::poll() {
  if (ended) return;
  pid_t state = waitpid(pid, &waitStatus, WNOHANG);
  if (state == pid) ended = true;
  if (state < 0 && errno != EINTR) ended = true;  // already reaped
}

// The same on every platform: the members are the launcher's children or adopted by it.
void GroupMembers::reapEnded() {
  int status;
  while (waitpid(-m_group, &status, WNOHANG) > 0) {
  }
}

// The grace times of all the groups run at once. SIGTERM may take effect late or never;
// SIGKILL takes effect when each member next runs: the stop waits for that too (for at most
// another grace time), reaping what the launcher adopted, so that no member outlives it.
void stopProcessGroups(const std::vector<GroupToStop>& groups) {
  for (const GroupToStop& group : groups) kill(-group.child->pid, SIGTERM);
  std::vector<GroupToStop> left(groups);
  for (int signal : {SIGTERM, SIGKILL}) {
    if (signal == SIGKILL) {
      for (const GroupToStop& group : left) {
        RunningChild& child = *group.child;
        kill(-child.pid, SIGKILL);
        if (!child.ended) waitForChild(child.pid, &child.waitStatus);
        child.ended = true;
      }
    }
    const long long deadline = nowMilliseconds() + kStopGraceMilliseconds;
    for (;;) {
      std::vector<GroupToStop> still;
      for (const GroupToStop& group : left) {
        group.child->poll();
        group.members->reapEnded();
        if (!group.child->ended || !group.members->allEnded()) still.push_back(group);
      }
      left.swap(still);
      if (left.empty() || nowMilliseconds() >= deadline) break;
      awaitChildEnd(signal == SIGTERM ? kStopLookMilliseconds : kKillLookMilliseconds);
    }
    if (left.empty()) return;
  }
}

void stopProcessGroup(RunningChild& child, GroupMembers& members) {
  stopProcessGroups({{&child, &members}});
}

// A round that yields nothing waits at most kIdleRoundMilliseconds.
void superviseChild(RunningChild& child, GroupMembers& members, CapturedStream* streams,
                    int streamCount, const ChildRunOptions& options, ChildRunResult& result) {
  const long long deadline =
      options.timeLimitSeconds > 0 ? nowMilliseconds() + 1000LL * options.timeLimitSeconds : 0;
  std::vector<char> scratch(kPipeReadSize);
  const int wake = termination::wakeDescriptor();
  // The child's end wakes the wait as its output does, so that it is noticed at once.
  const int ended = childEndDescriptor();
  for (;;) {
    struct pollfd polled[4];
    CapturedStream* source[2];
    nfds_t count = 0;
    for (int i = 0; i < streamCount; ++i) {
      if (streams[i].fd() < 0) continue;
      polled[count] = {streams[i].fd(), POLLIN, 0};
      source[count++] = &streams[i];
    }
    const nfds_t outputs = count;
    if (outputs == 0 && child.ended) break;
    if (ended >= 0 && !child.ended) polled[count++] = {ended, POLLIN, 0};
    if (wake >= 0) polled[count++] = {wake, POLLIN, 0};

    int timeout = child.ended ? 0 : kIdleRoundMilliseconds;
    if (deadline != 0) {
      const long long left = deadline - nowMilliseconds();
      if (left < timeout) timeout = left > 0 ? static_cast<int>(left) : 0;
    }
    int ready = ::poll(polled, count, timeout);
    if (ready < 0 && errno != EINTR) break;
    bool arrived = false;
    for (nfds_t p = 0; ready > 0 && p < outputs; ++p) {
      if (polled[p].revents == 0) continue;
      CapturedStream& stream = *source[p];
      const size_t before = blocksBegun(stream.total());
      if (!stream.readSome(scratch)) stream.close();
      arrived = true;
      // One step for every block begun, as reading the stream block by block would give.
      if (blocksBegun(stream.total()) > before) {
        PlatformImpl::advanceUIProgress(static_cast<long>(blocksBegun(stream.total()) - before));
      }
      if (stream.overLimit()) result.outputExceeded = true;
    }
    if (wake >= 0 && polled[count - 1].revents != 0) termination::drainWakeups();
    if (ended >= 0 && !child.ended) drainChildEnds();

    const bool signalled = termination::requestedSignal() != 0;
    const bool late = deadline != 0 && nowMilliseconds() >= deadline;
    if (child.stoppable && (signalled || late || result.outputExceeded)) {
      if (late && !result.outputExceeded && !signalled) result.timedOut = true;
      for (int i = 0; i < streamCount; ++i) streams[i].close();
      stopProcessGroup(child, members);
      break;
    }
    if (!child.ended) {
      child.poll();
    } else if (!arrived) {
      break;
    }
  }
  if (!child.ended) waitForChild(child.pid, &child.waitStatus);
  child.ended = true;
  for (int i = 0; i < streamCount; ++i) streams[i].close();
}
