// The hand-over to another program that replaces the launcher (an embedded launcher), and the
// helper that removes the launcher's temporary entries once that program runs.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/child_process.h"
#include "platform/platform_impl.h"
#include "platform/termination.h"

namespace {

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
