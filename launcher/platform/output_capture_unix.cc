#include "platform/output_capture.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "core/text_helpers.h"

namespace {

// Head and tail capture keeps the tail in a ring this large (trimmed at the end), so that
// the pipe is read in large pieces straight into the ring.
const size_t kTailRingSize = 1024 * 1024;
// Bounded capture reads at first into this much room.
const size_t kFirstBoundedRead = 64 * 1024;

}  // namespace

void appendGrowing(SString* text, const char* bytes, size_t n) {
  if (text == nullptr) return;
  const unsigned long long limit = text->max_size() - 1;
  if (text->length() + static_cast<unsigned long long>(n) > limit) n = limit - text->length();
  if (n == 0) return;
  appendGrowing(*text, bytes, n);
}

size_t blocksBegun(unsigned long long bytes) {
  return static_cast<size_t>((bytes + kBlockSize - 1) / kBlockSize);
}

CapturedStream::CapturedStream(ScopedDescriptor fd, SString* text,
                               const ChildRunOptions& options, int sink)
    : m_fd(std::move(fd)), m_text(text),
      m_mode(text == nullptr ? CAPTURE_ALL : options.captureMode),
      m_limit(options.outputLimit), m_sink(sink) {}

bool CapturedStream::readSome(std::vector<char>& scratch) {
  dropUnwanted();
  char* into;
  size_t room;
  spaceFor(scratch, into, room);
  ssize_t n;
  do {
    n = read(m_fd.get(), into, room);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return n < 0 && errno == EAGAIN;
  // A read that filled its room suggests that the pipe holds more, which may be dropped.
  m_pipeFull = static_cast<size_t>(n) == room;
  took(into, static_cast<size_t>(n));
  return true;
}

void CapturedStream::finish(unsigned& headLength, unsigned long long& leftOut) {
  if (m_text == nullptr) return;
  if (m_mode == CAPTURE_BOUNDED) {
    const size_t kept = m_used < m_limit ? m_used : m_limit;
    appendGrowing(m_text, m_kept.data(), kept);
    // The text holds it now: runs that end together hold each stream once, not twice.
    std::vector<char>().swap(m_kept);
    return;
  }
  if (m_mode != CAPTURE_HEAD_AND_TAIL) return;
  appendGrowing(m_text, m_kept.data(), m_used);
  headLength = static_cast<unsigned>(m_used);
  const size_t tail = m_ringFilled < kCaptureEdgeBytes ? m_ringFilled : kCaptureEdgeBytes;
  leftOut = m_total - m_used - tail;
  // The last bytes of the ring, oldest first.
  size_t from = (m_ringPosition + kTailRingSize - tail) % kTailRingSize;
  const size_t first = tail < kTailRingSize - from ? tail : kTailRingSize - from;
  if (tail > 0) appendGrowing(m_text, m_ring.data() + from, first);
  if (tail > first) appendGrowing(m_text, m_ring.data(), tail - first);
}

void CapturedStream::spaceFor(std::vector<char>& scratch, char*& into, size_t& room) {
  if (m_mode == CAPTURE_BOUNDED) {
    // One byte beyond the limit tells a child that writes too much. The room doubles with
    // what was read, up to that byte and never past it: most children write a few lines,
    // and several runs side by side keep no more than they were sent.
    const size_t wanted = m_limit + 1 - m_used;
    const size_t grown = m_used > kFirstBoundedRead ? m_used : kFirstBoundedRead;
    room = wanted < grown ? wanted : grown;
    if (room > kPipeReadSize) room = kPipeReadSize;
    if (m_kept.size() < m_used + room) {
      if (m_kept.capacity() < m_used + room) m_kept.reserve(m_used + room);
      m_kept.resize(m_used + room);
    }
    into = m_kept.data() + m_used;
    return;
  }
  if (m_mode == CAPTURE_HEAD_AND_TAIL) {
    if (m_used < kCaptureEdgeBytes) {
      if (m_kept.empty()) m_kept.resize(kCaptureEdgeBytes);
      into = m_kept.data() + m_used;
      room = kCaptureEdgeBytes - m_used;
      return;
    }
    if (m_ring.empty()) m_ring.resize(kTailRingSize);
    into = m_ring.data() + m_ringPosition;
    room = kTailRingSize - m_ringPosition;
    return;
  }
  into = scratch.data();
  room = scratch.size();
}

// Bytes that cannot be kept are moved from the pipe to /dev/null without being copied, where
// the system allows: all of them when the text is not wanted, and, once the head is full,
// those followed in the pipe by a whole tail's worth already. The tail then begins anew
// behind them.
void CapturedStream::dropUnwanted() {
  const bool discarding = m_text == nullptr;
  const bool inMiddle = m_mode == CAPTURE_HEAD_AND_TAIL && m_used >= kCaptureEdgeBytes;
  if (m_sink < 0 || (!discarding && !inMiddle) || (!discarding && !m_pipeFull)) return;
  const unsigned long long moved =
      dropPipeBytes(m_fd.get(), m_sink, discarding ? 0 : kCaptureEdgeBytes);
  if (moved == 0) return;
  m_total += moved;
  m_ringFilled = 0;
}

void CapturedStream::took(const char* bytes, size_t n) {
  m_total += n;
  if (m_mode == CAPTURE_BOUNDED) {
    m_used += n;
  } else if (m_mode == CAPTURE_HEAD_AND_TAIL) {
    if (m_used < kCaptureEdgeBytes) {
      m_used += n;
    } else {
      m_ringPosition = (m_ringPosition + n) % kTailRingSize;
      m_ringFilled = m_ringFilled + n < kTailRingSize ? m_ringFilled + n : kTailRingSize;
    }
  } else {
    appendGrowing(m_text, bytes, n);
  }
}

unsigned readFromFile(FILE* stream, SString* text) {
  char buffer[kBlockSize];
  size_t n;
  do {
    n = std::fread(buffer, 1, sizeof buffer, stream);
    if (n > 0) {
      appendGrowing(text, buffer, n);
      PlatformImpl::advanceUIProgress(1);
    }
  } while (n == sizeof buffer);
  return static_cast<unsigned>(n);
}
