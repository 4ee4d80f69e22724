// The checksum lists of an archive (archive_format.h describes both forms): reading the index
// of an archive with checksums, where the seal, the list and the index must agree before any
// entry is believed; the older list, which names entries only; and the CRC of a stretch of
// the file, read in chunks.
//
// Shared by the launcher (LauncherInputFiles, -tw:check) and launcher-pack check, so that
// both refuse the same archives. Faults are told in launcher-pack check's words; the launcher
// shows the user one damaged message and logs the fault.
#ifndef LAUNCHER_ARCHIVE_ARCHIVE_CHECKSUMS_H
#define LAUNCHER_ARCHIVE_ARCHIVE_CHECKSUMS_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/pointer_deques.h"

// What a checksum list records beyond the entries.
struct ArchiveDigests {
  bool present = false;  // the archive has a seal and a list of the current form
  long launcherLength = 0;
  std::uint32_t launcherCrc = 0;
};

// The name by which damage to the index, the list, the seal or the trailer is reported.
extern const char* const kFileIndexDamageName;
// The name by which damage to the launcher's own bytes is reported.
extern const char* const kLauncherProgramDamageName;

// Computes the CRC-32C of length bytes from offset. False when the file ends before them or
// a read fails.
bool regionCrc(FILE* stream, long long offset, long long length, std::uint32_t& crc);

// Reads the seal, the checksum list and the index of an archive whose trailer holds the
// identification of an archive with checksums, and checks them against each other: the list's
// own CRC, the index offset, length, CRC and file count it records, the layout checks of
// loadCheckedFileIndex (before the seal), one list entry in the index at the seal's place, and
// one record for every other entry. Then gives every entry its checksum (the list's own entry
// the CRC of its bytes). False with the first fault; the entries read before may stay.
bool loadChecksummedFileIndex(FILE* stream, long indexOffset, long long fileSize,
                              FileIndexEntryPtrDeque& entries, ArchiveDigests& digests,
                              std::string& fault);

// When the index holds a checksum list of the older form (the first entry of type 8), reads
// it and gives every entry it names its checksum. Raises DamagedArchiveException when the list
// itself is damaged; without a list nothing changes.
void loadChecksums(FILE* stream, FileIndexEntryPtrDeque& entries);

// True when an entry of type 8 is in the index.
bool holdsChecksumList(const FileIndexEntryPtrDeque& entries);

#endif  // LAUNCHER_ARCHIVE_ARCHIVE_CHECKSUMS_H
