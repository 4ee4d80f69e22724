/*
 * Loops turn the host's partial reads and writes into whole transfers, and a small owner closes
 * its descriptor at most once. The string forms build on the buffer forms, which retry after EINTR
 * and report their progress even on failure.
 */
#include "host/descriptor.h"

#include <unistd.h>

#include <cerrno>

namespace os2host {

ScopedDescriptor::ScopedDescriptor(int fd, Closer closer)
    : m_fd(fd), m_closer(closer != nullptr ? closer : ::close) {}

int ScopedDescriptor::release() {
  const int fd = m_fd;
  m_fd = -1;
  return fd;
}

int ScopedDescriptor::close() {
  if (m_fd < 0) return 0;
  // release() empties the owner before the closer runs, so the destructor won't close the same
  // number again, even after a failed close.
  return m_closer(release());
}

bool readAll(int fd, void* buffer, std::size_t size, std::size_t& done) {
  char* out = static_cast<char*>(buffer);
  done = 0;
  while (done < size) {
    const ssize_t got = ::read(fd, out + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

bool readAll(int fd, std::string& data) {
  char buffer[65536];
  for (;;) {
    std::size_t got = 0;
    const bool read = readAll(fd, buffer, sizeof buffer, got);
    data.append(buffer, got);
    if (!read) return false;
    // A file of exactly 65536 bytes takes a second round, which gets 0 bytes and ends here.
    if (got < sizeof buffer) return true;  // the end of the file came first
  }
}

bool writeAll(int fd, const void* data, std::size_t size, std::size_t& done) {
  const char* in = static_cast<const char*>(data);
  done = 0;
  while (done < size) {
    const ssize_t put = ::write(fd, in + done, size - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

bool writeAll(int fd, const std::string& data) {
  std::size_t done = 0;
  return writeAll(fd, data.data(), data.size(), done);
}

}  // namespace os2host
