// The machine's EAUTIL.EXE: moves a file's extended attributes to a hold file and back.
//
//   eautil "DATAFILE" "HOLDFILE" /S [/R] [/P]   split: write the file's EAs to the hold file
//                                               (/R replaces an existing hold file; without
//                                               /P the EAs are then removed from the file)
//   eautil "DATAFILE" "HOLDFILE" /J [/O] [/P]   join: attach the hold file's EAs to the file
//                                               (/O overwrites EAs the file has; without /P
//                                               the hold file is deleted afterwards)
//
// Both names are OS/2 paths on the simulated machine. The arguments arrive as one OS/2
// command-line tail (or as separate host arguments); double quotes group a name with blanks.
// The hold file holds an FEA2LIST, byte for byte as file_store.h encodes it. Exit status 0 on
// success, 1 on a usage error, 2 when the work failed (nothing is changed then).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/descriptor.h"
#include "host/file_store.h"
#include "host/machine.h"
#include "host/path_mapper.h"

using namespace os2host;

namespace {

std::vector<std::string> splitTail(const std::string& tail) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, inWord = false;
  for (char c : tail) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

int fail(const char* format, const std::string& detail, unsigned long code = 0) {
  std::fprintf(stderr, "EAUTIL: ");
  std::fprintf(stderr, format, detail.c_str(), code);
  std::fprintf(stderr, "\n");
  return 2;
}

bool readHostFile(const std::string& path, std::string& data) {
  const ScopedDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  return file.valid() && readAll(file.get(), data);
}

bool writeHostFile(const std::string& path, const std::string& data) {
  ScopedDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  return file.valid() && writeAll(file.get(), data) && file.close() == 0;
}

int split(const ResolvedPath& data, const ResolvedPath& hold, bool replace, bool preserve) {
  std::vector<ExtendedAttribute> eas;
  APIRET rc = listExtendedAttributes(HostFile{-1, data.hostPath}, eas);
  if (rc != NO_ERROR) return fail("cannot read the EAs of %s (rc %lu)", data.os2Path, rc);
  if (eas.empty()) return fail("%s has no extended attributes", data.os2Path);
  struct stat st;
  if (hold.exists && ::stat(hold.hostPath.c_str(), &st) == 0 && st.st_size > 0 && !replace)
    return fail("hold file %s exists (use /R to replace it)", hold.os2Path);
  if (hold.drive->readOnly || !writeHostFile(hold.hostPath, encodeFea2List(eas)))
    return fail("cannot write the hold file %s", hold.os2Path);
  if (!preserve) {
    for (ExtendedAttribute& ea : eas) {
      ea.value.clear();
      writeExtendedAttribute(HostFile{-1, data.hostPath}, ea);
    }
  }
  return 0;
}

int join(const ResolvedPath& data, const ResolvedPath& hold, bool overwrite, bool preserve) {
  std::string bytes;
  if (!hold.exists || !readHostFile(hold.hostPath, bytes)) return fail("cannot read the hold file %s", hold.os2Path);
  std::vector<ExtendedAttribute> eas;
  ULONG errorOffset = 0;
  APIRET rc = decodeFea2List(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), eas, errorOffset);
  if (rc != NO_ERROR) return fail("the hold file %s is not an EA list (offset %lu)", hold.os2Path, errorOffset);
  HostFile target{-1, data.hostPath};
  if (!overwrite) {
    for (const ExtendedAttribute& ea : eas) {
      bool found = false;
      ExtendedAttribute existing;
      if (readExtendedAttribute(target, ea.name, found, existing) == NO_ERROR && found)
        return fail("%s already has the EA (use /O to overwrite)", ea.name);
    }
  }
  if (data.drive->readOnly) return fail("%s is on a write-protected medium", data.os2Path);
  for (const ExtendedAttribute& ea : eas) {
    rc = writeExtendedAttribute(target, ea);
    if (rc != NO_ERROR) return fail("cannot write the EA %s (rc %lu)", ea.name, rc);
  }
  if (!preserve) ::unlink(hold.hostPath.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i)
    for (const std::string& word : splitTail(argv[i])) words.push_back(word);
  std::vector<std::string> names;
  bool doSplit = false, doJoin = false, replace = false, overwrite = false, preserve = false;
  for (const std::string& word : words) {
    if (word.size() == 2 && word[0] == '/') {
      switch (word[1] | 0x20) {
        case 's': doSplit = true; continue;
        case 'j': doJoin = true; continue;
        case 'r': replace = true; continue;
        case 'o': overwrite = true; continue;
        case 'p': preserve = true; continue;
        default: break;
      }
    }
    names.push_back(word);
  }
  if (names.size() != 2 || doSplit == doJoin) {
    std::fprintf(stderr, "usage: EAUTIL \"datafile\" \"holdfile\" /S [/R] [/P] | /J [/O] [/P]\n");
    return 1;
  }
  auto machine = currentMachine();
  ResolvedPath data = resolvePath(*machine, names[0].c_str());
  ResolvedPath hold = resolvePath(*machine, names[1].c_str());
  if (data.rc != NO_ERROR || !data.exists) return fail("cannot find %s (rc %lu)", names[0], data.rc ? data.rc : 2);
  if (hold.rc != NO_ERROR) return fail("cannot use the hold file %s (rc %lu)", names[1], hold.rc);
  return doSplit ? split(data, hold, replace, preserve) : join(data, hold, overwrite, preserve);
}
