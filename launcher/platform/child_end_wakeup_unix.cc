/*
 * Turns SIGCHLD into bytes on a non-blocking pipe that poll can watch. The first call of
 * childEndDescriptor makes the pipe and then installs the handler, so the handler finds a valid
 * write end; awaitChildEnd polls the read end and drains it.
 */
#include "platform/child_end_wakeup.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

int g_ends[2] = {-1, -1};
bool g_tried = false;

extern "C" void onChildEnd(int) {
  // The handler may interrupt code about to read errno, which write can change.
  const int savedErrno = errno;
  const char byte = 1;
  ssize_t ignored = write(g_ends[1], &byte, 1);  // a full pipe already says enough
  (void)ignored;
  errno = savedErrno;
}

}  // namespace

int childEndDescriptor() {
  if (g_tried) return g_ends[0];
  // Set before the attempt, so a failure is also remembered and later calls return -1.
  g_tried = true;
  if (pipe(g_ends) != 0) {
    g_ends[0] = g_ends[1] = -1;
    return -1;
  }
  for (int fd : g_ends) {
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    // Non-blocking at both ends: a full pipe cannot stall the handler, and draining stops once the
    // pipe is empty.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  struct sigaction action = {};
  action.sa_handler = onChildEnd;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
  if (sigaction(SIGCHLD, &action, nullptr) != 0) {
    close(g_ends[0]);
    close(g_ends[1]);
    g_ends[0] = g_ends[1] = -1;
  }
  return g_ends[0];
}

void drainChildEnds() {
  if (g_ends[0] < 0) return;
  char bytes[64];
  while (read(g_ends[0], bytes, sizeof bytes) > 0) {
  }
}

void awaitChildEnd(int milliseconds) {
  const int ends = childEndDescriptor();
  struct pollfd watched = {ends, POLLIN, 0};
  ::poll(&watched, ends >= 0 ? 1 : 0, milliseconds);
  drainChildEnds();
}
