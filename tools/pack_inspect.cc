#include "pack_inspect.h"

#include <sys/stat.h>

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <memory>

#include "archive/archive_format.h"
#include "archive/crc32c.h"
#include "archive/file_index.h"
#include "core/launcher_exception.h"
#include "core/text_helpers.h"
#include "core/scoped_file.h"
#include "pack_warnings.h"

namespace {

std::string hex32(long value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08" PRIX32, static_cast<std::uint32_t>(value));
  return buffer;
}

// Opens an archive for reading; null with a message when it cannot be read as one. An
// archive is read from its end, so only a regular file will do.
ScopedFile openArchive(const std::string& path, std::string& error) {
  ScopedFile stream(path.c_str(), "rb");
  if (!stream) {
    error = std::strerror(errno);
    return stream;
  }
  struct stat status;
  if (fstat(fileno(stream.get()), &status) != 0) {
    error = std::strerror(errno);
    return ScopedFile();
  }
  if (!S_ISREG(status.st_mode)) {
    error = S_ISDIR(status.st_mode) ? "is a directory" : "not a regular file";
    return ScopedFile();
  }
  return stream;
}

std::string quoted(const SString& name) { return "\"" + toStdString(name) + "\""; }

std::string entryLabel(long position, const FileIndexEntry& entry) {
  return "entry " + std::to_string(position + 1) + " (" + quoted(entry.m_fileName) + ")";
}

// True when the entry's bytes give its checksum.
bool digestMatches(FILE* in, const FileIndexEntry& entry) {
  if (std::fseek(in, entry.m_offset, SEEK_SET) != 0) return false;
  std::uint32_t crc = 0;
  const long long length = entry.m_length > 0 ? entry.m_length : 0;
  const StreamCopyResult read =
      copyStream(in, nullptr, length, [&crc](const char* bytes, std::size_t count) {
        crc = crc32c(crc, bytes, count);
        return true;
      });
  return read.readError == 0 && read.copied == length && crc == entry.m_checksum;
}

const char* checksumState(const FileIndexEntry& entry, bool archiveHasChecksums) {
  if (entry.m_fileType == FILE_TYPE_CHECKSUMS) return "(the list)";
  if (entry.m_hasChecksum) return "yes";
  return archiveHasChecksums ? "not listed" : "-";
}

void printTable(const FileIndexEntryPtrDeque& entries, bool hasChecksums, bool listDamaged,
                FILE* out) {
  std::fprintf(out, "%-4s %-19s %11s %10s  %-10s %s\n", "#", "type", "id", "size", "checksum",
               "name");
  for (long i = 0; i < entries.count; ++i) {
    const FileIndexEntry& entry = *entries.at(i);
    const char* type = ArchiveFormat::fileTypeName(entry.m_fileType);
    std::fprintf(out, "%-4ld %-19s %11ld %10ld  %-10s %s\n", i, type ? type : "?",
                 entry.m_fileId, entry.m_length,
                 listDamaged && entry.m_fileType == FILE_TYPE_CHECKSUMS
                     ? "DAMAGED"
                     : checksumState(entry, hasChecksums),
                 toStdString(entry.m_fileName).c_str());
  }
  if (listDamaged) {
    std::fprintf(out, "checksums: the checksum list is damaged\n");
  } else if (hasChecksums) {
    std::fprintf(out, "checksums: yes (CRC-32C; \"launcher-pack check\" verifies them)\n");
  } else {
    std::fprintf(out, "checksums: none (the launcher cannot tell a damaged copy)\n");
  }
}

}  // namespace

bool listArchive(const std::string& path, FILE* out, std::string& error, bool raw) {
  ScopedFile stream(openArchive(path, error));
  if (!stream) return false;
  FileIndexEntryPtrDeque entries;
  bool ok = true;
  try {
    long indexOffset = 0;
    long identification = 0;
    loadTrailer(stream.get(), indexOffset, identification);
    if (!isArchiveIdentification(identification)) {
      error = "no launcher archive (the identification value is " + hex32(identification) +
              ", not " + hex32(static_cast<long>(ArchiveFormat::kIdentificationValue)) + ")";
      return false;
    }
    loadFileIndexEntries(stream.get(), indexOffset, entries);
  } catch (const LauncherException& e) {
    error = toStdString(e.message);
    ok = false;
  }
  if (raw) {
    for (long i = 0; i < entries.count; ++i) {
      std::string line = toStdString(describeFileIndexEntry(*entries.at(i)));
      std::fprintf(out, "%s\n", line.c_str());
    }
    return ok;
  }
  bool hasChecksums = false;
  bool listDamaged = false;
  for (long i = 0; i < entries.count; ++i) {
    if (entries.at(i)->m_fileType == FILE_TYPE_CHECKSUMS) hasChecksums = true;
  }
  if (ok && hasChecksums) {
    try {
      loadChecksums(stream.get(), entries);
    } catch (const LauncherException&) {
      listDamaged = true;
    }
  }
  printTable(entries, hasChecksums, listDamaged, out);
  return ok;
}

