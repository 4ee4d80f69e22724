/*
 * Builds a file under a temporary name and moves it over the target at the end. open() creates the
 * temporary file and wraps its descriptor in a stream, the caller writes, and commit() ends the
 * cycle. The stream pointer and the temporary path record what still has to be cleaned up.
 * discard() acts on whichever of them is set, so open(), a failed commit() and the destructor can
 * all call it in any state.
 */
#include "atomic_output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "core/system_error.h"

AtomicOutputFile::~AtomicOutputFile() { discard(); }

bool AtomicOutputFile::open(const std::string& target) {
  discard();
  m_target = target;
  std::string::size_type slash = target.rfind('/');
  // Keeps the slash: "out/app.bin" gives "out/" and "app.bin", and a bare name leaves the
  // directory empty, meaning the working directory.
  std::string directory = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  // A dot file beside the target, so that a directory listing does not mistake it for output.
  std::string pattern = directory + "." + base + ".XXXXXX";
  // mkstemp overwrites the X's in place, so it needs a writable, terminated buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) {
    m_error = systemError("cannot create a temporary file in the directory of " + target, errno);
    return false;
  }
  // Recorded before fdopen, so that discard() can unlink the file if that fails.
  m_temporaryPath = name.data();
  m_stream = fdopen(fd, "wb");
  if (!m_stream) {
    m_error = systemError("cannot write " + m_temporaryPath, errno);
    ::close(fd);
    discard();
    return false;
  }
  return true;
}

bool AtomicOutputFile::flush() {
  if (m_stream && std::fflush(m_stream) == 0 && !std::ferror(m_stream)) return true;
  m_error = systemError("cannot write " + m_target, m_stream && errno ? errno : EIO);
  return false;
}

bool AtomicOutputFile::commit(unsigned mode) {
  if (!m_stream) {
    m_error = "no output file is open";
    return false;
  }
  int fd = fileno(m_stream);
  bool ok = std::fflush(m_stream) == 0 && !std::ferror(m_stream);
  if (!ok) m_error = systemError("cannot write " + m_target, errno ? errno : EIO);
  // mkstemp creates the file for its owner only; fchmod sets the mode regardless of the umask.
  if (ok && fchmod(fd, mode) != 0) {
    ok = false;
    m_error = systemError("cannot set the permissions of " + m_target, errno);
  }
  if (ok && fsync(fd) != 0) {
    ok = false;
    m_error = systemError("cannot write " + m_target, errno);
  }
  FILE* stream = m_stream;
  // fclose ends the stream even when it fails, so the member is cleared first and discard() cannot
  // close it twice.
  m_stream = nullptr;
  if (std::fclose(stream) != 0 && ok) {
    ok = false;
    m_error = systemError("cannot write " + m_target, errno);
  }
  if (ok && std::rename(m_temporaryPath.c_str(), m_target.c_str()) != 0) {
    ok = false;
    m_error = systemError("cannot create " + m_target, errno);
  }
  if (!ok) {
    discard();
    return false;
  }
  // The temporary name is gone after the rename; an empty path leaves discard() nothing to unlink.
  m_temporaryPath.clear();
  return true;
}

void AtomicOutputFile::discard() {
  if (m_stream) {
    std::fclose(m_stream);
    m_stream = nullptr;
  }
  if (!m_temporaryPath.empty()) {
    ::unlink(m_temporaryPath.c_str());
    m_temporaryPath.clear();
  }
}
