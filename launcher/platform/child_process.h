// What the files of child processes share: descriptors and pipes owned by a scope, the
// launcher's own output flushed before a fork, waiting for one child, the clock of time limits.
// Private to launcher/platform (process_unix.cc, probe_set_unix.cc, output_capture_unix.cc,
// process_group_unix.cc, hand_over_unix.cc and their platform files).
#ifndef LAUNCHER_PLATFORM_CHILD_PROCESS_H
#define LAUNCHER_PLATFORM_CHILD_PROCESS_H

#include <sys/types.h>

#include <functional>

#include "core/launcher_exception.h"
#include "core/sstring.h"

// Milliseconds of a clock that never goes back, for time limits and grace times.
long long nowMilliseconds();

// Output of the launcher still in its buffers is written now: a child gets a copy of those
// buffers, and the order on the terminal stays the order of events.
void flushOwnOutput();

// waitpid on the child, again when a signal interrupts it; the result of the last waitpid.
pid_t waitForChild(pid_t child, int* status);

// A file descriptor owned by a scope: closed when the scope ends, however it ends.
class ScopedDescriptor {
 public:
  ScopedDescriptor() = default;
  explicit ScopedDescriptor(int fd) : m_fd(fd) {}
  ~ScopedDescriptor() { reset(); }
  ScopedDescriptor(ScopedDescriptor&& other) noexcept : m_fd(other.release()) {}
  ScopedDescriptor& operator=(ScopedDescriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ScopedDescriptor(const ScopedDescriptor&) = delete;
  ScopedDescriptor& operator=(const ScopedDescriptor&) = delete;

  int get() const { return m_fd; }
  // Closes the descriptor held (if any) and holds fd instead.
  void reset(int fd = -1);
  // Gives the descriptor up without closing it.
  int release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
  }

 private:
  int m_fd = -1;
};

// The two ends of a pipe, each closed when no longer wanted and both when the scope ends.
struct Pipe {
  ScopedDescriptor readEnd;
  ScopedDescriptor writeEnd;

  // Creates the pipe; false (errno tells why) leaves both ends closed.
  bool open();
  // Both ends closed on exec; false (errno tells why) when that cannot be set.
  bool closeOnExec();
};

// The pipes of a child: its standard output and standard error when captured, and one that
// reports a failure to enter the working directory (closed on exec, so that its end means
// the command runs).
struct ChildPipes {
  Pipe out;
  Pipe err;
  Pipe report;

  // The report pipe, and both capture pipes (enlarged where the system allows) when capture
  // is set; raises LauncherException when one cannot be made.
  void open(bool capture);
};

class GroupMembers;
class StringDeque;

// A child that startChild started, and its word on the working directory.
struct StartedChild {
  pid_t pid = 0;
  // errno of its failure to enter the working directory; 0 when the shell runs. After a
  // failure the child has ended, not yet reaped, and the caller raises workingDirectoryError
  // once it has undone what it did for the child.
  int enterError = 0;
};

// Starts a run of the command through the shell in a child, the pipes opened before: a
// process group of its own, the terminal when one is given (-1: none), the working directory
// (empty: the current one), the capture pipes when capture is set, the environment entries
// given ("NAME=value"; null: none). A stoppable run reads /dev/null. Signals stay blocked
// from before the fork until the group exists, the members follow it and registerChild has
// made the child known to termination, so that no handler runs before the launcher knows its
// child. Then waits for the child's word on the working directory. Raises LauncherException
// when no child can be created.
StartedChild startChild(const SString& command, const SString& workingDirectory,
                        ChildPipes& pipes, GroupMembers& members, bool capture, bool stoppable,
                        int terminal, const StringDeque* environment,
                        const std::function<void(pid_t)>& registerChild);

// The failure to enter the working directory that a child reported.
LauncherException workingDirectoryError(const SString& workingDirectory, int error);

// The shell's exit status from a wait status; 128 + n when signal n ended it.
int exitStatusOf(int waitStatus);

// The text the shell runs for a command: when the command is one simple command that names a
// program by its path (words and parameter expansions, quoted or not, and nothing else: no
// operator, redirection, assignment, reserved word, comment or command substitution), it is
// preceded by exec, so that the shell becomes the program instead of waiting for it.
// Anything else stays as it is.
SString shellCommandText(const SString& command);

#endif  // LAUNCHER_PLATFORM_CHILD_PROCESS_H
