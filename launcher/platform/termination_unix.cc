/*
 * Turns SIGINT, SIGTERM and SIGHUP into a recorded request that ordinary code acts on later. The
 * handler shares the sig_atomic_t variables below with that code: the first signal number, the
 * current child with its role, and the groups to stop. install() comes first, because the mask and
 * disposition functions do nothing without it. Once a signal is recorded, throwIfRequested()
 * unwinds the work in hand and endBySignal() ends the process.
 */
#include "platform/termination.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "platform/platform_impl.h"

namespace {

const int kCaught[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t g_requested = 0;
volatile std::sig_atomic_t g_childPid = 0;
volatile std::sig_atomic_t g_childRole = termination::CHILD_NONE;
// 0 marks a free slot, which the handler skips.
volatile std::sig_atomic_t g_stoppableGroups[termination::kMaxStoppableGroups] = {};
int g_wake[2] = {-1, -1};
bool g_installed = false;
bool g_handled[3] = {false, false, false};  // per kCaught: a handler was installed
bool g_pipeWasDefault = false;

// A negative pid makes kill() address the whole process group, so descendants that stayed in the
// child's group get the signal too.
void stopGroup(int, pid_t pid) { kill(-pid, SIGTERM); }

void passOn(int signal, pid_t pid) { kill(-pid, signal); }

// One row per kind of child: what a signal does to it at once. Only async-signal-safe calls.
struct RoleAction {
  termination::ChildRole role;
  void (*act)(int signal, pid_t pid);
};
const RoleAction kRoleActions[] = {
    {termination::CHILD_NONE, nullptr},
    {termination::CHILD_GROUP, &stopGroup},
    {termination::CHILD_PROGRAM, &passOn},
};

extern "C" void onTerminationSignal(int signal) {
  // The handler can interrupt code between a failed call and its look at errno, and kill or write
  // may change it.
  const int savedErrno = errno;
  // The first signal wins: SIGINT followed by SIGTERM leaves SIGINT recorded, though the second is
  // still acted on below.
  if (g_requested == 0) g_requested = signal;
  PlatformImpl::m_canceled = true;
  const pid_t pid = static_cast<pid_t>(g_childPid);
  for (const RoleAction& row : kRoleActions) {
    // With pid 0, kill(-pid) would hit the launcher's own process group.
    if (row.role == g_childRole && row.act != nullptr && pid > 0) row.act(signal, pid);
  }
  for (const volatile std::sig_atomic_t& group : g_stoppableGroups) {
    if (group > 0) stopGroup(signal, static_cast<pid_t>(group));
  }
  if (g_wake[1] >= 0) {
    const char byte = 1;
    ssize_t ignored = write(g_wake[1], &byte, 1);
    (void)ignored;
  }
  errno = savedErrno;
}

sigset_t caughtSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kCaught) sigaddset(&set, signal);
  return set;
}

}  // namespace

namespace termination {

void install() {
  if (g_installed) return;
  g_installed = true;
  if (pipe(g_wake) == 0) {
    for (int fd : g_wake) {
      fcntl(fd, F_SETFD, FD_CLOEXEC);
      // Non-blocking at both ends: a full pipe cannot hang the handler, and reading an empty one
      // returns.
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
  } else {
    // The handlers are still installed without a pipe; the handler then skips its write.
    g_wake[0] = g_wake[1] = -1;
  }
  // No SA_RESTART: a blocking wait for a child returns, so that the launcher acts on the
  // signal in ordinary code.
  struct sigaction action = {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < sizeof kCaught / sizeof kCaught[0]; ++i) {
    struct sigaction previous = {};
    sigaction(kCaught[i], nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) continue;  // left ignored, as the caller asked
    // Holds back the other two signals while the handler runs for one of them.
    action.sa_mask = caughtSet();
    g_handled[i] = sigaction(kCaught[i], &action, nullptr) == 0;
  }
  struct sigaction previousPipe = {};
  sigaction(SIGPIPE, nullptr, &previousPipe);
  g_pipeWasDefault = previousPipe.sa_handler == SIG_DFL;
  signal(SIGPIPE, SIG_IGN);
}

int requestedSignal() { return static_cast<int>(g_requested); }

int wakeDescriptor() { return g_wake[0]; }

void drainWakeups() {
  if (g_wake[0] < 0) return;
  char bytes[64];
  // Ends when read returns -1 on the emptied pipe, which relies on O_NONBLOCK.
  while (read(g_wake[0], bytes, sizeof bytes) > 0) {
  }
}

void setChild(pid_t pid, ChildRole role) {
  // With the role cleared first, a signal arriving between these writes finds no action, not the
  // new pid under the old role.
  g_childRole = CHILD_NONE;
  g_childPid = static_cast<std::sig_atomic_t>(pid);
  g_childRole = role;
}

bool addStoppableGroup(pid_t group) {
  for (volatile std::sig_atomic_t& slot : g_stoppableGroups) {
    if (slot == 0) {
      slot = static_cast<std::sig_atomic_t>(group);
      return true;
    }
  }
  return false;
}

void removeStoppableGroup(pid_t group) {
  for (volatile std::sig_atomic_t& slot : g_stoppableGroups) {
    if (slot == static_cast<std::sig_atomic_t>(group)) slot = 0;
  }
}

void blockSignals() {
  if (!g_installed) return;
  sigset_t set = caughtSet();
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

void unblockSignals() {
  if (!g_installed) return;
  sigset_t set = caughtSet();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void restoreForChild() {
  if (!g_installed) return;
  for (size_t i = 0; i < sizeof kCaught / sizeof kCaught[0]; ++i) {
    if (g_handled[i]) signal(kCaught[i], SIG_DFL);
  }
  if (g_pipeWasDefault) signal(SIGPIPE, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  // The mask survives fork and exec, so a child created between blockSignals() and
  // unblockSignals() would otherwise keep the three signals blocked.
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

void beforeReplacement() {
  // An ignored signal stays ignored across exec, whereas caught ones return to their default by
  // themselves; hence only SIGPIPE is handled here.
  if (g_installed && g_pipeWasDefault) signal(SIGPIPE, SIG_DFL);
}

void afterFailedReplacement() {
  if (g_installed) signal(SIGPIPE, SIG_IGN);
}

void throwIfRequested() {
  if (g_requested != 0) throw TerminationRequest();
}

void endBySignal(int signalNumber) {
  std::fflush(stdout);
  std::fflush(stderr);
  signal(signalNumber, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signalNumber);
  // While blocked, the raised signal would only stay pending and the process would go on to _exit.
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signalNumber);
  _exit(128 + signalNumber);  // not reached: the default action of these signals ends us
}

}  // namespace termination
