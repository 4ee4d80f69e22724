/*
 * Turns a launcher executable and a list of files into one archive and refuses to publish one that
 * does not pass the checks. parsePackMember splits a command-line argument into type, id, path and
 * stored name. createArchive then measures all inputs, streams them to a temporary file while it
 * tracks offsets and checksums, and appends a tail built in memory: the index and trailer, with
 * the checksum list and seal around the index if wanted. Last it runs checkArchive on the
 * temporary file and commits it under the output name. Failures come back as false with a text in
 * error.
 */
#include "pack_create.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "archive/archive_format.h"
#include "archive/file_index.h"
#include "archive/crc32c.h"
#include "atomic_output_file.h"
#include "core/launcher_exception.h"
#include "core/scoped_file.h"
#include "core/system_error.h"
#include "pack_inspect.h"

namespace {

// Offsets and lengths are signed 32-bit numbers, and the 32-bit launcher seeks with a long.
constexpr long long kMaxArchiveSize = 0x7FFFFFFFLL;

// Accepts an optional sign and decimal digits, nothing else: an empty text, a lone sign or a space
// gives false, and value is then left as it was.
bool parseInt32(const std::string& text, std::int32_t& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  long long number = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    number = number * 10 + (text[i] - '0');
    // Stopping here keeps number from overflowing however many digits follow. 2147483648 itself is
    // let through because "-2147483648" is valid; without the minus sign the range test after the
    // loop refuses it.
    if (number > 0x80000000LL) return false;
  }
  if (negative) number = -number;
  if (number < -0x80000000LL || number > 0x7FFFFFFFLL) return false;
  value = static_cast<std::int32_t>(number);
  return true;
}

// Size of a regular file; false with a message for anything else.
bool regularFileSize(const std::string& path, long long& size, std::string& error) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) {
    error = systemError(path, errno);
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    error = path + ": not a regular file";
    return false;
  }
  size = static_cast<long long>(status.st_size);
  return true;
}

// Appends the whole file to out; returns the number of bytes copied, or -1 with a message.
// crc receives the CRC-32C of the bytes copied.
long long copyFile(const std::string& path, FILE* out, long long room, std::string& error,
                   std::uint32_t* crc = nullptr) {
  ScopedFile in(path.c_str(), "rb");
  if (!in) {
    error = systemError(path, errno);
    return -1;
  }
  // Counts the bytes as they pass, so the limit holds even for a file that grew after it was
  // measured: with room for 10 and pieces of 8 bytes, the second piece brings seen to 16 and stops
  // the copy.
  long long seen = 0;
  const StreamCopyResult copy =
      copyStream(in.get(), out, -1, [&](const char* bytes, std::size_t count) {
        seen += static_cast<long long>(count);
        if (crc) *crc = crc32c(*crc, bytes, count);
        return seen <= room;
      });
  if (copy.stopped) {
    error = path + ": the archive would exceed 2147483647 bytes";
    return -1;
  }
  if (copy.writeError) {
    error = systemError(std::string("cannot write the archive"), copy.writeError);
    return -1;
  }
  if (copy.readError) {
    error = systemError(path, copy.readError);
    return -1;
  }
  return copy.copied;
}

// True when the file ends in an archive trailer: a packed installer rather than a bare launcher.
// Read as the launcher reads its own trailer.
bool endsInArchive(const std::string& path) {
  ScopedFile in(path.c_str(), "rb");
  // A file that cannot be opened counts as no archive here; copyFile opens the launcher again and
  // reports the reason.
  if (!in) return false;
  try {
    long indexOffset = 0;
    long identification = 0;
    loadTrailer(in.get(), indexOffset, identification);
    return isArchiveIdentification(identification);
  } catch (const LauncherException&) {
    return false;
  }
}

unsigned executableMode() {
  // umask can be read only by setting it, so it is 0 for the whole process until the next line
  // restores it; no other thread may create files in between. A mask of 022 gives mode 0755.
  mode_t mask = umask(0);
  umask(mask);
  return 0777u & ~static_cast<unsigned>(mask);
}

}  // namespace

