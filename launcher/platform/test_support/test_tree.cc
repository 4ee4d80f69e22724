/*
 * Builds real files, directories and links for platform tests, and controls the process state
 * around them: standard output, environment variables and console globals. TestTree resolves every
 * relative name through its scratch directory. CapturedStdout and ScopedEnv change state in the
 * constructor and put it back in the destructor, so nested objects must end in reverse order. The
 * two fork helpers keep the effects of their body on memory and privileges inside the child.
 */
#include "platform/test_support/test_tree.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "platform/platform_impl.h"

namespace fs = std::filesystem;

TestTree::TestTree() : m_directory("platform-test-", true) {}

std::string TestTree::path(const std::string& relative) const { return m_directory.file(relative); }

std::string TestTree::file(const std::string& relative, const std::string& text) {
  std::string full = path(relative);
  // Parents that already exist are no error, so several files can share a directory; an existing
  // file is overwritten.
  fs::create_directories(fs::path(full).parent_path());
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out << text;
  return full;
}

std::string TestTree::dir(const std::string& relative) {
  std::string full = path(relative);
  fs::create_directories(full);
  return full;
}

std::string TestTree::symlink(const std::string& relative, const std::string& target) {
  std::string full = path(relative);
  fs::create_directories(fs::path(full).parent_path());
  // The target is stored as given and need not exist; a relative one is resolved from the link's
  // own directory.
  fs::create_symlink(target, full);
  return full;
}

bool TestTree::exists(const std::string& relative) const {
  struct stat info;
  // lstat looks at the link itself, so a dangling link still counts as existing.
  return lstat(path(relative).c_str(), &info) == 0;
}

CapturedStdout::CapturedStdout() {
  std::fflush(stdout);
  m_file = "/tmp/platform-stdout-XXXXXX";
  int fd = mkstemp(&m_file[0]);
  // Keeps the real standard output reachable under a second descriptor until the destructor
  // restores it.
  m_saved = dup(STDOUT_FILENO);
  dup2(fd, STDOUT_FILENO);
  close(fd);
}

CapturedStdout::~CapturedStdout() {
  // Text still buffered belongs to the capture, so it is flushed before descriptor 1 changes back.
  std::fflush(stdout);
  dup2(m_saved, STDOUT_FILENO);
  close(m_saved);
  unlink(m_file.c_str());
}

std::string CapturedStdout::text() {
  std::fflush(stdout);
  return readFile(m_file);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : m_name(name) {
  const char* old = std::getenv(name);
  // A separate flag tells an unset variable from one set to the empty string; the value is copied
  // because setenv may invalidate getenv's pointer.
  m_wasSet = old != nullptr;
  if (m_wasSet) m_old = old;
  if (value == nullptr) {
    unsetenv(name);
  } else {
    setenv(name, value, 1);
  }
}

ScopedEnv::~ScopedEnv() {
  if (m_wasSet) {
    setenv(m_name.c_str(), m_old.c_str(), 1);
  } else {
    unsetenv(m_name.c_str());
  }
}

// These globals are shared by the whole process, so what one test leaves in them would reach the
// next.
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
  // 65534 stands in when the system has no user called nobody.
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
      dropped = setgroups(0, nullptr) == 0 && setgid(gid) == 0 &&
                setuid(unprivilegedUid()) == 0;
    }
    // A failed drop returns this text in place of the body's result, so the body never runs with
    // root's rights by mistake.
    result = dropped ? body() : std::string("could not drop privileges");
    size_t done = 0;
    while (done < result.size()) {
      ssize_t n = ::write(channel[1], result.data() + done, result.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    // _exit skips the exit handlers and stdio buffers that the child inherited from the test
    // program.
    _exit(0);
  }
  close(channel[1]);
  std::string result;
  char buffer[4096];
  ssize_t n;
  while ((n = read(channel[0], buffer, sizeof buffer)) > 0) result.append(buffer, n);
  close(channel[0]);
  int status;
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
    // Both descriptors share one file offset, so output and error text follow each other without
    // overwriting.
    dup2(fd, STDERR_FILENO);
    close(fd);
    body();
    // exit() flushes stdio; text still buffered for the file would be lost with _exit.
    std::exit(0);
  }
  close(fd);
  int status = 0;
  waitpid(child, &status, 0);
  // A body that calls exit(3) gives 3, one that returns gives 0, and one killed by a signal gives
  // -1.
  if (exitStatus != nullptr) *exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::string text = readFile(output);
  unlink(output.c_str());
  return text;
}
