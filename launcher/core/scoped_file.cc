/*
 * Implements closing and handing over an owned stream, and the chunked copy loop. Closing goes
 * through release, which nulls the member before fclose runs, so one object cannot close its
 * stream twice. The copy loop reports failures in its result and never closes either stream.
 */
#include "core/scoped_file.h"

#include <cerrno>
#include <memory>

ScopedFile& ScopedFile::operator=(ScopedFile&& other) noexcept {
  if (this != &other) {
    close();
    m_stream = other.release();
  }
  return *this;
}

int ScopedFile::close() {
  if (!m_stream) return 0;
  std::FILE* stream = release();
  return std::fclose(stream);
}

int ScopedFile::closeWritten() {
  // The earlier write error is taken before closing, because fclose can change errno.
  int error = m_stream && std::ferror(m_stream) ? (errno ? errno : EIO) : 0;
  if (close() != 0 && error == 0) error = errno ? errno : EIO;
  return error;
}

std::FILE* ScopedFile::release() {
  std::FILE* stream = m_stream;
  m_stream = nullptr;
  return stream;
}

StreamCopyResult copyStream(std::FILE* in, std::FILE* out, long long limit,
                            const std::function<bool(const char*, std::size_t)>& onChunk,
                            std::size_t bufferSize) {
  StreamCopyResult result;
  std::unique_ptr<char[]> buffer(new char[bufferSize]);
  while (limit < 0 || result.copied < limit) {
    // The last read shrinks to what the limit leaves: with a limit of 100000, the second read asks
    // for 34464 bytes.
    std::size_t wanted = bufferSize;
    if (limit >= 0 && limit - result.copied < static_cast<long long>(bufferSize))
      wanted = static_cast<std::size_t>(limit - result.copied);
    const std::size_t got = std::fread(buffer.get(), 1, wanted, in);
    // A read that fails before the end is a failure, not a silently short copy.
    if (got == 0 && std::ferror(in)) {
      result.readError = errno ? errno : EIO;
      return result;
    }
    if (onChunk && !onChunk(buffer.get(), got)) {
      result.stopped = true;
      return result;
    }
    if (got > 0 && out && std::fwrite(buffer.get(), 1, got, out) != got) {
      result.writeError = errno ? errno : EIO;
      return result;
    }
    result.copied += static_cast<long long>(got);
    // A short read means end or error; its bytes are already written and counted.
    if (got < wanted) {
      if (std::ferror(in)) result.readError = errno ? errno : EIO;
      return result;
    }
  }
  return result;
}