// Splits at the first two colons only, so the path may hold more: "3:2:a:b.jar" is type 3, id 2
// and path "a:b.jar". member may be partly filled when the result is false.
bool parsePackMember(const std::string& text, PackMember& member, std::string& error) {
  std::string::size_type first = text.find(':');
  std::string::size_type second =
      first == std::string::npos ? std::string::npos : text.find(':', first + 1);
  if (second == std::string::npos) {
    error = "\"" + text + "\": a file is given as TYPE:ID:PATH";
    return false;
  }
  std::string type = text.substr(0, first);
  std::string id = text.substr(first + 1, second - first - 1);
  member.path = text.substr(second + 1);
  if (!ArchiveFormat::parseFileType(type, member.fileType)) {
    error = "\"" + text + "\": unknown file type \"" + type + "\"";
    return false;
  }
  if (!parseInt32(id, member.fileId)) {
    error = "\"" + text + "\": the file id \"" + id + "\" is not a 32-bit decimal number";
    return false;
  }
  if (member.path.empty()) {
    error = "\"" + text + "\": the path is empty";
    return false;
  }
  std::string::size_type slash = member.path.rfind('/');
  member.name = slash == std::string::npos ? member.path : member.path.substr(slash + 1);
  if (!ArchiveFormat::isPlainFileName(member.name.data(), member.name.size())) {
    error = "\"" + text + "\": the path does not end in a file name";
    return false;
  }
  // Error texts are cut into lines at line feeds, and list prints a row per entry; a name with a
  // line feed would break both.
  if (member.name.find('\n') != std::string::npos) {
    error = "\"" + text + "\": a file name must not hold a line feed";
    return false;
  }
  if (static_cast<long>(member.name.size()) > ArchiveFormat::kMaxNameLength) {
    error = "\"" + text + "\": the file name is longer than 32767 bytes";
    return false;
  }
  return true;
}

