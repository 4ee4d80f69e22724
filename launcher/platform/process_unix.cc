// Child processes: a command run through the shell and waited for, optionally with its
// standard output and standard error captured, or a program that replaces the launcher.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/launcher_exception.h"
#include "platform/cmd_line.h"
#include "platform/platform_impl.h"
#include "platform/termination.h"

namespace {

// Progress advances one step per block of output.
const size_t kBlockSize = 4096;
// A captured child's pipes are made this large where the system allows, and read in pieces
// of this size, so that a talkative child costs few system calls and few switches.
const int kPipeSize = 1024 * 1024;
const size_t kPipeReadSize = 1024 * 1024;
// How long one round of reading a captured child waits when nothing arrives; it ends at
// once when output, the end of a stream or a signal arrives.
const int kIdleRoundMilliseconds = 500;
// A stopped process group gets this long between SIGTERM and SIGKILL.
const int kStopGraceMilliseconds = 2000;
// Head and tail capture keeps the tail in a ring this large (trimmed at the end), so that
// the pipe is read in large pieces straight into the ring.
const size_t kTailRingSize = 1024 * 1024;
const int kChildCaptureFailed = 127;

SString systemError(const char* text, int error) {
  SString message(text);
  message += std::strerror(error);
  return message;
}

void closeIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

long long nowMilliseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Output of the launcher still in its buffers is written now: the child gets a copy of those
// buffers, and the order on the terminal stays the order of events.
void flushOwnOutput() {
  std::fflush(stdout);
  std::fflush(stderr);
}

// The pipes of a child: its standard output and standard error when captured, and one that
// reports a failure to enter the working directory (closed on exec, so that its end means
// the command runs).
struct ChildPipes {
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  int report[2] = {-1, -1};

  bool openOutput() {
    if (pipe(out) != 0 || pipe(err) != 0) return false;
#ifdef F_SETPIPE_SZ
    // Larger pipes let the child write on while the launcher reads; refused is no failure.
    fcntl(out[0], F_SETPIPE_SZ, kPipeSize);
    fcntl(err[0], F_SETPIPE_SZ, kPipeSize);
#endif
    return true;
  }
  bool openReport() {
    if (pipe(report) != 0) return false;
    return fcntl(report[0], F_SETFD, FD_CLOEXEC) == 0 &&
           fcntl(report[1], F_SETFD, FD_CLOEXEC) == 0;
  }
  void closeAll() {
    for (int* pair : {out, err, report}) {
      closeIfOpen(pair[0]);
      closeIfOpen(pair[1]);
    }
  }
};

// A descriptor open on the terminal whose foreground the launcher holds; -1 when there is
// none (no terminal, or the launcher runs in the background).
int foregroundTerminal() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (isatty(fd) && tcgetpgrp(fd) == getpgrp()) return fd;
  }
  return -1;
}

// Gives the terminal's foreground to a process group; SIGTTOU is ignored meanwhile, since a
// process that is no longer in the foreground gets it for this very call.
void giveTerminalTo(int terminal, pid_t group) {
  struct sigaction ignore = {};
  struct sigaction previous = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGTTOU, &ignore, &previous);
  tcsetpgrp(terminal, group);
  sigaction(SIGTTOU, &previous, nullptr);
}

