#include "platform/child_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

SString systemError(const char* text, int error) {
  SString message(text);
  message += std::strerror(error);
  return message;
}

long long nowMilliseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void flushOwnOutput() {
  std::fflush(stdout);
  std::fflush(stderr);
}

pid_t waitForChild(pid_t child, int* status) {
  pid_t result;
  do {
    result = waitpid(child, status, 0);
  } while (result < 0 && errno == EINTR);
  return result;
}

void ScopedDescriptor::reset(int fd) {
  if (m_fd >= 0) close(m_fd);
  m_fd = fd;
}

bool Pipe::open() {
  int ends[2];
  if (pipe(ends) != 0) return false;
  readEnd.reset(ends[0]);
  writeEnd.reset(ends[1]);
  return true;
}

bool Pipe::closeOnExec() {
  return fcntl(readEnd.get(), F_SETFD, FD_CLOEXEC) == 0 &&
         fcntl(writeEnd.get(), F_SETFD, FD_CLOEXEC) == 0;
}
