/*
 * Opens an archive as a regular file, then either prints its index or verifies it. Listing decodes
 * the trailer and the index first and afterwards works out which entries have a checksum; trouble
 * there only changes the table. Checking goes in stages, each relying on the one before: the
 * structure, the checksums, the embedded tag files, the authoring mistakes. A structural or
 * parsing fault ends the check with false, while damaged parts and authoring findings collect in
 * the report. The entries loaded at the start carry the state from stage to stage.
 */
#include "pack_inspect.h"

#include <sys/stat.h>

#include <cerrno>
#include <cinttypes>
#include <memory>

#include "archive/archive_check.h"
#include "archive/archive_checksums.h"
#include "archive/archive_format.h"
#include "archive/file_index.h"
#include "core/launcher_exception.h"
#include "core/text_helpers.h"
#include "core/scoped_file.h"
#include "core/system_error.h"
#include "pack_warnings.h"

namespace {

// The cast keeps the low 32 bits, so a value that was sign-extended into a long still prints as
// eight digits: -1 gives 0xFFFFFFFF.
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
    error = errorDescription(errno);
    return stream;
  }
  struct stat status;
  // Asks the open stream, not the path again, so the file judged here is the very one that will be
  // read.
  if (fstat(fileno(stream.get()), &status) != 0) {
    error = errorDescription(errno);
    return ScopedFile();
  }
  if (!S_ISREG(status.st_mode)) {
    error = S_ISDIR(status.st_mode) ? "is a directory" : "not a regular file";
    return ScopedFile();
  }
  return stream;
}

std::string quoted(const SString& name) { return "\"" + toStdString(name) + "\""; }

// Positions count from 0 in the code and in the table of printTable, but from 1 in messages:
// position 1 becomes entry 2.
std::string entryLabel(long position, const FileIndexEntry& entry) {
  return "entry " + std::to_string(position + 1) + " (" + quoted(entry.m_fileName) + ")";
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
  // Damage must be tested first: hasChecksums is true for a damaged list too, and would print the
  // "yes" line.
  if (listDamaged) {
    std::fprintf(out, "checksums: damaged (\"launcher-pack check\" tells what)\n");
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
  long indexOffset = 0;
  long identification = 0;
  try {
    loadTrailer(stream.get(), indexOffset, identification);
    if (!isArchiveIdentification(identification)) {
      error = "no launcher archive (the identification value is " + hex32(identification) +
              ", not " + hex32(static_cast<long>(ArchiveFormat::kIdentificationValue)) + ")";
      return false;
    }
    loadFileIndexEntries(stream.get(), indexOffset, entries);
  } catch (const LauncherException& e) {
    error = toStdString(e.message);
    // No return here: the entries decoded before the exception are still in the deque and get
    // listed, and ok carries the failure to the end.
    ok = false;
  }
  if (raw) {
    for (long i = 0; i < entries.count; ++i) {
      std::string line = toStdString(describeFileIndexEntry(*entries.at(i)));
      std::fprintf(out, "%s\n", line.c_str());
    }
    return ok;
  }
  // Checksums show in two ways: by the identification value, or by a checksum list entry under
  // another accepted value. The two kinds are read by different functions below.
  const bool checksummed =
      ArchiveFormat::classifyIdentification(static_cast<std::uint32_t>(identification)) ==
      ArchiveFormat::Identification::kChecksummed;
  const bool hasChecksums = checksummed || holdsChecksumList(entries);
  bool listDamaged = false;
  if (ok && checksummed) {
    // Which entries the list covers, when the seal, the list and the index agree.
    FileIndexEntryPtrDeque checked;
    ArchiveDigests digests;
    std::string fault;
    long long size = -1;
    if (std::fseek(stream.get(), 0, SEEK_END) == 0) size = std::ftell(stream.get());
    // The index is loaded a second time into its own deque, so a failure leaves the entries to be
    // printed as they were. Equal counts are needed before the loop below may index both deques by
    // one position.
    listDamaged = !loadChecksummedFileIndex(stream.get(), indexOffset, size, checked, digests,
                                            fault) ||
                  checked.count != entries.count;
    for (long i = 0; i < entries.count && !listDamaged; ++i) {
      entries.at(i)->m_hasChecksum = checked.at(i)->m_hasChecksum;
    }
  } else if (ok && hasChecksums) {
    try {
      loadChecksums(stream.get(), entries);
    } catch (const LauncherException&) {
      // A damaged list does not fail the listing: the table marks it and ok stays true.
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
  // At most one of the two lists has lines, because authoring mistakes are looked for only when
  // nothing is damaged.
  if (ok && !report.damaged.empty()) {
    fault = report.damaged.front();
    return false;
  }
  if (ok && !report.errors.empty()) {
    fault = report.errors.front();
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
  CheckedArchive archive;
  const bool sound = loadCheckedArchive(in, size, archive, fault);
  FileIndexEntryPtrDeque& entries = archive.entries;
  // Set before the verdict is looked at, so the caller gets the number of loaded entries even for
  // a faulty archive.
  fileCount = entries.count;
  if (!sound) return false;
  report.hasChecksums = archive.hasChecksums;
  // The structure is sound; now the checksums, every one, so that each damaged part is named.
  std::vector<bool> damaged(static_cast<std::size_t>(entries.count), false);
  if (archive.damagedOlderList >= 0) {
    report.damaged.push_back(entryLabel(archive.damagedOlderList,
                                        *entries.at(archive.damagedOlderList)) +
                             ": the checksum list is damaged; no entry can be verified");
    damaged[static_cast<std::size_t>(archive.damagedOlderList)] = true;
  }
  for (long position : findDamage(in, entries, archive.digests)) {
    // A negative position stands for the launcher program, which has no index entry and so no flag
    // to set.
    if (position < 0) {
      report.damaged.push_back("the launcher program (the file's first " +
                               std::to_string(archive.digests.launcherLength) +
                               " bytes) does not match its checksum (damaged)");
      continue;
    }
    report.damaged.push_back(entryLabel(position, *entries.at(position)) +
                             ": its bytes do not match their checksum (damaged)");
    damaged[static_cast<std::size_t>(position)] = true;
  }
  // One digest belongs to no entry, the launcher's; with two listed entries the count is 3.
  // Entries found damaged count as well.
  report.checkedDigests = archive.digests.present ? 1 : 0;
  for (long i = 0; i < entries.count; ++i) {
    FileIndexEntry& entry = *entries.at(i);
    if (!entry.m_hasChecksum) continue;
    ++report.checkedDigests;
    // Verified once here; the tag file reader need not read the bytes again.
    entry.m_hasChecksum = false;
  }
  // Then the embedded scripts and descriptions, parsed the way the launcher parses them when
  // it starts.
  for (long i = 0; i < entries.count; ++i) {
    FileIndexEntry& entry = *entries.at(i);
    // Damaged bytes would probably fail to parse, and that fault would end the check before the
    // remaining entries are parsed.
    if (damaged[static_cast<std::size_t>(i)]) continue;
    try {
      entry.loadTagFile(in);
    } catch (const LauncherException& e) {
      fault = "entry " + std::to_string(i + 1) + " (" + quoted(entry.m_fileName) +
              "): " + toStdString(e.message);
      return false;
    }
  }
  // Findings drawn from damaged bytes would mislead, so both lists stay empty then.
  if (report.damaged.empty()) {
    AuthoringFindings findings = findAuthoringMistakes(path, entries);
    report.errors = std::move(findings.errors);
    report.warnings = std::move(findings.warnings);
  }
  // True says only that the structure and the tag files are in order; callers must still look at
  // damaged and errors.
  return true;
}