// The child's side: a process group of its own, the terminal when it is the launcher's to
// give, the working directory, the pipes, then the shell in place of the child. A stoppable
// run reads /dev/null: outside the terminal's foreground group, a read of the terminal would
// stop it for good. The child never returns into the launcher and ends with _exit, so that it
// neither flushes the launcher's buffered output again nor runs the launcher's clean-up.
[[noreturn]] void runChild(const char* command, const char* directory, ChildPipes& pipes,
                           bool capture, bool stoppable, int terminal) {
  termination::restoreForChild();
  setpgid(0, 0);
  if (terminal >= 0) giveTerminalTo(terminal, getpid());
  if (stoppable) {
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0 && null != STDIN_FILENO) {
      dup2(null, STDIN_FILENO);
      close(null);
    }
  }
  close(pipes.report[0]);
  if (directory != nullptr && chdir(directory) != 0) {
    const int error = errno;
    ssize_t ignored = ::write(pipes.report[1], &error, sizeof error);
    (void)ignored;
    _exit(kChildCaptureFailed);
  }
  if (capture) {
    close(pipes.out[0]);
    close(pipes.err[0]);
    if (dup2(pipes.out[1], STDOUT_FILENO) < 0 || dup2(pipes.err[1], STDERR_FILENO) < 0) {
      SString message = systemError("Error capturing stdout or stderr in new process: ", errno);
      message += "\n";
      ssize_t ignored = ::write(STDERR_FILENO, message.c_str(), message.length());
      (void)ignored;
      _exit(kChildCaptureFailed);
    }
    if (pipes.out[1] > STDERR_FILENO) close(pipes.out[1]);
    if (pipes.err[1] > STDERR_FILENO) close(pipes.err[1]);
  }
  execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
  _exit(kChildCaptureFailed);  // as the shell itself ends for a command it cannot run
}

pid_t waitForChild(pid_t child, int* status) {
  pid_t result;
  do {
    result = waitpid(child, status, 0);
  } while (result < 0 && errno == EINTR);
  return result;
}

int exitStatusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return 0;
}

// Appends to a text that may grow to many megabytes. SString itself grows its buffer by a
// fixed step, which would copy the whole text again for every block; reserving ahead by
// doubling keeps the total work linear in the output's size. What lies beyond the largest
// possible SString is read but not kept.
void appendGrowing(SString* text, const char* bytes, size_t n) {
  if (text == nullptr) return;
  const unsigned long long limit = text->max_size() - 1;
  if (text->length() + static_cast<unsigned long long>(n) > limit) n = limit - text->length();
  if (n == 0) return;
  unsigned long long needed = static_cast<unsigned long long>(text->length()) + n;
  if (needed > text->capacity()) {
    unsigned long long doubled = 2ULL * text->capacity();
    unsigned long long target = doubled > needed ? doubled : needed;
    if (target > text->max_size()) target = text->max_size();
    text->reserve(static_cast<unsigned>(target));
  }
  text->append(bytes, static_cast<unsigned>(n));
}

size_t blocksBegun(unsigned long long bytes) {
  return static_cast<size_t>((bytes + kBlockSize - 1) / kBlockSize);
}

// One captured stream: where its bytes go as they are read, in the manner the options ask.
// Bounded and head-and-tail capture read straight into their own buffers; the text receives
// what is kept once the child is done.
class CapturedStream {
 public:
  // sink: a descriptor open on /dev/null, or -1.
  CapturedStream(int fd, SString* text, const ChildRunOptions& options, int sink)
      : m_fd(fd), m_text(text), m_mode(text == nullptr ? CAPTURE_ALL : options.captureMode),
        m_limit(options.outputLimit), m_sink(sink) {}

  int& fd() { return m_fd; }
  unsigned long long total() const { return m_total; }
  bool overLimit() const { return m_mode == CAPTURE_BOUNDED && m_used > m_limit; }

