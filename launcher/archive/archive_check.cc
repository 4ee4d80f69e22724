/*
 * Judges an installer in two passes over one open stream: the trailer and the index are read with
 * their layout checks, then the bytes covered by checksums are compared with them. The
 * identification value in the trailer selects the index reader and later the wording of a fault.
 * The first pass must succeed before the second, which takes its offsets, lengths and checksums
 * from the loaded entries. Damage is passed on as entry positions and turned into names only for
 * the message.
 */
#include "archive/archive_check.h"

#include <cinttypes>
#include <cstdint>

#include "archive/file_index.h"
#include "archive/file_index_entry.h"
#include "core/launcher_exception.h"
#include "core/scoped_file.h"
#include "core/text_helpers.h"

namespace {

std::string hex32(std::uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08" PRIX32, value);
  return buffer;
}

}  // namespace

bool loadCheckedArchive(FILE* stream, long long fileSize, CheckedArchive& archive,
                        std::string& fault) {
  using ArchiveFormat::Identification;
  // Tested first so that the subtraction of the trailer size below cannot go negative. The
  // identification is still kNoArchive here, so checkInstaller reports such a file as one without
  // an index.
  if (fileSize < ArchiveFormat::kTrailerSize) {
    fault = "the file is " + std::to_string(fileSize) + " bytes long, shorter than the " +
            std::to_string(ArchiveFormat::kTrailerSize) + "-byte trailer";
    return false;
  }
  long indexOffset = 0;
  long identification = 0;
  try {
    loadTrailer(stream, indexOffset, identification);
  } catch (const LauncherException& e) {
    fault = toStdString(e.message);
    return false;
  }
  // A long may have 64 bits; the cast keeps the low 32, so that -1 becomes 0xFFFFFFFF.
  const std::uint32_t value = static_cast<std::uint32_t>(identification);
  archive.identification = ArchiveFormat::classifyIdentification(value);
  switch (archive.identification) {
    case Identification::kNoArchive:
      fault = "no launcher archive: the identification value is " + hex32(value) + ", not " +
              hex32(ArchiveFormat::kIdentificationValue) + " (or " +
              hex32(ArchiveFormat::kChecksummedIdentificationValue) + " with checksums)";
      return false;
    case Identification::kDamaged:
      fault = "the identification value " + hex32(value) + " differs in one byte from " +
              hex32(ArchiveFormat::kChecksummedIdentificationValue) +
              ", the one of an archive with checksums: the trailer is damaged";
      return false;
    case Identification::kChecksummed:
      // Set before the index is read, so it holds even when that reading ends with a fault.
      archive.hasChecksums = true;
      return loadChecksummedFileIndex(stream, indexOffset, fileSize, archive.entries,
                                      archive.digests, fault);
    case Identification::kPlain:
      break;
  }
  if (!loadCheckedFileIndex(stream, indexOffset, fileSize - ArchiveFormat::kTrailerSize,
                            archive.entries, fault)) {
    return false;
  }
  archive.hasChecksums = holdsChecksumList(archive.entries);
  try {
    loadChecksums(stream, archive.entries);
  } catch (const DamagedArchiveException&) {
    // A damaged older list does not make the load fail. The first entry of its type is recorded,
    // the same one that loadChecksums reads, and checkInstaller adds it to the damage.
    for (long i = 0; i < archive.entries.count && archive.damagedOlderList < 0; ++i) {
      if (archive.entries.at(i)->m_fileType == FILE_TYPE_CHECKSUMS) archive.damagedOlderList = i;
    }
  }
  return true;
}

std::vector<long> findDamage(FILE* stream, const FileIndexEntryPtrDeque& entries,
                             const ArchiveDigests& digests) {
  std::vector<long> damage;
  std::uint32_t crc = 0;
  // A region that cannot be read in full counts as damaged, just like one with a wrong checksum.
  if (digests.present &&
      (!regionCrc(stream, 0, digests.launcherLength, crc) || crc != digests.launcherCrc)) {
    damage.push_back(-1);
  }
  for (long i = 0; i < entries.count; ++i) {
    const FileIndexEntry& entry = *entries.at(i);
    // An entry without a checksum cannot be judged and is passed over, not reported.
    if (!entry.m_hasChecksum) continue;
    if (!regionCrc(stream, entry.m_offset, entry.m_length, crc) || crc != entry.m_checksum) {
      damage.push_back(i);
    }
  }
  return damage;
}

std::vector<SString> damageNames(const FileIndexEntryPtrDeque& entries,
                                 const std::vector<long>& damage) {
  std::vector<SString> names;
  for (long position : damage) {
    names.push_back(position < 0 ? SString(kLauncherProgramDamageName)
                                 : entries.at(position)->m_fileName);
  }
  return names;
}

InstallerCheck checkInstaller(const SString& path) {
  InstallerCheck result;
  ScopedFile stream(path.c_str(), "rb");
  long long size = -1;
  // The size stays -1 when opening or seeking fails, and ftell returns -1 on failure too, so the
  // one test below covers all three.
  if (stream && std::fseek(stream.get(), 0, SEEK_END) == 0) size = std::ftell(stream.get());
  if (size < 0) {
    result.line = "Cannot open launcher file.";
    result.fault = toStdString(path) + " cannot be read";
    return result;
  }
  CheckedArchive archive;
  if (!loadCheckedArchive(stream.get(), size, archive, result.fault)) {
    using ArchiveFormat::Identification;
    if (archive.identification == Identification::kNoArchive) {
      result.line = DamagedArchiveException::describing("it carries no file index").message;
    } else if (archive.identification == Identification::kPlain) {
      result.line = DamagedArchiveException::describing(result.fault.c_str()).message;
    } else {
      // With checksums (or a trailer that says so, damaged) every fault is damage to the
      // index.
      result.line = DamagedArchiveException(kFileIndexDamageName).message;
    }
    return result;
  }
  std::vector<long> damage = findDamage(stream.get(), archive.entries, archive.digests);
  // Appended last, so it can stand out of index order: damage at 4 and a list at 2 give 4, 2.
  if (archive.damagedOlderList >= 0) damage.push_back(archive.damagedOlderList);
  if (!damage.empty()) {
    result.line = DamagedArchiveException(damageNames(archive.entries, damage)).message;
    result.fault = toStdString(result.line);
    return result;
  }
  result.sound = true;
  // Without checksums only the layout has been checked, not the contents, and the line says so.
  result.line = archive.hasChecksums ? "ok" : "ok (this installer carries no checksums)";
  return result;
}
