// Reading an archive back: listing its index and checking its structure. Both read with the
// launcher's own index reader, so they see what the launcher will see.
#ifndef TOOLS_PACK_INSPECT_H
#define TOOLS_PACK_INSPECT_H

#include <cstdio>
#include <string>
#include <vector>

// Writes the archive's index to out: with raw every entry as the launcher logs it; else a
// table, one row per entry (position, type name, file id, size, name, checksum state) and a
// line that says whether the archive carries checksums. False with a message when the file
// is no archive or its index cannot be read; the entries read before are still listed.
bool listArchive(const std::string& path, FILE* out, std::string& error, bool raw = true);

struct CheckReport {
  long fileCount = 0;
  bool hasChecksums = false;
  long checkedDigests = 0;
  std::vector<std::string> damaged;   // one line per part whose bytes fail their checksum
  std::vector<std::string> errors;    // authoring mistakes that no run survives (pack_warnings.h)
  std::vector<std::string> warnings;  // authoring mistakes (pack_warnings.h)
};

// Checks the trailer, the identification value and every entry (file type, offset and length
// inside the file, a plain file name), with checksums also the seal, the checksum list and
// the index against each other (archive_check.h); then every checksum, the launcher's own
// included; parses the embedded tag files and looks for authoring mistakes. False with a
// message naming the first structural fault; damaged parts, errors and warnings go to the
// report.
bool checkArchive(const std::string& path, CheckReport& report, std::string& fault);

// The same, false also for a damaged part or an error (the first one is the fault).
bool checkArchive(const std::string& path, long& fileCount, std::string& fault);

#endif  // TOOLS_PACK_INSPECT_H
