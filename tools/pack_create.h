// Building a launcher archive: a launcher executable followed by the embedded files, their
// index and the trailer.
#ifndef TOOLS_PACK_CREATE_H
#define TOOLS_PACK_CREATE_H

#include <cstdint>
#include <string>
#include <vector>

struct PackMember {
  int fileType = 0;
  std::int32_t fileId = 0;
  std::string path;  // where the bytes come from
  std::string name;  // the name stored in the index
};

// Reads a member given as TYPE:ID:PATH (TYPE by name or number, ID a signed 32-bit decimal
// number); the stored name is the last component of PATH. False with a message on error.
bool parsePackMember(const std::string& text, PackMember& member, std::string& error);

struct CreateOptions {
  // Adds a checksum list (file type 8) and a seal (archive_format.h), so that the launcher
  // refuses a damaged copy.
  bool checksums = true;
  // Warnings refuse the output too, as they fail "check --strict".
  bool strict = false;
};

// Writes the archive to output, atomically, with execute permission, after the checks of
// launcher-pack check (pack_inspect.h) have passed on exactly the bytes to be written. Warnings
// (check's, and create's own, such as two files stored under one name) go to warnings. False
// with a message on error, check's own for what check refuses, one line per fault; output is
// then untouched.
bool createArchive(const std::string& launcher, const std::vector<PackMember>& members,
                   const std::string& output, std::vector<std::string>& warnings,
                   std::string& error, const CreateOptions& options = CreateOptions());

#endif  // TOOLS_PACK_CREATE_H