bool createArchive(const std::string& launcher, const std::vector<PackMember>& members,
                   const std::string& output, std::vector<std::string>& warnings,
                   std::string& error, const CreateOptions& options) {
  // Check every input before anything is written, so that a mistake costs no output.
  long long total = 0;
  long long size = 0;
  if (!regularFileSize(launcher, size, error)) return false;
  total += size;
  if (endsInArchive(launcher)) {
    warnings.push_back(launcher +
                       " already carries a launcher archive; its files are not part "
                       "of the new one");
  }
  std::map<std::string, const PackMember*> byName;
  for (const PackMember& member : members) {
    if (!regularFileSize(member.path, size, error)) return false;
    total += size + ArchiveFormat::kEntryHeaderSize + static_cast<long long>(member.name.size());
    if (member.fileType == FILE_TYPE_CHECKSUMS) {
      error = member.path + ": a checksum list is made by create itself (omit it, or pass "
              "--no-checksums for an archive without one)";
      return false;
    }
    if (options.checksums && member.name == ArchiveFormat::kChecksumListName) {
      warnings.push_back(member.path + " is stored as " + member.name +
                         ", the name of the checksum list; extracting all files keeps only "
                         "the list");
    }
    if (member.name == "input.tag") {
      warnings.push_back(member.path +
                         " is stored as input.tag, the name of the input file that "
                         "extracting all files writes over it");
    }
    auto name = byName.emplace(member.name, &member);
    // The map keeps the first member of each name, so with a/x, b/x and c/x the warnings pair a/x
    // with b/x and a/x with c/x. Its pointers lead into members, which does not change here.
    if (!name.second) {
      warnings.push_back(name.first->second->path + " and " + member.path + " are both stored as " +
                         member.name + "; extracting all files keeps only the last");
    }
  }
  const std::size_t entryCount = members.size() + (options.checksums ? 1 : 0);
  if (options.checksums) {
    total += ArchiveFormat::kEntryHeaderSize + std::strlen(ArchiveFormat::kChecksumListName) +
             static_cast<long long>(ArchiveFormat::checksumListSize(members.size())) +
             ArchiveFormat::kSealSize;
  }
  total += ArchiveFormat::kFileCountSize + ArchiveFormat::kTrailerSize;
  if (total > kMaxArchiveSize) {
    error = "the archive would be " + std::to_string(total) +
            " bytes, more than the 2147483647 a launcher archive can address";
    return false;
  }

  AtomicOutputFile out;
  if (!out.open(output)) {
    error = out.error();
    return false;
  }
  std::uint32_t launcherCrc = 0;
  // From here on position is the offset of the next byte: after a launcher of 24 bytes the first
  // file starts at 24, and if that has 33 bytes the second starts at 57.
  long long position = copyFile(launcher, out.stream(), kMaxArchiveSize, error, &launcherCrc);
  if (position < 0) return false;
  const long long launcherLength = position;
  std::string index;
  ArchiveFormat::appendFileCount(index, static_cast<std::int32_t>(entryCount));
  std::vector<ArchiveFormat::EntryChecksum> checksums;
  for (const PackMember& member : members) {
    std::uint32_t crc = 0;
    // The room shrinks with every file, so position stays at or below 2147483647 and the casts to
    // 32 bits below lose nothing.
    long long length =
        copyFile(member.path, out.stream(), kMaxArchiveSize - position, error, &crc);
    if (length < 0) return false;
    ArchiveFormat::IndexEntry entry;
    entry.fileType = member.fileType;
    entry.fileId = member.fileId;
    entry.length = static_cast<std::int32_t>(length);
    entry.offset = static_cast<std::int32_t>(position);
    entry.name = member.name;
    ArchiveFormat::appendIndexEntry(index, entry);
    checksums.push_back({static_cast<std::int32_t>(checksums.size()), crc});
    position += length;
  }
  std::string tail;  // what follows the files
  if (options.checksums) {
    // Last of the files, so that it can cover every one before it, and the index behind it.
    const long long listOffset = position;
    // The order matters, since list and index describe each other: the index entry needs the
    // list's size, and the list needs the CRC of the finished index. So the size is worked out
    // from the number of files first, the entry completes the index, and only then is the list
    // filled in. After indexCrc is taken, index must not change.
    const std::size_t listSize = ArchiveFormat::checksumListSize(checksums.size());
    ArchiveFormat::appendIndexEntry(
        index, ArchiveFormat::checksumListEntry(static_cast<std::int32_t>(listOffset),
                                                static_cast<std::int32_t>(listSize)));
    const long long indexOffset = listOffset + static_cast<long long>(listSize);
    ArchiveFormat::ChecksumList list;
    list.launcherLength = static_cast<std::int32_t>(launcherLength);
    list.launcherCrc = launcherCrc;
    list.indexOffset = static_cast<std::int32_t>(indexOffset);
    list.indexLength = static_cast<std::int32_t>(index.size());
    list.indexCrc = crc32c(0, index.data(), index.size());
    list.entryCount = static_cast<std::int32_t>(entryCount);
    list.entries = checksums;
    ArchiveFormat::appendChecksumList(tail, list);
    tail += index;
    ArchiveFormat::appendSeal(tail, static_cast<std::int32_t>(listOffset),
                              static_cast<std::int32_t>(listSize));
    ArchiveFormat::appendChecksummedTrailer(tail, static_cast<std::int32_t>(indexOffset));
  } else {
    tail = index;
    ArchiveFormat::appendTrailer(tail, static_cast<std::int32_t>(position));
  }
  // The files may have grown since they were measured: check the real total again.
  if (position + static_cast<long long>(tail.size()) > kMaxArchiveSize) {
    error = "the archive would exceed 2147483647 bytes";
    return false;
  }
  if (std::fwrite(tail.data(), 1, tail.size(), out.stream()) != tail.size()) {
    // errno can be 0 after a short write; EIO stands in so that the message still names a reason.
    error = systemError("cannot write " + output, errno ? errno : EIO);
    return false;
  }
  // What check would refuse is never written: the very bytes are checked before they appear.
  if (!out.flush()) {
    error = out.error();
    return false;
  }
  CheckReport report;
  std::string fault;
  // checkArchive gets the temporary file by name, so the buffered bytes had to be flushed first.
  // Its messages are given the output's name, the one the user knows.
  if (!checkArchive(out.temporaryPath(), report, fault)) {
    error = output + ": " + fault;
    return false;
  }
  std::vector<std::string> faults = report.damaged;
  faults.insert(faults.end(), report.errors.begin(), report.errors.end());
  warnings.insert(warnings.end(), report.warnings.begin(), report.warnings.end());
  // --strict counts the warnings collected before the copy as well as those of the check. The line
  // is added only when there is no fault, which would refuse the archive anyway.
  if (faults.empty() && options.strict && !warnings.empty()) {
    faults.push_back("not written: " + std::to_string(warnings.size()) + " warning" +
                     (warnings.size() == 1 ? "" : "s") + " with --strict");
  }
  if (!faults.empty()) {
    error.clear();
    for (const std::string& line : faults) {
      // One line per fault, each with the output's name, joined by the line feeds at which
      // runCreate splits them again.
      error += (error.empty() ? "" : "\n") + output + ": " + line;
    }
    return false;
  }
  if (!out.commit(executableMode())) {
    error = out.error();
    return false;
  }
  return true;
}