  // Reads what the pipe holds; false at its end or on an error.
  bool readSome(std::vector<char>& scratch) {
    dropUnwanted();
    char* into;
    size_t room;
    spaceFor(scratch, into, room);
    ssize_t n;
    do {
      n = read(m_fd, into, room);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return n < 0 && errno == EAGAIN;
    // A read that filled its room suggests that the pipe holds more, which may be dropped.
    m_pipeFull = static_cast<size_t>(n) == room;
    took(into, static_cast<size_t>(n));
    return true;
  }

  // Hands what was kept to the text.
  void finish(unsigned& headLength, unsigned long long& leftOut) {
    if (m_text == nullptr) return;
    if (m_mode == CAPTURE_BOUNDED) {
      const size_t kept = m_used < m_limit ? m_used : m_limit;
      appendGrowing(m_text, m_kept.data(), kept);
      return;
    }
    if (m_mode != CAPTURE_HEAD_AND_TAIL) return;
    appendGrowing(m_text, m_kept.data(), m_used);
    headLength = static_cast<unsigned>(m_used);
    const size_t tail = m_ringFilled < kCaptureEdgeBytes ? m_ringFilled : kCaptureEdgeBytes;
    leftOut = m_total - m_used - tail;
    // The last bytes of the ring, oldest first.
    size_t from = (m_ringPosition + kTailRingSize - tail) % kTailRingSize;
    const size_t first = tail < kTailRingSize - from ? tail : kTailRingSize - from;
    if (tail > 0) appendGrowing(m_text, m_ring.data() + from, first);
    if (tail > first) appendGrowing(m_text, m_ring.data(), tail - first);
  }

 private:
  void spaceFor(std::vector<char>& scratch, char*& into, size_t& room) {
    if (m_mode == CAPTURE_BOUNDED) {
      // One byte beyond the limit tells a child that writes too much.
      const size_t wanted = m_limit + 1 - m_used;
      room = wanted < kPipeReadSize ? wanted : kPipeReadSize;
      if (m_kept.size() < m_used + room) m_kept.resize(m_used + room);
      into = m_kept.data() + m_used;
      return;
    }
    if (m_mode == CAPTURE_HEAD_AND_TAIL) {
      if (m_used < kCaptureEdgeBytes) {
        if (m_kept.empty()) m_kept.resize(kCaptureEdgeBytes);
        into = m_kept.data() + m_used;
        room = kCaptureEdgeBytes - m_used;
        return;
      }
      if (m_ring.empty()) m_ring.resize(kTailRingSize);
      into = m_ring.data() + m_ringPosition;
      room = kTailRingSize - m_ringPosition;
      return;
    }
    into = scratch.data();
    room = scratch.size();
  }

  // Bytes that cannot be kept are moved from the pipe to /dev/null without being copied, where
  // the system allows: all of them when the text is not wanted, and, once the head is full,
  // those followed in the pipe by a whole tail's worth already. The tail then begins anew
  // behind them.
  void dropUnwanted() {
#if defined(__linux__) && defined(SPLICE_F_NONBLOCK)
    const bool discarding = m_text == nullptr;
    const bool inMiddle = m_mode == CAPTURE_HEAD_AND_TAIL && m_used >= kCaptureEdgeBytes;
    if (m_sink < 0 || (!discarding && !inMiddle) || (!discarding && !m_pipeFull)) return;
    int pending = 0;
    if (ioctl(m_fd, FIONREAD, &pending) != 0) return;
    const size_t keep = discarding ? 0 : kCaptureEdgeBytes;
    if (pending <= 0 || static_cast<size_t>(pending) <= keep) return;
    const ssize_t moved = splice(m_fd, nullptr, m_sink, nullptr,
                                 static_cast<size_t>(pending) - keep, SPLICE_F_NONBLOCK);
    if (moved <= 0) return;
    m_total += static_cast<unsigned long long>(moved);
    m_ringFilled = 0;
#endif
  }

  void took(const char* bytes, size_t n) {
    m_total += n;
    if (m_mode == CAPTURE_BOUNDED) {
      m_used += n;
    } else if (m_mode == CAPTURE_HEAD_AND_TAIL) {
      if (m_used < kCaptureEdgeBytes) {
        m_used += n;
      } else {
        m_ringPosition = (m_ringPosition + n) % kTailRingSize;
        m_ringFilled = m_ringFilled + n < kTailRingSize ? m_ringFilled + n : kTailRingSize;
      }
    } else {
      appendGrowing(m_text, bytes, n);
    }
  }

  int m_fd;
  SString* m_text;
  CaptureMode m_mode;
  unsigned long m_limit;
  int m_sink;
  bool m_pipeFull = false;
  unsigned long long m_total = 0;
  std::vector<char> m_kept;  // bounded: what was read; head and tail: the head
  size_t m_used = 0;         // bytes of m_kept in use
  std::vector<char> m_ring;
  size_t m_ringPosition = 0;
  size_t m_ringFilled = 0;
};

// The child that executeProcess waits for, and how it ended.
struct RunningChild {
  pid_t pid;
  bool stoppable;
  bool ended = false;
  int waitStatus = 0;

