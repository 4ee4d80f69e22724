// Reading an archive back: listing its index and checking its structure. Both read with the
// launcher's own index reader, so they see what the launcher will see.
#ifndef TOOLS_PACK_INSPECT_H
#define TOOLS_PACK_INSPECT_H

#include <cstdio>
#include <string>

// Writes every index entry to out as the launcher logs it. False with a message when the
// file is no archive or its index cannot be read; the entries read before are still listed.
bool listArchive(const std::string& path, FILE* out, std::string& error);

// Checks the trailer, the identification value and every entry (file type, offset and length
// inside the file, a plain file name), then parses the embedded tag files. False with a
// message naming the first fault.
bool checkArchive(const std::string& path, long& fileCount, std::string& fault);

#endif  // TOOLS_PACK_INSPECT_H
