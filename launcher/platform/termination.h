// The launcher's answer to SIGINT, SIGTERM and SIGHUP, and SIGPIPE ignored.
//
// A signal handler only records the signal, raises the cancel flag that extraction and the
// file-system walk read, acts on the child that runs at that moment (one row per kind of
// child in termination_unix.cc) and wakes the launcher through a pipe. Everything else (the
// stop of a child's process group, the clean-up, the end by the same signal) runs in ordinary
// code: child processes notice the request and raise TerminationRequest, which unwinds to the
// driver past every handler of LauncherException.
//
// Process-wide and single-threaded like the rest of the platform layer; without install()
// (the unit tests) nothing is caught and the functions report no request.
#ifndef LAUNCHER_PLATFORM_TERMINATION_H
#define LAUNCHER_PLATFORM_TERMINATION_H

#include <sys/types.h>

// Work stopped because the launcher was asked to end. When the launched Java program was
// running, it carries that program's status, which becomes the launcher's own.
class TerminationRequest {
 public:
  static const int kNoProgram = -1;
  explicit TerminationRequest(int programStatus = kNoProgram) : programStatus(programStatus) {}

  int programStatus;
};

namespace termination {

// What a signal does to the child that runs when it arrives.
enum ChildRole : int {
  CHILD_NONE = 0,     // no child: the launcher's own work stops at its next step
  CHILD_GROUP = 1,    // a verification run or a JVM installer in a process group of its own:
                      // the group gets SIGTERM at once
  CHILD_PROGRAM = 2   // the launched program, in a process group of its own that holds the
                      // terminal while it runs: the signal is passed on to its group (SIGINT
                      // typed at the terminal reaches it by itself)
};

// Catches the three signals (those not ignored at start, as under nohup) and ignores SIGPIPE.
void install();
// The first signal received, 0 when none.
int requestedSignal();
// The read end of the wake-up pipe, to poll beside a child's output; -1 before install().
int wakeDescriptor();
// Empties the wake-up pipe.
void drainWakeups();
// The child that signals act on from now on; CHILD_NONE with pid 0 when none runs.
void setChild(pid_t pid, ChildRole role);
// Process groups that a signal stops at once (SIGTERM) beside the child above: the probes
// that run side by side. At most kMaxStoppableGroups at a time; false when that is full.
const int kMaxStoppableGroups = 16;
bool addStoppableGroup(pid_t group);
void removeStoppableGroup(pid_t group);
// Blocks and unblocks the three signals around the creation of a child, so that the child
// is known before a handler can run.
void blockSignals();
void unblockSignals();
// In a new child before it runs its program: the dispositions the launcher started with and
// an empty signal mask.
void restoreForChild();
// Around the replacement of the launcher by another program: SIGPIPE as the launcher found
// it, and ignored again when the replacement failed.
void beforeReplacement();
void afterFailedReplacement();
// Raises TerminationRequest when a signal has been received.
void throwIfRequested();
// Ends the process by the signal received, with its default action.
[[noreturn]] void endBySignal(int signal);

}  // namespace termination

#endif  // LAUNCHER_PLATFORM_TERMINATION_H