  void poll() {
    if (ended) return;
    pid_t state = waitpid(pid, &waitStatus, WNOHANG);
    if (state == pid) ended = true;
    if (state < 0 && errno != EINTR) ended = true;  // already reaped
  }
};

// While a child runs, the launcher adopts what its descendants leave behind (where the system
// allows): a stopped group's members are reaped here at once instead of lingering as zombies
// in the group until the system's reaper comes by, and once a signal was passed on to a
// program, the launcher can wait for the whole program, not only for the shell that ran it.
class AdoptOrphans {
 public:
  explicit AdoptOrphans(bool wanted) {
#ifdef PR_SET_CHILD_SUBREAPER
    m_set = wanted && prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0;
#else
    (void)wanted;
#endif
  }
  ~AdoptOrphans() {
#ifdef PR_SET_CHILD_SUBREAPER
    if (m_set) prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0);
#endif
  }
  AdoptOrphans(const AdoptOrphans&) = delete;
  AdoptOrphans& operator=(const AdoptOrphans&) = delete;

 private:
  bool m_set = false;
};

void reapOrphansOfGroup(pid_t group) {
  int status;
  while (waitpid(-group, &status, WNOHANG) > 0) {
  }
}

// Waits until every adopted member of the group has ended: none is left once the launcher has
// no child in it any more, since each one still running descends from the ended shell.
void waitForOrphansOfGroup(pid_t group) {
  int status;
  for (;;) {
    if (waitpid(-group, &status, 0) < 0 && errno != EINTR) return;
  }
}

// Stops the child's process group: SIGTERM, then after the grace time SIGKILL to whatever is
// left, and the child reaped.
void stopProcessGroup(RunningChild& child) {
  kill(-child.pid, SIGTERM);
  const long long deadline = nowMilliseconds() + kStopGraceMilliseconds;
  for (;;) {
    child.poll();
    reapOrphansOfGroup(child.pid);
    if (child.ended && kill(-child.pid, 0) != 0 && errno == ESRCH) return;
    if (nowMilliseconds() >= deadline) break;
    ::poll(nullptr, 0, 10);
  }
  kill(-child.pid, SIGKILL);
  if (!child.ended) waitForChild(child.pid, &child.waitStatus);
  child.ended = true;
  // SIGKILL takes effect when each member next runs: wait for that too (for at most another
  // grace time), reaping what the launcher adopted, so that no member outlives the stop.
  const long long killDeadline = nowMilliseconds() + kStopGraceMilliseconds;
  for (;;) {
    reapOrphansOfGroup(child.pid);
    if (kill(-child.pid, 0) != 0 && errno == ESRCH) return;
    if (nowMilliseconds() >= killDeadline) return;
    ::poll(nullptr, 0, 5);
  }
}

