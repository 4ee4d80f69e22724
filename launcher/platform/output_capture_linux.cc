// The capture's pipes on Linux: enlarged with F_SETPIPE_SZ, and bytes that are not kept moved
// to /dev/null with splice, without a copy through the launcher.
#include <fcntl.h>
#include <sys/ioctl.h>

#include "platform/output_capture.h"

namespace {

const int kPipeSize = 1024 * 1024;

}  // namespace

void enlargeCapturePipe(int readEnd) { fcntl(readEnd, F_SETPIPE_SZ, kPipeSize); }

unsigned long long dropPipeBytes(int fd, int sink, size_t keep) {
  int pending = 0;
  if (ioctl(fd, FIONREAD, &pending) != 0) return 0;
  if (pending <= 0 || static_cast<size_t>(pending) <= keep) return 0;
  const ssize_t moved =
      splice(fd, nullptr, sink, nullptr, static_cast<size_t>(pending) - keep, SPLICE_F_NONBLOCK);
  return moved > 0 ? static_cast<unsigned long long>(moved) : 0;
}
