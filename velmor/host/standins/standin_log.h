// The call log of the test stand-ins: each call appends one line to the file (or FIFO) named
// by OS2HOST_STANDIN_LOG, so a test can see what arrived, and wait for it by reading a FIFO.
#ifndef VELMOR_HOST_STANDINS_STANDIN_LOG_H
#define VELMOR_HOST_STANDINS_STANDIN_LOG_H

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "host/descriptor.h"

inline void appendStandinLog(const std::string& line) {
  const char* path = std::getenv("OS2HOST_STANDIN_LOG");
  if (!path || !*path) return;
  const int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC;
  const os2host::ScopedDescriptor log(::open(path, flags, 0666));
  if (log.valid()) os2host::writeAll(log.get(), line + "\n");
}

#endif