// Waits for the child while reading its captured streams (if any) as their data arrives, so
// that the child never blocks on one while the launcher waits on the other, until both reach
// their end, or the child has ended and nothing more comes (descendants that keep a pipe open
// do not hold the launcher). A round that yields nothing waits at most
// kIdleRoundMilliseconds. Stops a stoppable child that runs past its time, writes past its
// limit or meets a termination signal.
void superviseChild(RunningChild& child, CapturedStream* streams, int streamCount,
                    const ChildRunOptions& options, ChildRunResult& result) {
  const long long deadline =
      options.timeLimitSeconds > 0 ? nowMilliseconds() + 1000LL * options.timeLimitSeconds : 0;
  std::vector<char> scratch(kPipeReadSize);
  const int wake = termination::wakeDescriptor();
  for (;;) {
    struct pollfd polled[3];
    CapturedStream* source[3];
    nfds_t count = 0;
    for (int i = 0; i < streamCount; ++i) {
      if (streams[i].fd() < 0) continue;
      polled[count] = {streams[i].fd(), POLLIN, 0};
      source[count++] = &streams[i];
    }
    const nfds_t outputs = count;
    if (outputs == 0 && child.ended) break;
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
      if (!stream.readSome(scratch)) closeIfOpen(stream.fd());
      arrived = true;
      // One step for every block begun, as reading the stream block by block would give.
      if (blocksBegun(stream.total()) > before) {
        PlatformImpl::advanceUIProgress(static_cast<long>(blocksBegun(stream.total()) - before));
      }
      if (stream.overLimit()) result.outputExceeded = true;
    }
    if (wake >= 0 && polled[count - 1].revents != 0) termination::drainWakeups();

    const bool signalled = termination::requestedSignal() != 0;
    const bool late = deadline != 0 && nowMilliseconds() >= deadline;
    if (child.stoppable && (signalled || late || result.outputExceeded)) {
      if (late && !result.outputExceeded && !signalled) result.timedOut = true;
      for (int i = 0; i < streamCount; ++i) closeIfOpen(streams[i].fd());
      stopProcessGroup(child);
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
  for (int i = 0; i < streamCount; ++i) closeIfOpen(streams[i].fd());
}

// The launcher's temporary entries outlive a program that replaces it, since the launcher's
// clean-up never runs then. A helper process left behind by the launcher removes them, but
// only once the program has really taken over: it holds one end of a socket pair whose other
// end the launcher closes on exec. The end of the stream means the program runs; a byte means
// the start failed and the launcher, still running and still using them, keeps them.
class HandOverCleanup {
 public:
  HandOverCleanup() {
    if (PlatformImpl::m_sdqCreatedFiles.count == 0 && PlatformImpl::m_sdqCreatedDrs.count == 0)
      return;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
    pid_t first = fork();
    if (first < 0) {
      close(ends[0]);
      close(ends[1]);
      return;
    }
    if (first == 0) {
      // Forked twice, so that the helper belongs to the system's reaper and not to the
      // program that the launcher becomes.
      if (fork() != 0) _exit(0);
      close(ends[1]);
      watch(ends[0]);
    }
    close(ends[0]);
    int status;
    waitForChild(first, &status);
    m_launcherEnd = ends[1];
  }
  // The start failed: the helper leaves everything in place.
  ~HandOverCleanup() {
    if (m_launcherEnd < 0) return;
    const char failed = 1;
    ssize_t ignored = send(m_launcherEnd, &failed, 1, MSG_NOSIGNAL);
    (void)ignored;
    close(m_launcherEnd);
  }
  HandOverCleanup(const HandOverCleanup&) = delete;
  HandOverCleanup& operator=(const HandOverCleanup&) = delete;

 private:
  [[noreturn]] static void watch(int helperEnd) {
    // The helper keeps no terminal or pipe of the launcher's caller open.
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) dup2(null, fd);
      if (null > STDERR_FILENO) close(null);
    }
    char answer;
    ssize_t n;
    do {
      n = read(helperEnd, &answer, 1);
    } while (n < 0 && errno == EINTR);
    if (n == 0) deleteListedTemporaryEntries();
    _exit(0);
  }

  int m_launcherEnd = -1;
};

void replaceLauncher(const SString& command) {
  CmdLine line;
  line.parse(command);
  StringDeque arguments;
  for (int i = 0; i < line.getOptionCount(); ++i) arguments.push_back(SString(line.getOption(i)));
  replaceLauncherWith(arguments);
}

}  // namespace

void replaceLauncherWith(const StringDeque& arguments) {
  if (arguments.count == 0) return;
  std::vector<char*> argv;
  for (long i = 0; i < arguments.count; ++i) {
    argv.push_back(const_cast<char*>(arguments.at(i).c_str()));
  }
  argv.push_back(nullptr);
  flushOwnOutput();
  HandOverCleanup cleanup;
  termination::beforeReplacement();
  execvp(argv[0], argv.data());
  // Not started: the caller carries on.
  termination::afterFailedReplacement();
}

unsigned readFromFile(FILE* stream, SString* text) {
  char buffer[kBlockSize];
  size_t n;
  do {
    n = std::fread(buffer, 1, sizeof buffer, stream);
    if (n > 0) {
      appendGrowing(text, buffer, n);
      PlatformImpl::advanceUIProgress(1);
    }
  } while (n == sizeof buffer);
  return static_cast<unsigned>(n);
}

