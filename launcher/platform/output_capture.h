// The capture of a child's standard output and standard error: one CapturedStream per pipe
// keeps its bytes in the manner the run's options ask (all, bounded, head and tail) and hands
// them to the caller's text once the child is done. Private to launcher/platform.
//
// The pipes are enlarged and bytes that are not kept are dropped without a copy where the
// system can do that: the two functions at the end, in output_capture_linux.cc, with plain
// versions in output_capture_posix.cc.
#ifndef LAUNCHER_PLATFORM_OUTPUT_CAPTURE_H
#define LAUNCHER_PLATFORM_OUTPUT_CAPTURE_H

#include <cstddef>
#include <vector>

#include "core/sstring.h"
#include "platform/child_process.h"
#include "platform/platform_impl.h"

// Progress advances one step per block of output.
const size_t kBlockSize = 4096;
// A captured child's pipes are read in pieces of this size, so that a talkative child costs
// few system calls and few switches.
const size_t kPipeReadSize = 1024 * 1024;

// Appends to a text that may grow to many megabytes, in time linear in the whole (core's
// appendGrowing); what lies beyond the largest possible SString is dropped. A null text takes
// nothing.
void appendGrowing(SString* text, const char* bytes, size_t n);

// The number of blocks that bytes begin.
size_t blocksBegun(unsigned long long bytes);

// One captured stream: where its bytes go as they are read, in the manner the options ask.
// Bounded and head-and-tail capture read straight into their own buffers; the text receives
// what is kept once the child is done. Owns the pipe's read end.
class CapturedStream {
 public:
  // sink: a descriptor open on /dev/null, or -1.
  CapturedStream(ScopedDescriptor fd, SString* text, const ChildRunOptions& options, int sink);

  int fd() const { return m_fd.get(); }
  void close() { m_fd.reset(); }
  unsigned long long total() const { return m_total; }
  bool overLimit() const { return m_mode == CAPTURE_BOUNDED && m_used > m_limit; }

  // Reads what the pipe holds; false at its end or on an error.
  bool readSome(std::vector<char>& scratch);
  // Hands what was kept to the text.
  void finish(unsigned& headLength, unsigned long long& leftOut);

 private:
  void spaceFor(std::vector<char>& scratch, char*& into, size_t& room);
  void dropUnwanted();
  void took(const char* bytes, size_t n);

  ScopedDescriptor m_fd;
  SString* m_text;
  CaptureMode m_mode;
  unsigned long m_limit;
  int m_sink;
  bool m_pipeFull = false;
  unsigned long long m_total = 0;
  std::vector<char> m_kept;  // bounded: what was read; head and tail: the head
  size_t m_used = 0;         // bytes of m_kept in use
  std::vector<char> m_ring;
  size_t m_ringPosition = 0;
  size_t m_ringFilled = 0;
};

// ---- The platform's part (output_capture_linux.cc, output_capture_posix.cc) ----

// Makes the pipe larger where the system allows, so that the child writes on while the
// launcher reads; refused is no failure.
void enlargeCapturePipe(int readEnd);

// Moves what the pipe holds beyond its last `keep` bytes to the sink without copying them,
// where the system can; the number of bytes moved, 0 when none were (then the caller reads
// them as usual).
unsigned long long dropPipeBytes(int fd, int sink, size_t keep);

#endif  // LAUNCHER_PLATFORM_OUTPUT_CAPTURE_H
