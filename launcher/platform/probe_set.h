// Probes: the runs of candidate JVMs that the launcher judges by their output, several at
// once. Each probe runs as executeProcess runs a stoppable child: through the shell in a
// process group of its own, reading /dev/null, both streams captured up to a limit, within a
// time limit; past either it is stopped as a whole group (SIGTERM, SIGKILL after the grace
// time). When a probe ends, in time or not, everything it started ends with it: first its
// process group, then what the launcher adopted while probes ran (adopted_processes.h), and
// all of them are reaped.
//
// Single-threaded: the thread that starts the probes supervises all of them whenever it
// waits for one or polls, reading their output as it arrives and noticing each end at once
// (child_end_wakeup.h). A termination signal stops every probe's group at once; the wait or
// poll that notices it raises TerminationRequest once they are gone.
#ifndef LAUNCHER_PLATFORM_PROBE_SET_H
#define LAUNCHER_PLATFORM_PROBE_SET_H

#include <memory>
#include <vector>

#include "core/sstring.h"
#include "platform/platform_impl.h"

// How a probe ended and what it wrote.
struct ProbeOutcome {
  SString standardOutput;
  SString standardError;
  ChildRunResult result;
  // The console progress that reading its output would have shown: a step per block begun.
  long progressSteps = 0;
};

class ProbeSet {
 public:
  ProbeSet();
  // Stops the probes that still run, ends what they left behind and reaps everything.
  ~ProbeSet();
  ProbeSet(const ProbeSet&) = delete;
  ProbeSet& operator=(const ProbeSet&) = delete;

  // Starts the command as a probe (options: its time and output limits; it is always
  // captured and stoppable) and returns the probe's number. An empty working directory keeps
  // the current one. Raises LauncherException as executeProcess does when no child can be
  // started or the directory cannot be entered, and TerminationRequest after a signal.
  int start(const SString& command, const SString& workingDirectory,
            const ChildRunOptions& options);

  // The probes started and not yet ended.
  size_t running() const;
  bool ended(int probe) const;
  // Supervises every probe until this one has ended.
  void waitFor(int probe);
  // Supervises every probe for at most the milliseconds given; 0 takes in only what has
  // happened already.
  void poll(int milliseconds);
  // The outcome of an ended probe, which is forgotten then.
  ProbeOutcome take(int probe);
  // Stops the probes given that still run, together, as a probe past its time is stopped
  // (its outcome then counts for nothing), and forgets them whether they ran or not.
  void discard(const std::vector<int>& probes);

  struct Probe;

 private:
  Probe* find(int probe) const;
  // One round of supervision: waits at most the milliseconds given (-1: until something
  // happens) for output, ends, deadlines or a signal, and acts on what came.
  void supervise(int milliseconds);
  // Marks the probes whose shell has ended, without reaping it.
  void noticeExits();
  // Ends the probes' groups (SIGTERM, SIGKILL after the grace time), reaps them and reads
  // what output is left; then, when no other probe runs, what was adopted.
  void endGroups(const std::vector<Probe*>& probes);
  void endAdopted();

  std::vector<std::unique_ptr<Probe>> m_probes;
  int m_nextNumber = 1;
  std::vector<char> m_scratch;
  struct Adoption;
  std::unique_ptr<Adoption> m_adoption;
};

#endif  // LAUNCHER_PLATFORM_PROBE_SET_H