bool checkArchive(const std::string& path, long& fileCount, std::string& fault) {
  CheckReport report;
  bool ok = checkArchive(path, report, fault);
  fileCount = report.fileCount;
  if (ok && !report.damaged.empty()) {
    fault = report.damaged.front();
    return false;
  }
  return ok;
}

bool checkArchive(const std::string& path, CheckReport& report, std::string& fault) {
  long& fileCount = report.fileCount;
  fileCount = 0;
  ScopedFile stream(openArchive(path, fault));
  if (!stream) return false;
  FILE* in = stream.get();
  long long size = -1;
  if (std::fseek(in, 0, SEEK_END) == 0) size = std::ftell(in);
  if (size < 0) {
    fault = "cannot determine the file size";
    return false;
  }
  if (size < ArchiveFormat::kTrailerSize) {
    fault = "the file is " + std::to_string(size) + " bytes long, shorter than the " +
            std::to_string(ArchiveFormat::kTrailerSize) + "-byte trailer";
    return false;
  }
  // The embedded files and the index must lie before the trailer.
  const long long dataEnd = size - ArchiveFormat::kTrailerSize;
  FileIndexEntryPtrDeque entries;
  try {
    long indexOffset = 0;
    long identification = 0;
    loadTrailer(in, indexOffset, identification);
    if (!isArchiveIdentification(identification)) {
      fault = "no launcher archive: the identification value is " + hex32(identification) +
              ", not " + hex32(static_cast<long>(ArchiveFormat::kIdentificationValue));
      return false;
    }
    const bool sound = loadCheckedFileIndex(in, indexOffset, dataEnd, entries, fault);
    fileCount = entries.count;
    if (!sound) return false;
    // The structure is sound; now the checksums, every one, so that each damaged entry is
    // named.
    std::vector<bool> damaged(static_cast<std::size_t>(entries.count), false);
    for (long i = 0; i < entries.count; ++i) {
      if (entries.at(i)->m_fileType == FILE_TYPE_CHECKSUMS) report.hasChecksums = true;
    }
    try {
      loadChecksums(in, entries);
    } catch (const DamagedArchiveException&) {
      for (long i = 0; i < entries.count; ++i) {
        if (entries.at(i)->m_fileType != FILE_TYPE_CHECKSUMS) continue;
        report.damaged.push_back(entryLabel(i, *entries.at(i)) +
                                 ": the checksum list is damaged; no entry can be verified");
        damaged[static_cast<std::size_t>(i)] = true;
        break;
      }
    }
    for (long i = 0; i < entries.count; ++i) {
      FileIndexEntry& entry = *entries.at(i);
      if (!entry.m_hasChecksum) continue;
      ++report.checkedDigests;
      if (!digestMatches(in, entry)) {
        report.damaged.push_back(entryLabel(i, entry) +
                                 ": its bytes do not match their checksum (damaged)");
        damaged[static_cast<std::size_t>(i)] = true;
      }
      // Verified once here; the tag file reader need not read the bytes again.
      entry.m_hasChecksum = false;
    }
    // Then the embedded scripts and descriptions, parsed the way the launcher parses them
    // when it starts.
    for (long i = 0; i < entries.count; ++i) {
      FileIndexEntry& entry = *entries.at(i);
      if (damaged[static_cast<std::size_t>(i)]) continue;
      try {
        entry.loadTagFile(in);
      } catch (const LauncherException& e) {
        fault = "entry " + std::to_string(i + 1) + " (" + quoted(entry.m_fileName) +
                "): " + toStdString(e.message);
        return false;
      }
    }
    if (report.damaged.empty()) report.warnings = findAuthoringMistakes(entries);
  } catch (const LauncherException& e) {
    fault = toStdString(e.message);
    return false;
  }
  return true;
}
