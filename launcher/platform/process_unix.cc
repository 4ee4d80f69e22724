// Child processes: a command run through the shell and waited for, optionally with its
// standard output and standard error captured, or a program that replaces the launcher.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/launcher_exception.h"
#include "platform/cmd_line.h"
#include "platform/platform_impl.h"

namespace {

// Progress advances one step per block of output; a captured child's pipes are read in
// larger pieces, so that a talkative child costs few system calls.
const size_t kBlockSize = 4096;
const size_t kPipeReadSize = 64 * 1024;
// How long one round of reading a captured child waits when nothing arrives; it ends at
// once when output, the end of a stream or the child's end arrives.
const int kIdleRoundMilliseconds = 500;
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

// Output of the launcher still in its buffers is written now: the child gets a copy of those
// buffers, and the order on the terminal stays the order of events.
void flushOwnOutput() {
  std::fflush(stdout);
  std::fflush(stderr);
}

// The pipes of a captured child: its standard output, its standard error, and one that only
// the child process itself holds open (it is closed on exec, so the shell and the command do
// not inherit it), which tells the launcher the moment the child ends, even while the
// command's own descendants keep the output pipes open.
struct CapturePipes {
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  int alive[2] = {-1, -1};

  bool open() {
    if (pipe(out) != 0 || pipe(err) != 0 || pipe(alive) != 0) return false;
    return fcntl(alive[1], F_SETFD, FD_CLOEXEC) == 0;
  }
  void closeAll() {
    for (int* pair : {out, err, alive}) {
      closeIfOpen(pair[0]);
      closeIfOpen(pair[1]);
    }
  }
};

// The child's side: connect the pipes, run the command through the shell, end. It ends with
// _exit so that it never flushes the launcher's buffered output again nor runs the launcher's
// clean-up, which belong to the launcher process alone.
[[noreturn]] void runChild(const SString& command, CapturePipes* pipes) {
  if (pipes != nullptr) {
    close(pipes->out[0]);
    close(pipes->err[0]);
    close(pipes->alive[0]);
    if (dup2(pipes->out[1], STDOUT_FILENO) < 0 || dup2(pipes->err[1], STDERR_FILENO) < 0) {
      SString message = systemError("Error capturing stdout or stderr in new process: ", errno);
      message += "\n";
      ssize_t ignored = ::write(STDERR_FILENO, message.c_str(), message.length());
      (void)ignored;
      _exit(kChildCaptureFailed);
    }
    if (pipes->out[1] > STDERR_FILENO) close(pipes->out[1]);
    if (pipes->err[1] > STDERR_FILENO) close(pipes->err[1]);
  }
  int ignored = std::system(command.c_str());
  (void)ignored;
  _exit(0);
}

pid_t waitForChild(pid_t child, int* status) {
  pid_t result;
  do {
    result = waitpid(child, status, 0);
  } while (result < 0 && errno == EINTR);
  return result;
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

size_t blocksBegun(size_t bytes) { return (bytes + kBlockSize - 1) / kBlockSize; }

// One descriptor that the launcher reads while a captured child runs.
struct Watched {
  int fd;
  SString* text;      // where its bytes go; null when they are not wanted
  size_t total;       // bytes read so far
  bool isOutput;      // false for the pipe that only signals the child's end
};

// Reads both output pipes as their data arrives, so that the child never blocks on one while
// the launcher waits on the other, until both reach their end, or the child has ended and
// nothing more comes (descendants that keep a pipe open do not hold the launcher). A round
// that yields nothing waits at most kIdleRoundMilliseconds and ends as soon as output, the
// end of a stream or the child's end arrives.
void collectOutput(pid_t child, Watched watched[3]) {
  bool childEnded = false;
  int status = 0;
  std::vector<char> buffer(kPipeReadSize);
  for (;;) {
    struct pollfd polled[3];
    Watched* source[3];
    nfds_t count = 0;
    bool outputOpen = false;
    for (int i = 0; i < 3; ++i) {
      if (watched[i].fd < 0) continue;
      outputOpen = outputOpen || watched[i].isOutput;
      polled[count].fd = watched[i].fd;
      polled[count].events = POLLIN;
      polled[count].revents = 0;
      source[count++] = &watched[i];
    }
    if (!outputOpen) break;
    int ready = poll(polled, count, childEnded ? 0 : kIdleRoundMilliseconds);
    if (ready < 0 && errno != EINTR) break;
    bool arrived = false;
    for (nfds_t p = 0; ready > 0 && p < count; ++p) {
      if (polled[p].revents == 0) continue;
      Watched& w = *source[p];
      ssize_t n = read(w.fd, buffer.data(), buffer.size());
      if (n > 0) {
        appendGrowing(w.text, buffer.data(), static_cast<size_t>(n));
        // One step for every block begun, as reading the stream block by block would give.
        size_t before = blocksBegun(w.total);
        w.total += static_cast<size_t>(n);
        if (blocksBegun(w.total) > before) {
          PlatformImpl::advanceUIProgress(static_cast<long>(blocksBegun(w.total) - before));
        }
        arrived = true;
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        closeIfOpen(w.fd);
        arrived = true;
        if (!w.isOutput && !childEnded) {
          waitForChild(child, &status);  // it is ending now: its last descriptor just closed
          childEnded = true;
        }
      }
    }
    if (!childEnded) {
      pid_t state = waitpid(child, &status, WNOHANG | WUNTRACED);
      if (state == child && (WIFEXITED(status) || WIFSIGNALED(status))) childEnded = true;
      if (state < 0 && errno != EINTR) childEnded = true;  // already reaped
    } else if (!arrived) {
      break;
    }
  }
  if (!childEnded) waitForChild(child, &status);
  for (int i = 0; i < 3; ++i) closeIfOpen(watched[i].fd);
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
  execvp(argv[0], argv.data());
  // Not started: the caller carries on.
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

void PlatformImpl::executeProcess(const SString& command, const SString& workingDirectory,
                                  bool /*displayConsole*/, bool capture, bool spawn,
                                  SString* standardOutput, SString* standardError) {
  if (!spawn) {
    replaceLauncher(command);
    return;
  }
  if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0) {
    SString message("Error setting working directory: ");
    message += workingDirectory;
    message += " ";
    message += std::strerror(errno);
    throw LauncherException(message);
  }
  CapturePipes pipes;
  if (capture && !pipes.open()) {
    int error = errno;
    pipes.closeAll();
    throw LauncherException(systemError("Couldn't create either stdout or stderr pipe: ", error));
  }
  flushOwnOutput();
  pid_t child = fork();
  if (child < 0) {
    int error = errno;
    pipes.closeAll();
    throw LauncherException(systemError("Error forking new process: ", error));
  }
  if (child == 0) runChild(command, capture ? &pipes : nullptr);

  if (!capture) {
    int status = 0;
    if (waitForChild(child, &status) < 0) {
      throw LauncherException(systemError("Error waiting for child process: ", errno));
    }
    return;
  }
  closeIfOpen(pipes.out[1]);
  closeIfOpen(pipes.err[1]);
  closeIfOpen(pipes.alive[1]);
  Watched watched[3] = {{pipes.out[0], standardOutput, 0, true},
                        {pipes.err[0], standardError, 0, true},
                        {pipes.alive[0], nullptr, 0, false}};
  collectOutput(child, watched);
}
