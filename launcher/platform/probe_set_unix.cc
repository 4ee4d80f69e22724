#include "platform/probe_set.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/adopted_processes.h"
#include "platform/child_end_wakeup.h"
#include "platform/child_process.h"
#include "platform/output_capture.h"
#include "platform/process_group.h"
#include "platform/termination.h"

namespace {

// How long one wait for the end of group members lasts before it looks again: those that are
// not the launcher's children end without a word to it.
const int kMemberPollMilliseconds = 10;
// Adopted processes may leave processes of their own, adopted in turn: so many rounds.
const int kAdoptedRounds = 4;

}  // namespace

struct ProbeSet::Probe {
  int number = 0;
  RunningChild leader{0, true};  // the shell, which leads the group; ended once reaped
  GroupMembers members;          // made before the child, which it follows
  SString out;
  SString err;
  std::unique_ptr<CapturedStream> streams[2];
  long long deadline = 0;
  ChildRunResult result;
  bool exited = false;  // the shell has ended; its zombie keeps the group's id until reaped
  bool ended = false;   // the group is gone and the outcome complete
  long steps = 0;

  // Reads what the stream holds and counts the blocks begun; false once it has ended.
  bool read(int i, std::vector<char>& scratch) {
    CapturedStream& stream = *streams[i];
    const size_t before = blocksBegun(stream.total());
    const bool open = stream.readSome(scratch);
    steps += static_cast<long>(blocksBegun(stream.total()) - before);
    if (stream.overLimit()) result.outputExceeded = true;
    return open;
  }
  // What is left in the pipes once the writers are gone (or stopped): read without waiting.
  void drain(std::vector<char>& scratch) {
    for (int i = 0; i < 2; ++i) {
      while (streams[i]->fd() >= 0 && !result.outputExceeded) {
        const unsigned long long before = streams[i]->total();
        if (!read(i, scratch)) streams[i]->close();
        if (streams[i]->total() == before) break;  // nothing more now: a writer lives on
      }
      streams[i]->close();
    }
  }
};

// The launcher keeps adopting what the probes leave for as long as the set lives, and knows
// the children it had before.
struct ProbeSet::Adoption {
  GroupMembers scope;
  AdoptedProcesses processes;
};

// The scratch buffer serves only output kept whole (CAPTURE_ALL); bounded capture reads into
// the stream's own room.
ProbeSet::ProbeSet() : m_scratch(64 * 1024), m_adoption(new Adoption) {}

ProbeSet::~ProbeSet() {
  std::vector<int> all;
  for (const std::unique_ptr<Probe>& probe : m_probes) all.push_back(probe->number);
  discard(all);
  endAdopted();
}

ProbeSet::Probe* ProbeSet::find(int probe) const {
  for (const std::unique_ptr<Probe>& each : m_probes) {
    if (each->number == probe) return each.get();
  }
  return nullptr;
}

size_t ProbeSet::running() const {
  size_t count = 0;
  for (const std::unique_ptr<Probe>& probe : m_probes) count += probe->ended ? 0 : 1;
  return count;
}

bool ProbeSet::ended(int probe) const {
  const Probe* found = find(probe);
  return found == nullptr || found->ended;
}

