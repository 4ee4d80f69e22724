// executeProcess: a command run through the shell in a child and waited for, optionally with
// its standard output and standard error captured, or a program that replaces the launcher.
// The capture lives in output_capture_unix.cc, the supervision and stop of the child's
// process group in process_group_unix.cc, the hand-over in hand_over_unix.cc.
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "core/launcher_exception.h"
#include "core/system_error.h"
#include "platform/child_process.h"
#include "platform/cmd_line.h"
#include "platform/output_capture.h"
#include "platform/platform_impl.h"
#include "platform/process_group.h"
#include "platform/termination.h"

namespace {

const int kChildCaptureFailed = 127;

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

// The child's side of a run through the shell: a process group of its own, the terminal when
// one is given, the working directory (null: the current one), the capture pipes, the
// environment entries, then the shell in place of the child. A stoppable run reads
// /dev/null: outside the terminal's foreground group, a read of the terminal would stop it
// for good. The child ends with _exit, so that it neither flushes the launcher's buffered
// output again nor runs the launcher's clean-up.
[[noreturn]] void runChild(const char* command, const char* directory, ChildPipes& pipes,
                           GroupMembers& members, bool capture, bool stoppable, int terminal,
                           const StringDeque* environment) {
  termination::restoreForChild();
  setpgid(0, 0);
  members.enterChild();
  if (terminal >= 0) giveTerminalTo(terminal, getpid());
  if (stoppable) {
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0 && null != STDIN_FILENO) {
      dup2(null, STDIN_FILENO);
      close(null);
    }
  }
  pipes.report.readEnd.reset();
  if (directory != nullptr && chdir(directory) != 0) {
    const int error = errno;
    ssize_t ignored = ::write(pipes.report.writeEnd.get(), &error, sizeof error);
    (void)ignored;
    _exit(kChildCaptureFailed);
  }
  if (capture) {
    pipes.out.readEnd.reset();
    pipes.err.readEnd.reset();
    if (dup2(pipes.out.writeEnd.get(), STDOUT_FILENO) < 0 ||
        dup2(pipes.err.writeEnd.get(), STDERR_FILENO) < 0) {
      SString message = systemError("Error capturing stdout or stderr in new process", errno);
      message += "\n";
      ssize_t ignored = ::write(STDERR_FILENO, message.c_str(), message.length());
      (void)ignored;
      _exit(kChildCaptureFailed);
    }
    if (pipes.out.writeEnd.get() > STDERR_FILENO) pipes.out.writeEnd.reset();
    if (pipes.err.writeEnd.get() > STDERR_FILENO) pipes.err.writeEnd.reset();
  }
  // The launcher has no other threads: the child may allocate.
  for (long i = 0; environment && i < environment->count; ++i) {
    const SString& entry = environment->at(i);
    const unsigned equals = entry.find('=');
    if (equals == SString::npos) continue;
    if (setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1) != 0) {
      SString message = systemError("Error setting the environment of the new process", errno);
      message += "\n";
      ssize_t ignored = ::write(STDERR_FILENO, message.c_str(), message.length());
      (void)ignored;
      _exit(kChildCaptureFailed);
    }
  }
  execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
  _exit(kChildCaptureFailed);  // as the shell itself ends for a command it cannot run
}

}  // namespace

void ChildPipes::open(bool capture) {
  if (capture) {
    if (!out.open() || !err.open()) {
      throw LauncherException(systemError("Couldn't create either stdout or stderr pipe", errno));
    }
    enlargeCapturePipe(out.readEnd.get());
    enlargeCapturePipe(err.readEnd.get());
  }
  if (!report.open() || !report.closeOnExec()) {
    throw LauncherException(systemError("Error forking new process", errno));
  }
}

