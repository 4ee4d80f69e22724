// The parts of an index entry that reach beyond the archive's bytes: parsing an embedded tag
// file and writing an embedded file to disk.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "archive/crc32c.h"
#include "archive/file_index_entry.h"
#include "core/launcher_exception.h"
#include "core/scoped_file.h"
#include "core/text_helpers.h"
#include "driver/launcher.h"
#include "platform/paths.h"
#include "platform/platform_impl.h"
#include "tagfile/tag_file.h"

namespace {

// One heap buffer of this size per extraction.
constexpr unsigned kCopyBufferSize = 61439;

}  // namespace

void FileIndexEntry::loadTagFile(FILE* stream) {
  if (!ArchiveFormat::isTagFileType(m_fileType)) return;
  if (m_hasChecksum) {
    // Tag files are small: read once for the check, once more by the parser.
    std::uint32_t crc = 0;
    bool complete = m_offset >= 0 && m_length >= 0 && std::fseek(stream, m_offset, SEEK_SET) == 0;
    if (complete) {
      const StreamCopyResult read = copyStream(
          stream, nullptr, m_length,
          [&crc](const char* bytes, std::size_t count) {
            crc = crc32c(crc, bytes, count);
            return true;
          },
          kCopyBufferSize);
      complete = read.readError == 0 && read.copied == m_length;
    }
    if (!complete || crc != m_checksum) throw DamagedArchiveException(m_fileName);
  }
  delete m_tagFile;
  m_tagFile = new TagFile();
  // The reader computes offset + length, which must stay within a long (32 bits in the 32-bit
  // launcher); a region reaching further ends at the end of the file all the same.
  long length = m_length;
  if (m_offset >= 0 && length > LONG_MAX - m_offset) length = LONG_MAX - m_offset;
  m_tagFile->load(stream, m_fileName, m_offset, length);
}

// The target file opened for writing: created, or with newFileOnly created only when no entry
// of that name exists (in one step, so that nothing that appears meanwhile is replaced).
ScopedFile openTarget(const SString& path, bool newFileOnly) {
  if (!newFileOnly) return ScopedFile(path.c_str(), "wb");
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return ScopedFile();
  std::FILE* stream = fdopen(fd, "wb");
  if (!stream) {
    const int error = errno;
    close(fd);
    unlink(path.c_str());
    errno = error;
  }
  return ScopedFile(stream);
}

SString FileIndexEntry::extract(const SString& directory, bool newFileOnly) const {
  // The name comes from the archive: one with a directory part, or "." or "..", would put
  // the file outside the target directory (or make the directory itself the target).
  if (!ArchiveFormat::isPlainFileName(m_fileName.c_str(), m_fileName.length())) {
    SString text("Invalid file name in file index: \"");
    text += m_fileName;
    text += "\".";
    throw LauncherException(text);
  }

  const SString path = pathInDirectory(directory, m_fileName);

  // Not enough room is the failure the write would meet: it is reported as that.
  if (!PlatformImpl::checkFreeSpace(directory, m_length)) {
    throw LauncherException(writeFailureMessage(ENOSPC, path));
  }

  ScopedFile source(Launcher::getLauncherFileName().c_str(), "rb");
  if (!source) throw LauncherException("Cannot open launcher file.");
  if (std::fseek(source.get(), m_offset, SEEK_SET) != 0) {
    throw LauncherException("Invalid offset to file bytes.");
  }
  // The copy moves whole chunks: through stdio's own small buffer each would cost two or three
  // system calls instead of one.
  std::setvbuf(source.get(), nullptr, _IONBF, 0);

  int errorNumber = 0;
  bool failed = false;
  auto fail = [&](int number) {
    if (!failed) {
      failed = true;
      errorNumber = number;
    }
  };

  ScopedFile target(openTarget(path, newFileOnly));
  if (!target) fail(errno);
  // Unbuffered, so that each chunk is written at once and a failed write shows at once.
  if (target) std::setvbuf(target.get(), nullptr, _IONBF, 0);
  // Checked as the bytes pass through the copy, so that nothing is read twice.
  std::uint32_t crc = 0;
  bool damaged = false;

  if (target) {
    // The end of a truncated executable ends the copy after the round that finds it, which
    // still counts as a chunk read, like every other round.
    const StreamCopyResult copy = copyStream(
        source.get(), target.get(), m_length > 0 ? m_length : 0,
        [this, &crc](const char* bytes, std::size_t count) {
          if (PlatformImpl::m_canceled) return false;
          if (m_hasChecksum) crc = crc32c(crc, bytes, count);
          PlatformImpl::advanceUIProgress(1);
          return true;
        },
        kCopyBufferSize);
    if (copy.readError) fail(copy.readError);
    if (copy.writeError) fail(copy.writeError);
    if (const int error = target.closeWritten()) fail(error);
    // A short copy (the executable cut off) is damage too.
    damaged = m_hasChecksum && !failed && !PlatformImpl::m_canceled &&
              (copy.copied != m_length || crc != m_checksum);
    // A half-written file is of no use to anyone; leave nothing behind. Only a regular file
    // is ours to remove: a device or pipe of that name was there before.
    struct stat status;
    if ((failed || damaged || PlatformImpl::m_canceled) && lstat(path.c_str(), &status) == 0 &&
        S_ISREG(status.st_mode)) {
      std::remove(path.c_str());
    }
  }
  source.close();

  if (failed) throw LauncherException(writeFailureMessage(errorNumber, path));
  if (damaged) throw DamagedArchiveException(m_fileName);
  if (PlatformImpl::m_canceled) {
    throw LauncherException(PlatformImpl::getMessageText(MSG_CANCELED));
  }
  if (ArchiveFormat::isExecutableFileType(m_fileType)) PlatformImpl::setFileExecutable(path);
  return path;
}
