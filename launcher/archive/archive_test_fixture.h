// Test support for the archive and launcher-pack tests: the file helpers of tests/support, and
// a builder of stored bytes. The builder writes whole fields,
// entries, counts and trailers through the project's writers (archive/archive_format.h);
// single bytes and numbers may be put anywhere, to build the malformed archives the readers
// must refuse. The one reading of the layout independent of the project's code is
// tools/independent_archive_test.cc.
#ifndef LAUNCHER_ARCHIVE_ARCHIVE_TEST_FIXTURE_H
#define LAUNCHER_ARCHIVE_ARCHIVE_TEST_FIXTURE_H

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "archive/crc32c.h"
#include "support/test_text.h"

namespace archive_test {

using test_support::readFile;
using test_support::writeFile;

inline bool exists(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

inline unsigned permissions(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? static_cast<unsigned>(status.st_mode & 07777) : 0;
}

// Names in a directory, "." and ".." left out, in listing order.
std::vector<std::string> listDirectory(const std::string& path);

// Bytes with a pattern that shows misplaced or reordered chunks.
inline std::string patternBytes(std::size_t n, unsigned seed) {
  std::string out(n, '\0');
  std::uint32_t state = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < n; ++i) {
    state = state * 1103515245u + 12345u;
    out[i] = static_cast<char>(state >> 16);
  }
  return out;
}

// Builds stored bytes field by field.
class Bytes {
 public:
  Bytes& u8(unsigned value) {
    m_bytes.push_back(static_cast<char>(value & 0xFF));
    return *this;
  }
  Bytes& be16(unsigned value) { return u8(value >> 8).u8(value); }
  Bytes& be32(std::uint32_t value) {
    ArchiveFormat::appendInt32(m_bytes, static_cast<std::int32_t>(value));
    return *this;
  }
  Bytes& raw(const std::string& bytes) {
    m_bytes += bytes;
    return *this;
  }
  // The file count in front of the index.
  Bytes& fileCount(std::int32_t count) {
    ArchiveFormat::appendFileCount(m_bytes, count);
    return *this;
  }
  // One index entry: type, id, length, offset, name length, name.
  Bytes& entry(unsigned type, std::int32_t id, std::int32_t length, std::int32_t offset,
               const std::string& name) {
    ArchiveFormat::IndexEntry entry;
    entry.fileType = static_cast<int>(type);
    entry.fileId = id;
    entry.length = length;
    entry.offset = offset;
    entry.name = name;
    ArchiveFormat::appendIndexEntry(m_bytes, entry);
    return *this;
  }
  // The trailer; another identification value than the archive's makes a file that carries
  // no archive.
  Bytes& trailer(std::uint32_t indexOffset,
                 std::uint32_t identification = ArchiveFormat::kIdentificationValue) {
    if (identification != ArchiveFormat::kIdentificationValue)
      return be32(indexOffset).be32(identification);
    ArchiveFormat::appendTrailer(m_bytes, static_cast<std::int32_t>(indexOffset));
    return *this;
  }
  std::size_t size() const { return m_bytes.size(); }
  const std::string& str() const { return m_bytes; }

 private:
  std::string m_bytes;
};

struct Member {
  unsigned type;
  std::int32_t id;
  std::string name;
  std::string content;
};

// The member's entry in the index, for its bytes at offset.
inline ArchiveFormat::IndexEntry indexEntryOf(const Member& member, std::size_t offset) {
  ArchiveFormat::IndexEntry entry;
  entry.fileType = static_cast<int>(member.type);
  entry.fileId = member.id;
  entry.length = static_cast<std::int32_t>(member.content.size());
  entry.offset = static_cast<std::int32_t>(offset);
  entry.name = member.name;
  return entry;
}

// A complete archive: a stand-in launcher, the members' bytes, the index, the trailer.
inline std::string buildArchive(const std::string& launcher, const std::vector<Member>& members) {
  Bytes out;
  out.raw(launcher);
  std::vector<std::size_t> offsets;
  for (const Member& member : members) {
    offsets.push_back(out.size());
    out.raw(member.content);
  }
  std::size_t indexOffset = out.size();
  out.fileCount(static_cast<std::int32_t>(members.size()));
  std::string index;
  for (std::size_t i = 0; i < members.size(); ++i) {
    ArchiveFormat::appendIndexEntry(index, indexEntryOf(members[i], offsets[i]));
  }
  out.raw(index);
  out.trailer(static_cast<std::uint32_t>(indexOffset));
  return out.str();
}

// What buildChecksummedArchive writes may be changed before it is stored: the list's fields
// (keeping its number of records), and where the seal points.
struct ChecksumTamper {
  void (*list)(ArchiveFormat::ChecksumList&) = nullptr;
  std::int32_t sealOffsetDelta = 0;
};

// A complete archive with checksums, as launcher-pack writes it: the launcher, the members,
// the checksum list, the index (the list's entry last), the seal, the trailer. The list is
// computed here; a tamper changes it before its own check is computed.
inline std::string buildChecksummedArchive(const std::string& launcher,
                                           const std::vector<Member>& members,
                                           const ChecksumTamper& tamper = ChecksumTamper()) {
  std::string out = launcher;
  ArchiveFormat::ChecksumList list;
  list.launcherLength = static_cast<std::int32_t>(launcher.size());
  list.launcherCrc = crc32c(0, launcher.data(), launcher.size());
  std::string index;
  ArchiveFormat::appendFileCount(index, static_cast<std::int32_t>(members.size() + 1));
  for (std::size_t i = 0; i < members.size(); ++i) {
    ArchiveFormat::appendIndexEntry(index, indexEntryOf(members[i], out.size()));
    list.entries.push_back({static_cast<std::int32_t>(i),
                            crc32c(0, members[i].content.data(), members[i].content.size())});
    out += members[i].content;
  }
  const std::int32_t listOffset = static_cast<std::int32_t>(out.size());
  const std::int32_t listSize =
      static_cast<std::int32_t>(ArchiveFormat::checksumListSize(members.size()));
  ArchiveFormat::appendIndexEntry(index, ArchiveFormat::checksumListEntry(listOffset, listSize));
  list.indexOffset = listOffset + listSize;
  list.indexLength = static_cast<std::int32_t>(index.size());
  list.indexCrc = crc32c(0, index.data(), index.size());
  list.entryCount = static_cast<std::int32_t>(members.size() + 1);
  if (tamper.list) tamper.list(list);
  ArchiveFormat::appendChecksumList(out, list);
  out += index;
  ArchiveFormat::appendSeal(out, listOffset + tamper.sealOffsetDelta, listSize);
  ArchiveFormat::appendChecksummedTrailer(out, listOffset + listSize);
  return out;
}

}  // namespace archive_test

#include <dirent.h>

inline std::vector<std::string> archive_test::listDirectory(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.c_str());
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

#endif  // LAUNCHER_ARCHIVE_ARCHIVE_TEST_FIXTURE_H
