// What the files of child processes share: descriptors and pipes owned by a scope, the
// launcher's own output flushed before a fork, waiting for one child, the clock of time limits.
// Private to launcher/platform (process_unix.cc, output_capture_unix.cc,
// process_group_unix.cc, hand_over_unix.cc and their platform files).
#ifndef LAUNCHER_PLATFORM_CHILD_PROCESS_H
#define LAUNCHER_PLATFORM_CHILD_PROCESS_H

#include <sys/types.h>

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

  // Both capture pipes, enlarged where the system allows; false (errno tells why) on failure.
  bool openOutput();
  bool openReport();
};

class GroupMembers;
class StringDeque;

// The child's side of a run through the shell (process_unix.cc): a process group of its own,
// the terminal when one is given, the working directory (null: the current one), the
// capture pipes, the environment entries given ("NAME=value"; null: none), then the shell in
// place of the child. A stoppable run reads /dev/null. Never returns into the launcher.
[[noreturn]] void runChild(const char* command, const char* directory, ChildPipes& pipes,
                           GroupMembers& members, bool capture, bool stoppable, int terminal,
                           const StringDeque* environment);

// The shell's exit status from a wait status; 128 + n when signal n ended it.
int exitStatusOf(int waitStatus);

// The text the shell runs for a command: when the command is one simple command that names a
// program by its path (words and parameter expansions, quoted or not, and nothing else: no
// operator, redirection, assignment, reserved word, comment or command substitution), it is
// preceded by exec, so that the shell becomes the program instead of waiting for it.
// Anything else stays as it is.
SString shellCommandText(const SString& command);

#endif  // LAUNCHER_PLATFORM_CHILD_PROCESS_H