StartedChild startChild(const SString& command, const SString& workingDirectory,
                        ChildPipes& pipes, GroupMembers& members, bool capture, bool stoppable,
                        int terminal, const StringDeque* environment,
                        const std::function<void(pid_t)>& registerChild) {
  // Made before the fork: the child only runs it.
  const SString shellText = shellCommandText(command);
  flushOwnOutput();
  termination::blockSignals();
  const pid_t pid = fork();
  if (pid < 0) {
    const int error = errno;
    termination::unblockSignals();
    throw LauncherException(systemError("Error forking new process", error));
  }
  if (pid == 0) {
    runChild(shellText.c_str(), workingDirectory.empty() ? nullptr : workingDirectory.c_str(),
             pipes, members, capture, stoppable, terminal, environment);
  }
  // Both sides set the group, so that it exists before either goes on.
  setpgid(pid, pid);
  members.childStarted(pid);
  if (terminal >= 0) giveTerminalTo(terminal, pid);
  registerChild(pid);
  termination::unblockSignals();
  pipes.out.writeEnd.reset();
  pipes.err.writeEnd.reset();
  pipes.report.writeEnd.reset();

  // The child reports here whether it could enter the working directory; the end of the pipe
  // without a word means that the shell runs.
  StartedChild started;
  started.pid = pid;
  int enterError = 0;
  ssize_t reported;
  do {
    reported = read(pipes.report.readEnd.get(), &enterError, sizeof enterError);
  } while (reported < 0 && errno == EINTR);
  pipes.report.readEnd.reset();
  if (reported == static_cast<ssize_t>(sizeof enterError)) started.enterError = enterError;
  return started;
}

LauncherException workingDirectoryError(const SString& workingDirectory, int error) {
  SString message("Error setting working directory: ");
  message += workingDirectory;
  message += " ";
  message += errorDescription(error);
  return LauncherException(message);
}

int exitStatusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return 0;
}

namespace {

void replaceLauncher(const SString& command) {
  CmdLine line;
  line.parse(command);
  StringDeque arguments;
  for (int i = 0; i < line.getOptionCount(); ++i) arguments.push_back(SString(line.getOption(i)));
  replaceLauncherWith(arguments);
}

}  // namespace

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
  pipes.open(capture);
  const int terminal = options.stoppable ? -1 : foregroundTerminal();
  GroupMembers members;
  const StartedChild started = startChild(
      command, workingDirectory, pipes, members, capture, options.stoppable, terminal,
      options.environment, [&options](pid_t pid) {
        termination::setChild(pid, options.stoppable ? termination::CHILD_GROUP
                                                     : termination::CHILD_PROGRAM);
      });
  const pid_t pid = started.pid;
  RunningChild child{pid, options.stoppable};

  int waitError = 0;
  if (started.enterError != 0) {
    pipes.out.readEnd.reset();
    pipes.err.readEnd.reset();
    waitForChild(pid, &child.waitStatus);
    child.ended = true;
  } else if (!capture && !options.stoppable && options.timeLimitSeconds == 0) {
    // A program run for the user: the launcher passes signals on and waits for its end.
    if (waitForChild(pid, &child.waitStatus) < 0) waitError = errno;
    child.ended = true;
  } else {
    ScopedDescriptor sink(capture ? open("/dev/null", O_WRONLY | O_CLOEXEC) : -1);
    CapturedStream streams[2] = {
        CapturedStream(std::move(pipes.out.readEnd), standardOutput, options, sink.get()),
        CapturedStream(std::move(pipes.err.readEnd), standardError, options, sink.get())};
    superviseChild(child, members, streams, capture ? 2 : 0, options, result);
    for (int i = 0; i < 2 && capture; ++i) {
      streams[i].finish(result.headLength[i], result.leftOut[i]);
    }
  }
  // A program that was passed a signal has ended only when all of it has.
  if (!options.stoppable && termination::requestedSignal() != 0) members.waitForAll();
  termination::setChild(0, termination::CHILD_NONE);
  if (terminal >= 0) giveTerminalTo(terminal, getpgrp());

  if (started.enterError != 0) throw workingDirectoryError(workingDirectory, started.enterError);
  if (waitError != 0) {
    throw LauncherException(systemError("Error waiting for child process", waitError));
  }
  result.status = exitStatusOf(child.waitStatus);
  if (termination::requestedSignal() != 0) {
    throw TerminationRequest(options.stoppable ? TerminationRequest::kNoProgram : result.status);
  }
  return result;
}