ChildRunResult PlatformImpl::executeProcess(const SString& command,
                                            const SString& workingDirectory,
                                            bool /*displayConsole*/, bool capture, bool spawn,
                                            SString* standardOutput, SString* standardError,
                                            const ChildRunOptions& options) {
  ChildRunResult result;
  if (!spawn) {
    replaceLauncher(command);
    return result;
  }
  termination::throwIfRequested();
  ChildPipes pipes;
  if (capture && !pipes.openOutput()) {
    int error = errno;
    pipes.closeAll();
    throw LauncherException(systemError("Couldn't create either stdout or stderr pipe: ", error));
  }
  if (!pipes.openReport()) {
    int error = errno;
    pipes.closeAll();
    throw LauncherException(systemError("Error forking new process: ", error));
  }
  const int terminal = options.stoppable ? -1 : foregroundTerminal();
  flushOwnOutput();
  AdoptOrphans adoption(true);
  termination::blockSignals();
  pid_t pid = fork();
  if (pid < 0) {
    int error = errno;
    termination::unblockSignals();
    pipes.closeAll();
    throw LauncherException(systemError("Error forking new process: ", error));
  }
  if (pid == 0) {
    runChild(command.c_str(), workingDirectory.empty() ? nullptr : workingDirectory.c_str(),
             pipes, capture, options.stoppable, terminal);
  }
  // Both sides set the group, so that it exists before either goes on.
  setpgid(pid, pid);
  if (terminal >= 0) giveTerminalTo(terminal, pid);
  termination::setChild(pid, options.stoppable ? termination::CHILD_GROUP
                                               : termination::CHILD_PROGRAM);
  termination::unblockSignals();
  closeIfOpen(pipes.out[1]);
  closeIfOpen(pipes.err[1]);
  closeIfOpen(pipes.report[1]);

  RunningChild child{pid, options.stoppable};
  // The child reports here whether it could enter the working directory; the end of the pipe
  // without a word means that the shell runs.
  int enterError = 0;
  ssize_t reported;
  do {
    reported = read(pipes.report[0], &enterError, sizeof enterError);
  } while (reported < 0 && errno == EINTR);
  closeIfOpen(pipes.report[0]);

  int waitError = 0;
  if (reported == static_cast<ssize_t>(sizeof enterError)) {
    pipes.closeAll();
    waitForChild(pid, &child.waitStatus);
    child.ended = true;
  } else if (!capture && !options.stoppable && options.timeLimitSeconds == 0) {
    // A program run for the user: the launcher passes signals on and waits for its end.
    if (waitForChild(pid, &child.waitStatus) < 0) waitError = errno;
    child.ended = true;
  } else {
    const int sink = capture ? open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
    CapturedStream streams[2] = {CapturedStream(pipes.out[0], standardOutput, options, sink),
                                 CapturedStream(pipes.err[0], standardError, options, sink)};
    pipes.out[0] = pipes.err[0] = -1;
    superviseChild(child, streams, capture ? 2 : 0, options, result);
    for (int i = 0; i < 2 && capture; ++i) {
      streams[i].finish(result.headLength[i], result.leftOut[i]);
    }
    if (sink >= 0) close(sink);
  }
  // A program that was passed a signal has ended only when all of it has.
  if (!options.stoppable && termination::requestedSignal() != 0) waitForOrphansOfGroup(pid);
  termination::setChild(0, termination::CHILD_NONE);
  if (terminal >= 0) giveTerminalTo(terminal, getpgrp());

  if (reported == static_cast<ssize_t>(sizeof enterError)) {
    SString message("Error setting working directory: ");
    message += workingDirectory;
    message += " ";
    message += std::strerror(enterError);
    throw LauncherException(message);
  }
  if (waitError != 0) {
    throw LauncherException(systemError("Error waiting for child process: ", waitError));
  }
  result.status = exitStatusOf(child.waitStatus);
  if (termination::requestedSignal() != 0) {
    throw TerminationRequest(options.stoppable ? TerminationRequest::kNoProgram : result.status);
  }
  return result;
}
