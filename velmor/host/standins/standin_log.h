// The call log of the test stand-ins: each call appends one line to the file (or FIFO) named
// by OS2HOST_STANDIN_LOG, so a test can see what arrived, and wait for it by reading a FIFO.
#ifndef VELMOR_HOST_STANDINS_STANDIN_LOG_H
#define VELMOR_HOST_STANDINS_STANDIN_LOG_H

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

inline void appendStandinLog(const std::string& line) {
  const char* path = std::getenv("OS2HOST_STANDIN_LOG");
  if (!path || !*path) return;
  int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  std::string text = line + "\n";
  size_t written = 0;
  while (written < text.size()) {
    ssize_t put = ::write(fd, text.data() + written, text.size() - written);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) break;
    written += static_cast<size_t>(put);
  }
  ::close(fd);
}

#endif
