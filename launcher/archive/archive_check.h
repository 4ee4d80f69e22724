// Whether an archive is sound: its trailer and index read with the layout checks of
// launcher-pack check, and every byte that a checksum covers compared with it. Shared by
// launcher-pack check, the launcher's option -tw:check and the check that the launcher makes
// before it runs anything.
#ifndef LAUNCHER_ARCHIVE_ARCHIVE_CHECK_H
#define LAUNCHER_ARCHIVE_ARCHIVE_CHECK_H

#include <cstdio>
#include <string>
#include <vector>

#include "archive/archive_checksums.h"
#include "archive/archive_format.h"
#include "core/pointer_deques.h"
#include "core/sstring.h"

struct CheckedArchive {
  ArchiveFormat::Identification identification = ArchiveFormat::Identification::kNoArchive;
  FileIndexEntryPtrDeque entries;
  ArchiveDigests digests;
  bool hasChecksums = false;  // a checksum list of either form
  long damagedOlderList = -1;  // the position of a damaged list of the older form
};

// Reads the trailer and the index of the archive in a file of fileSize bytes with every
// layout check: loadChecksummedFileIndex for an archive with checksums, loadCheckedFileIndex
// (and a list of the older form) for one without. False with the first fault, in check's
// words; a file that carries no archive is a fault too.
bool loadCheckedArchive(FILE* stream, long long fileSize, CheckedArchive& archive,
                        std::string& fault);

// The damaged parts of a loaded archive: -1 for the launcher's own bytes when the digests
// cover them, then the position of every entry whose bytes do not match its checksum, in
// index order. Reads each covered byte once, in chunks.
std::vector<long> findDamage(FILE* stream, const FileIndexEntryPtrDeque& entries,
                             const ArchiveDigests& digests);

// The names by which findDamage's result is reported (kLauncherProgramDamageName for -1).
std::vector<SString> damageNames(const FileIndexEntryPtrDeque& entries,
                                 const std::vector<long>& damage);

// -tw:check: the installer at the path checked whole. The one line to show: "ok", or what is
// damaged in the words of the launcher's damaged message.
struct InstallerCheck {
  bool sound = false;
  SString line;
  std::string fault;  // the detail for the log, when not sound
};
InstallerCheck checkInstaller(const SString& path);

#endif  // LAUNCHER_ARCHIVE_ARCHIVE_CHECK_H
