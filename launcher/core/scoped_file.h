// ScopedFile: a stdio stream owned by a scope, closed when the scope ends however it ends.
// close() closes it on purpose where the result matters: buffered bytes reach the file only
// then. copyStream: the one copy loop between two streams.
#ifndef LAUNCHER_CORE_SCOPED_FILE_H
#define LAUNCHER_CORE_SCOPED_FILE_H

#include <cstddef>
#include <cstdio>
#include <functional>

class ScopedFile {
 public:
  ScopedFile() = default;
  explicit ScopedFile(std::FILE* stream) : m_stream(stream) {}
  // Opens the file as std::fopen does; empty when that fails (errno tells why).
  ScopedFile(const char* path, const char* mode) : m_stream(std::fopen(path, mode)) {}
  ~ScopedFile() { close(); }
  ScopedFile(ScopedFile&& other) noexcept : m_stream(other.release()) {}
  ScopedFile& operator=(ScopedFile&& other) noexcept;
  ScopedFile(const ScopedFile&) = delete;
  ScopedFile& operator=(const ScopedFile&) = delete;

  std::FILE* get() const { return m_stream; }
  explicit operator bool() const { return m_stream != nullptr; }
  // Closes the stream now; the result of std::fclose, 0 when there was none.
  int close();
  // Closes a stream that was written to and says whether its bytes all got out: 0, or the
  // error number (EIO when the system names none) of a write that failed before or of the
  // close, which writes what is still buffered.
  int closeWritten();
  // Gives the stream up without closing it.
  std::FILE* release();

 private:
  std::FILE* m_stream = nullptr;
};

// How a copyStream ended. The error numbers are 0 when nothing failed.
struct StreamCopyResult {
  long long copied = 0;  // bytes read and handed on (written, when there is an output)
  int readError = 0;
  int writeError = 0;
  bool stopped = false;  // the chunk handler asked to stop
};

// Copies from the stream's position, at most limit bytes (all up to the end when negative),
// in chunks of bufferSize through one heap buffer. Each read that does not fail, also the
// empty one that finds the end, is shown to onChunk (when given) before its bytes are written
// to out (when given); onChunk returns false to stop without writing them. Ends at the limit,
// at the end of the input, at a read or write error, or when stopped.
StreamCopyResult copyStream(std::FILE* in, std::FILE* out, long long limit,
                            const std::function<bool(const char*, std::size_t)>& onChunk = {},
                            std::size_t bufferSize = 65536);

#endif  // LAUNCHER_CORE_SCOPED_FILE_H