int ProbeSet::start(const SString& command, const SString& workingDirectory,
                    const ChildRunOptions& options) {
  termination::throwIfRequested();
  std::unique_ptr<Probe> probe(new Probe);
  ChildPipes pipes;
  pipes.open(true);
  // Always captured and stoppable, and never on the terminal.
  const StartedChild started =
      startChild(command, workingDirectory, pipes, probe->members, true, true, -1,
                 options.environment, [](pid_t pid) { termination::addStoppableGroup(pid); });
  probe->leader.pid = started.pid;
  if (started.enterError != 0) {
    waitForChild(started.pid, &probe->leader.waitStatus);
    termination::removeStoppableGroup(started.pid);
    throw workingDirectoryError(workingDirectory, started.enterError);
  }
  // The last reads, once the writers are gone, must not wait for a writer that lives on.
  for (Pipe* pipe : {&pipes.out, &pipes.err}) {
    const int fd = pipe->readEnd.get();
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  probe->streams[0].reset(
      new CapturedStream(std::move(pipes.out.readEnd), &probe->out, options, -1));
  probe->streams[1].reset(
      new CapturedStream(std::move(pipes.err.readEnd), &probe->err, options, -1));
  if (options.timeLimitSeconds > 0) {
    probe->deadline = nowMilliseconds() + 1000LL * options.timeLimitSeconds;
  }
  probe->number = m_nextNumber++;
  m_probes.push_back(std::move(probe));
  return m_probes.back()->number;
}

void ProbeSet::waitFor(int probe) {
  while (!ended(probe)) supervise(-1);
}

void ProbeSet::poll(int milliseconds) { supervise(milliseconds); }

ProbeOutcome ProbeSet::take(int probe) {
  ProbeOutcome outcome;
  for (auto it = m_probes.begin(); it != m_probes.end(); ++it) {
    Probe& found = **it;
    if (found.number != probe || !found.ended) continue;
    outcome.standardOutput = found.out;
    outcome.standardError = found.err;
    outcome.result = found.result;
    outcome.progressSteps = found.steps;
    m_probes.erase(it);
    break;
  }
  return outcome;
}

void ProbeSet::discard(const std::vector<int>& probes) {
  std::vector<Probe*> stopping;
  for (int number : probes) {
    Probe* probe = find(number);
    if (probe == nullptr || probe->ended) continue;
    // A stopped group cannot block on a full pipe, nor its output matter any more.
    probe->streams[0]->close();
    probe->streams[1]->close();
    stopping.push_back(probe);
  }
  endGroups(stopping);
  for (int number : probes) {
    m_probes.erase(std::remove_if(m_probes.begin(), m_probes.end(),
                                  [number](const std::unique_ptr<Probe>& probe) {
                                    return probe->number == number;
                                  }),
                   m_probes.end());
  }
}

void ProbeSet::supervise(int milliseconds) {
  // Looked at before waiting too: the stop of another probe's group empties the pipe that
  // tells of a child's end, so an end that came meanwhile would not wake the wait below.
  noticeExits();
  std::vector<struct pollfd> polled;
  std::vector<std::pair<Probe*, int>> sources;
  long long now = nowMilliseconds();
  int timeout = milliseconds;
  for (const std::unique_ptr<Probe>& probe : m_probes) {
    if (probe->ended) continue;
    for (int i = 0; i < 2; ++i) {
      if (probe->streams[i]->fd() < 0) continue;
      polled.push_back({probe->streams[i]->fd(), POLLIN, 0});
      sources.emplace_back(probe.get(), i);
    }
    if (probe->exited) timeout = 0;
    if (probe->deadline != 0) {
      const long long left = probe->deadline - now;
      const int bounded = left > 0 ? static_cast<int>(left) : 0;
      if (timeout < 0 || bounded < timeout) timeout = bounded;
    }
  }
  const size_t outputs = polled.size();
  const int ends = childEndDescriptor();
  const int wake = termination::wakeDescriptor();
  if (ends >= 0) polled.push_back({ends, POLLIN, 0});
  if (wake >= 0) polled.push_back({wake, POLLIN, 0});
  // Without a descriptor for the ends of children, look again soon.
  if (ends < 0 && (timeout < 0 || timeout > kMemberPollMilliseconds)) {
    timeout = kMemberPollMilliseconds;
  }
  const int ready = ::poll(polled.data(), polled.size(), timeout);
  for (size_t p = 0; ready > 0 && p < outputs; ++p) {
    if (polled[p].revents == 0) continue;
    Probe& probe = *sources[p].first;
    const int stream = sources[p].second;
    if (!probe.read(stream, m_scratch)) probe.streams[stream]->close();
  }
  if (wake >= 0) termination::drainWakeups();
  if (ends >= 0) drainChildEnds();
  noticeExits();

  const bool signalled = termination::requestedSignal() != 0;
  now = nowMilliseconds();
  std::vector<Probe*> stopped;
  std::vector<Probe*> finished;
  for (const std::unique_ptr<Probe>& probe : m_probes) {
    if (probe->ended) continue;
    const bool late = probe->deadline != 0 && now >= probe->deadline && !probe->exited;
    if (late && !probe->result.outputExceeded && !signalled) probe->result.timedOut = true;
    if (signalled || late || probe->result.outputExceeded) {
      probe->streams[0]->close();
      probe->streams[1]->close();
      stopped.push_back(probe.get());
    } else if (probe->exited) {
      finished.push_back(probe.get());
    }
  }
  std::vector<Probe*> ending(stopped);
  ending.insert(ending.end(), finished.begin(), finished.end());
  endGroups(ending);
  if (signalled) throw TerminationRequest();
}

// Without reaping: the zombie keeps the group's id for the stop of the rest.
void ProbeSet::noticeExits() {
  for (const std::unique_ptr<Probe>& probe : m_probes) {
    if (probe->ended || probe->exited) continue;
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    const int state =
        waitid(P_PID, static_cast<id_t>(probe->leader.pid), &info, WEXITED | WNOHANG | WNOWAIT);
    // ECHILD: reaped already (by someone else), nothing to wait for.
    if ((state == 0 && info.si_pid == probe->leader.pid) || (state < 0 && errno == ECHILD)) {
      probe->exited = true;
    }
  }
}

void ProbeSet::endGroups(const std::vector<Probe*>& probes) {
  if (probes.empty()) return;
  std::vector<GroupToStop> groups;
  for (Probe* probe : probes) groups.push_back({&probe->leader, &probe->members});
  stopProcessGroups(groups);
  for (Probe* probe : probes) {
    probe->drain(m_scratch);
    for (int i = 0; i < 2; ++i) {
      probe->streams[i]->finish(probe->result.headLength[i], probe->result.leftOut[i]);
    }
    probe->result.status = exitStatusOf(probe->leader.waitStatus);
    probe->ended = true;
    termination::removeStoppableGroup(probe->leader.pid);
  }
  if (running() == 0) endAdopted();
}

void ProbeSet::endAdopted() {
  std::vector<pid_t> started;
  for (const std::unique_ptr<Probe>& probe : m_probes) {
    if (!probe->leader.ended) started.push_back(probe->leader.pid);
  }
  for (int round = 0; round < kAdoptedRounds; ++round) {
    std::vector<pid_t> adopted = m_adoption->processes.current(started);
    if (adopted.empty()) return;
    // A process that leads a group of its own (as setsid makes it) ends with its group.
    auto signalEach = [&adopted](int signal) {
      for (pid_t pid : adopted) {
        if (getpgid(pid) == pid) kill(-pid, signal);
        kill(pid, signal);
      }
    };
    auto reapEach = [&adopted](int options) {
      std::vector<pid_t> still;
      for (pid_t pid : adopted) {
        int status;
        pid_t state;
        do {
          state = waitpid(pid, &status, options);
        } while (state < 0 && errno == EINTR);
        if (state == 0) still.push_back(pid);
      }
      adopted.swap(still);
    };
    signalEach(SIGTERM);
    const long long deadline = nowMilliseconds() + kStopGraceMilliseconds;
    for (;;) {
      reapEach(WNOHANG);
      if (adopted.empty() || nowMilliseconds() >= deadline) break;
      awaitChildEnd(kMemberPollMilliseconds);
    }
    signalEach(SIGKILL);
    reapEach(0);
  }
}
