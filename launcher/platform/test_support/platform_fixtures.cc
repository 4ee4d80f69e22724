/*
 * Captures output at descriptor level, resets the console globals and runs code in forked
 * children. runUnprivileged() brings a returned string back through a pipe, while
 * runInChildProcess() collects printed output in a temporary file. Stdio is flushed before each
 * fork and each switch of descriptor 1, so buffered text is neither printed twice nor sent to the
 * wrong place.
 */
#include "platform/test_support/platform_fixtures.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/platform_impl.h"

CapturedStdout::CapturedStdout() {
  std::fflush(stdout);
  m_file = "/tmp/platform-stdout-XXXXXX";
  // mkstemp writes the unique name into m_file itself, which text() and the destructor then use.
  int fd = mkstemp(&m_file[0]);
  m_saved = dup(STDOUT_FILENO);
  dup2(fd, STDOUT_FILENO);
  close(fd);
}

CapturedStdout::~CapturedStdout() {
  std::fflush(stdout);
  dup2(m_saved, STDOUT_FILENO);
  close(m_saved);
  unlink(m_file.c_str());
}

std::string CapturedStdout::text() {
  std::fflush(stdout);
  return readFile(m_file);
}

void resetConsole() {
  g_enableOutput = true;
  g_title = "";
  ui_progress = 0;
  ui_progressBlock = 0;
  PlatformImpl::m_silent = false;
  PlatformImpl::m_subStatus = UI_SUBSTATUS_NONE;
  PlatformImpl::m_subStatusData = "";
  PlatformImpl::m_silencedMessages.clear();
}

unsigned unprivilegedUid() {
  if (geteuid() != 0) return geteuid();
  const struct passwd* nobody = getpwnam("nobody");
  return nobody != nullptr ? nobody->pw_uid : 65534;
}

std::string runUnprivileged(const std::function<std::string()>& body) {
  int channel[2];
  if (pipe(channel) != 0) throw std::runtime_error("pipe failed");
  std::fflush(nullptr);
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    close(channel[0]);
    std::string result;
    bool dropped = true;
    if (geteuid() == 0) {
      const struct passwd* nobody = getpwnam("nobody");
      gid_t gid = nobody != nullptr ? nobody->pw_gid : 65534;
      // The user id goes last: after setuid gives up root, setgroups and setgid would be refused.
      dropped = setgroups(0, nullptr) == 0 && setgid(gid) == 0 &&
                setuid(unprivilegedUid()) == 0;
    }
    result = dropped ? body() : std::string("could not drop privileges");
    size_t done = 0;
    while (done < result.size()) {
      // A pipe may accept only part of the data, so the loop resumes at done.
      ssize_t n = ::write(channel[1], result.data() + done, result.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    _exit(0);
  }
  // While the parent held this write end open, the read loop below would never see end of file.
  close(channel[1]);
  std::string result;
  char buffer[4096];
  ssize_t n;
  while ((n = read(channel[0], buffer, sizeof buffer)) > 0) result.append(buffer, n);
  close(channel[0]);
  int status;
  // Waiting comes after the reading, since a child with more output than the pipe holds blocks
  // until it is read.
  waitpid(child, &status, 0);
  return result;
}

std::string runInChildProcess(const std::function<void()>& body, int* exitStatus) {
  std::string output = "/tmp/platform-child-XXXXXX";
  int fd = mkstemp(&output[0]);
  std::fflush(nullptr);
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
    close(fd);
    body();
    std::exit(0);
  }
  close(fd);
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal has no exit status and is reported as -1.
  if (exitStatus != nullptr) *exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::string text = readFile(output);
  unlink(output.c_str());
  return text;
}
