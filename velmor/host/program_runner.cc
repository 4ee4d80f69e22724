/*
 * Runs host programs in two ways that share the same preparation: argument and environment strings
 * are turned into null-terminated pointer arrays before any process is created. The waited-for
 * path spawns the program, collects its status and translates it into OS/2 result codes. The
 * detached path forks twice and learns the final process id through a pipe, because the caller is
 * not the parent of that process and cannot wait for it. Failures of system calls come back as
 * APIRET values converted from errno.
 */
#include "host/program_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/descriptor.h"
#include "host/errors.h"
#include "host/machine.h"

extern char** environ;

namespace os2host {

namespace {

// Owns the strings and the pointer array that exec needs. The pointers lead into `texts`, so
// finish() runs once, after the last string is added; a later push_back could move the strings.
// Moving the whole object keeps them valid, copying it would not.
struct ArgumentVector {
  std::vector<std::string> texts;
  std::vector<char*> pointers;
  void finish() {
    for (std::string& text : texts) pointers.push_back(&text[0]);
    pointers.push_back(nullptr);
  }
};

ArgumentVector argumentsFor(const std::string& hostPath, const std::string& arguments) {
  ArgumentVector argv;
  argv.texts.push_back(hostPath);
  // An empty argument string adds no argument at all, so the program sees argc 1 and not an empty
  // argv[1].
  if (!arguments.empty()) argv.texts.push_back(arguments);
  argv.finish();
  return argv;
}

ArgumentVector environmentVector(const std::vector<std::string>& environment) {
  ArgumentVector envp;
  envp.texts = environment;
  envp.finish();
  return envp;
}

// Closes every descriptor from 3 up but `first` and `second`; async-signal-safe.
void closeAllBut(int first, int second) {
  // Sorted so that the gaps can be closed in one upward pass. With 7 and 5 it closes 3 to 4, then
  // 6, then everything from 8 up.
  const int keep[2] = {first < second ? first : second, first < second ? second : first};
  unsigned from = 3;
  for (int descriptor : keep) {
    // Skips a descriptor below 3 and the second of two equal ones, so `from` never moves
    // backwards.
    if (descriptor < static_cast<int>(from)) continue;
    if (static_cast<unsigned>(descriptor) > from) {
      ::close_range(from, static_cast<unsigned>(descriptor) - 1, 0);
    }
    from = static_cast<unsigned>(descriptor) + 1;
  }
  ::close_range(from, ~0u, 0);
}

}  // namespace

std::vector<std::string> environmentFor(const char* block) {
  std::vector<std::string> base;
  if (block) {
    // The block ends at an empty string: "A=B\0C=D\0\0" gives two entries. A block that starts
    // with a zero gives an empty base, unlike a null block, which takes the process environment.
    for (const char* entry = block; *entry; entry += std::strlen(entry) + 1) base.push_back(entry);
  } else {
    for (char** entry = environ; entry && *entry; ++entry) base.push_back(*entry);
  }
  return childEnvironment(base);
}

APIRET runAndWait(const std::string& hostPath, const std::string& arguments,
                  const std::vector<std::string>& environment, RESULTCODES& result) {
  ArgumentVector argv = argumentsFor(hostPath, arguments);
  ArgumentVector envp = environmentVector(environment);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, hostPath.c_str(), nullptr, nullptr, argv.pointers.data(),
                       envp.pointers.data());
  // posix_spawn returns the error number itself, so errno is not consulted here.
  if (rc != 0) return apiretFromErrno(rc);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return apiretFromErrno(errno);
  }
  if (WIFEXITED(status)) {
    result.codeTerminate = TC_EXIT;
    result.codeResult = static_cast<ULONG>(WEXITSTATUS(status));
  } else {
    int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // A fault signal counts as a trap and other signals as a kill: SIGSEGV gives TC_TRAP, SIGTERM
    // gives TC_KILLPROCESS, each with the signal number as result.
    bool trap = signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE;
    result.codeTerminate = trap ? TC_TRAP : TC_KILLPROCESS;
    result.codeResult = static_cast<ULONG>(signal);
  }
  return NO_ERROR;
}

APIRET startDetached(const std::string& hostPath, const std::string& arguments,
                     const std::vector<std::string>& environment, pid_t& pid) {
  // Checked up front because a failing execve happens in a process nobody here waits for; its
  // status 127 would never reach the caller.
  if (::access(hostPath.c_str(), X_OK) != 0) return apiretFromErrno(errno);
  ArgumentVector argv = argumentsFor(hostPath, arguments);
  ArgumentVector envp = environmentVector(environment);
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return apiretFromErrno(errno);
  const ScopedDescriptor reportRead(pipeEnds[0]);
  ScopedDescriptor reportWrite(pipeEnds[1]);
  ScopedDescriptor devNull(::open("/dev/null", O_RDWR | O_CLOEXEC));
  if (!devNull.valid()) return apiretFromErrno(errno);
  // Two forks: the intermediate process ends at once, so the session is nobody's child and
  // outlives the caller. Between fork and exec only async-signal-safe calls are made. The
  // intermediate, still this process's child, drops the copies of the caller's descriptors
  // before the second fork: the session, which is not, never holds one.
  pid_t intermediate = ::fork();
  if (intermediate == 0) {
    ::setsid();
    closeAllBut(devNull.get(), reportWrite.get());
    pid_t session = ::fork();
    if (session == 0) {
      ::dup2(devNull.get(), 0);
      ::dup2(devNull.get(), 1);
      ::dup2(devNull.get(), 2);
      ::close_range(3, ~0u, 0);
      ::execve(argv.pointers[0], argv.pointers.data(), envp.pointers.data());
      ::_exit(127);
    }
    ssize_t ignored = ::write(reportWrite.get(), &session, sizeof session);
    (void)ignored;
    ::_exit(session < 0 ? 1 : 0);
  }
  // Saved before the closes below, which may change errno.
  const int error = errno;
  // The intermediate alone holds the writing end now: its exit ends the report.
  reportWrite.close();
  devNull.close();
  if (intermediate < 0) return apiretFromErrno(error);
  pid_t session = -1;
  size_t got = 0;
  const bool read = readAll(reportRead.get(), &session, sizeof session, got);
  int status = 0;
  // Reaps the intermediate before the report is judged, so no return path leaves a zombie.
  while (::waitpid(intermediate, &status, 0) < 0 && errno == EINTR) {
  }
  // A failed second fork reports -1, and an intermediate that died early reports too few bytes;
  // both end here.
  if (!read || got != sizeof session || session < 0) return ERROR_NOT_ENOUGH_MEMORY;
  pid = session;
  return NO_ERROR;
}

void copyName(char* buffer, size_t size, const std::string& text) {
  if (!buffer || size == 0) return;
  // One byte is kept for the zero: "NOSUCH" in a buffer of 5 becomes "NOSU".
  size_t length = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

}  // namespace os2host
