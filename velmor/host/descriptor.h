// Host descriptors owned by their scope, and the one place where the machine's reads and
// writes carry on after EINTR and after a short count (a signal, a pipe that holds less than
// was asked for). Free of the machine itself, so that the test stand-ins use it too.
// An owner belongs to one thread at a time; the read and write functions keep no state.
#ifndef VELMOR_HOST_DESCRIPTOR_H
#define VELMOR_HOST_DESCRIPTOR_H

#include <cstddef>
#include <string>

namespace os2host {

// Owns a host descriptor (or -1) for a scope and closes it with `closer`: ::close, or the
// machine's own close for the descriptors that take part in share modes.
class ScopedDescriptor {
 public:
  using Closer = int (*)(int);
  explicit ScopedDescriptor(int fd = -1, Closer closer = nullptr);
  ~ScopedDescriptor() { close(); }
  ScopedDescriptor(const ScopedDescriptor&) = delete;
  ScopedDescriptor& operator=(const ScopedDescriptor&) = delete;

  int get() const { return m_fd; }
  bool valid() const { return m_fd >= 0; }
  // Hands the descriptor over to a new owner.
  int release();
  // Closes now and reports the close's result (0, or -1 with errno set), for a writer that
  // must know its data reached the file. Nothing to close is no error.
  int close();

 private:
  int m_fd;
  Closer m_closer;
};

// Reads into `buffer` until `size` bytes have arrived or the end of the file; `done` counts
// what arrived, also when a read fails. False with errno set on a failure.
bool readAll(int fd, void* buffer, std::size_t size, std::size_t& done);
// Appends everything up to the end of the file to `data`. False with errno set on a failure.
bool readAll(int fd, std::string& data);
// Writes all `size` bytes; `done` counts what was written, also when a write fails.
// False with errno set on a failure.
bool writeAll(int fd, const void* data, std::size_t size, std::size_t& done);
bool writeAll(int fd, const std::string& data);

}  // namespace os2host

#endif
