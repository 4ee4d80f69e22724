// The archive trailer and index, as a downloaded installer carries them. An archive that
// `launcher-pack check` accepts also loads in the launcher, scripts included, and each entry
// extracts to exactly one file inside the target directory holding exactly the entry's bytes.
// An archive whose trailer says it carries checksums and whose structure check refuses, the
// launcher refuses as damaged, with or without its tag files.
//
// The first input byte chooses the form: odd, the rest is the archive as it stands; else the
// rest describes entries that are laid out with the shared layout code (offsets and lengths
// still taken from the input now and then), with a checksum list, seal and trailer when the
// byte's second bit is set (one byte of which the input may change), so that most inputs
// reach the checks behind a sound index.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "archive/archive_check.h"
#include "archive/archive_format.h"
#include "archive/crc32c.h"
#include "archive/file_index_entry.h"
#include "core/launcher_exception.h"
#include "core/scoped_file.h"
#include "core/text_helpers.h"
#include "driver/launcher.h"
#include "driver/launcher_input_files.h"
#include "fuzz_support.h"
#include "pack_inspect.h"

namespace {

std::string laidOut(fuzz::InputReader& in, bool withChecksums) {
  std::string out = "#!launcher\n" + in.text(16);
  std::vector<ArchiveFormat::IndexEntry> members;
  const unsigned count = in.byte() % 6;
  for (unsigned i = 0; i < count; ++i) {
    ArchiveFormat::IndexEntry member;
    member.fileType = in.byte() % 9;  // 8 is the checksum list, read as one
    member.fileId = static_cast<std::int8_t>(in.byte());
    member.name = in.text(12);
    const std::string content = in.text(200);
    member.offset = static_cast<std::int32_t>(out.size());
    member.length = static_cast<std::int32_t>(content.size());
    const std::uint8_t damage = in.byte();
    if (damage == 0xFF) member.offset = static_cast<std::int32_t>(in.u32());
    if (damage == 0xFE) member.length = static_cast<std::int32_t>(in.u32());
    out += content;
    members.push_back(member);
  }
  const std::uint8_t damage = in.byte();
  const std::size_t entryCount = members.size() + (withChecksums ? 1 : 0);
  std::string index;
  ArchiveFormat::appendFileCount(index, damage == 0xFD ? static_cast<std::int32_t>(in.u32())
                                                      : static_cast<std::int32_t>(entryCount));
  ArchiveFormat::ChecksumList list;
  for (std::size_t i = 0; i < members.size(); ++i) {
    const ArchiveFormat::IndexEntry& member = members[i];
    ArchiveFormat::appendIndexEntry(index, member);
    std::uint32_t crc = 0;
    if (member.offset >= 0 && member.length >= 0 &&
        static_cast<std::size_t>(member.offset) + static_cast<std::size_t>(member.length) <=
            out.size()) {
      crc = crc32c(0, out.data() + member.offset, static_cast<std::size_t>(member.length));
    }
    list.entries.push_back({static_cast<std::int32_t>(i), crc});
  }
  if (!withChecksums) {
    out += index;
    ArchiveFormat::appendTrailer(out, damage == 0xFC ? static_cast<std::int32_t>(in.u32())
                                                     : static_cast<std::int32_t>(out.size() -
                                                                                 index.size()));
    return out;
  }
  const std::int32_t listOffset = static_cast<std::int32_t>(out.size());
  const std::int32_t listSize =
      static_cast<std::int32_t>(ArchiveFormat::checksumListSize(members.size()));
  ArchiveFormat::appendIndexEntry(index, ArchiveFormat::checksumListEntry(listOffset, listSize));
  list.launcherLength = 11;  // "#!launcher\n"
  list.launcherCrc = crc32c(0, out.data(), 11);
  list.indexOffset = listOffset + listSize;
  list.indexLength = static_cast<std::int32_t>(index.size());
  list.indexCrc = crc32c(0, index.data(), index.size());
  list.entryCount = static_cast<std::int32_t>(entryCount);
  ArchiveFormat::appendChecksumList(out, list);
  out += index;
  ArchiveFormat::appendSeal(out, listOffset, listSize);
  ArchiveFormat::appendChecksummedTrailer(out, list.indexOffset);
  // One byte of the list, the index, the seal or the trailer changed.
  const std::uint32_t at = in.u32();
  const std::uint8_t value = in.byte();
  if (at % 2 == 1) {
    const std::size_t tail = out.size() - static_cast<std::size_t>(listOffset);
    out[static_cast<std::size_t>(listOffset) + (at / 2) % tail] = static_cast<char>(value);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 15) return 0;
  fuzz::InputReader in(data, size);
  const std::uint8_t form = in.byte();
  const std::string archive = form & 1 ? in.rest() : laidOut(in, (form & 2) != 0);
  const std::string path = fuzz::writeScratchFile("setup.bin", archive);
  Launcher::m_launcherFileName = SString(path.c_str());

  long fileCount = 0;
  std::string fault;
  if (!checkArchive(path, fileCount, fault)) {
    // Where check refuses the structure of an archive with checksums, so does the launcher.
    CheckedArchive checked;
    std::string structure;
    bool sound = false;
    {
      ScopedFile stream(path.c_str(), "rb");
      sound = loadCheckedArchive(stream.get(), static_cast<long long>(archive.size()), checked,
                                 structure);
    }
    if (!sound && checked.identification != ArchiveFormat::Identification::kPlain &&
        checked.identification != ArchiveFormat::Identification::kNoArchive) {
      for (bool withTagFiles : {false, true}) {
        LauncherInputFiles files;
        bool refused = false;
        try {
          files.load(withTagFiles);
        } catch (const DamagedArchiveException&) {
          refused = true;
        } catch (const LauncherException& error) {
          fuzz::fail("a damaged archive is refused as damaged", toStdString(error.message));
        }
        FUZZ_CHECK(refused, "the launcher loaded what check refuses: " + structure);
      }
    }
    Launcher::m_launcherFileName = SString();
    return 0;
  }

  LauncherInputFiles files;
  try {
    files.load(true);
  } catch (const LauncherException& error) {
    fuzz::fail("an archive that check accepts loads", toStdString(error.message));
  }
  FUZZ_CHECK(files.m_loaded, "loaded");
  FUZZ_CHECK(files.m_fileIndex.count == fileCount,
             std::to_string(files.m_fileIndex.count) + " entries, check counted " +
                 std::to_string(fileCount));

  const std::string target = fuzz::scratchDirectory() + "/target";
  for (long i = 0; i < files.m_fileIndex.count; ++i) {
    const FileIndexEntry* entry = files.m_fileIndex.at(i);
    fuzz::removeTree(target);
    if (mkdir(target.c_str(), 0700) != 0) fuzz::fail("mkdir", target);
    std::string written;
    try {
      written = toStdString(entry->extract(SString(target.c_str())));
    } catch (const LauncherException& error) {
      fuzz::fail("an entry that check accepts extracts", toStdString(error.message));
    }
    const std::string name = toStdString(entry->m_fileName);
    FUZZ_CHECK(written == target + "/" + name, written);
    const std::vector<std::string> entries = fuzz::listTree(target);
    FUZZ_CHECK(entries.size() == 1 && entries[0] == name,
               "the target holds " + std::to_string(entries.size()) + " entries for " +
                   fuzz::printable(name));
    FUZZ_CHECK(entry->m_offset >= 0 && entry->m_length >= 0 &&
                   static_cast<std::size_t>(entry->m_offset) + static_cast<std::size_t>(entry->m_length) <= archive.size(),
               "entry " + std::to_string(i) + " lies outside the file");
    const std::string expected = archive.substr(static_cast<std::size_t>(entry->m_offset),
                                                static_cast<std::size_t>(entry->m_length));
    FUZZ_CHECK(fuzz::readFile(written) == expected,
               "entry " + std::to_string(i) + " " + fuzz::printable(name) + " extracted as " +
                   fuzz::printable(fuzz::readFile(written)));
  }
  fuzz::removeTree(target);
  Launcher::m_launcherFileName = SString();
  return 0;
}
