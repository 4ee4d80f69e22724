// An archive with checksums read back: the seal, the list and the index must agree, and each
// disagreement is named; the launcher refuses such an archive as damaged.
#include "archive/archive_checksums.h"

#include <gtest/gtest.h>

#include <string>

#include "archive/archive_check.h"
#include "archive/archive_test_fixture.h"
#include "archive/file_index_entry.h"
#include "core/scoped_file.h"
#include "driver/launcher.h"
#include "driver/launcher_input_files.h"
#include "support/scratch_directory.h"

namespace {

using archive_test::buildChecksummedArchive;
using archive_test::ChecksumTamper;
using archive_test::Member;
using test_support::ScratchDirectory;

// Type 0 is an instructions file and type 3 a classpath jar. With the checksum list's own entry
// they make an index of three entries, so a recorded count raised by one reads 4 in the tests
// below.
const std::vector<Member> kMembers = {{0, 1, "install.tag", "INSTRUCTIONS:\n/:\n"},
                                      {3, 2, "lib.jar", std::string(5000, 'j')}};

class ArchiveChecksumsTest : public ::testing::Test {
 protected:
  // Reads the archive as launcher-pack check and -tw:check do; the fault, or "(none)".
  std::string fault(const std::string& bytes, CheckedArchive& archive) {
    // The counter gives each call a file name of its own, so no case reads bytes that an earlier
    // one wrote.
    const std::string path = dir.path("archive" + std::to_string(++files));
    archive_test::writeFile(path, bytes);
    ScopedFile stream(path.c_str(), "rb");
    std::string text;
    return loadCheckedArchive(stream.get(), static_cast<long long>(bytes.size()), archive, text)
               ? "(none)"
               : text;
  }

  ScratchDirectory dir{"archive-test-"};
  int files = 0;
};

TEST_F(ArchiveChecksumsTest, ASoundListCoversEveryEntryAndTheLauncher) {
  const std::string launcher = "LAUNCHER PROGRAM";
  const std::string bytes = buildChecksummedArchive(launcher, kMembers);
  CheckedArchive archive;
  ASSERT_EQ(fault(bytes, archive), "(none)");
  EXPECT_TRUE(archive.hasChecksums);
  // Two members and the checksum list, whose entry comes last and so stands at position 2.
  ASSERT_EQ(archive.entries.count, 3);
  // The list holds no record for itself. Its entry must still have a checksum, the CRC of the
  // list's own bytes, so the loop runs over all three.
  for (long i = 0; i < archive.entries.count; ++i) {
    EXPECT_TRUE(archive.entries.at(i)->m_hasChecksum);
  }
  EXPECT_EQ(archive.entries.at(2)->m_fileType, FILE_TYPE_CHECKSUMS);
  EXPECT_TRUE(archive.digests.present);
  EXPECT_EQ(archive.digests.launcherLength, static_cast<long>(launcher.size()));
  EXPECT_EQ(archive.digests.launcherCrc, crc32c(0, launcher.data(), launcher.size()));
  // The stream opened in fault is local to that call, and findDamage needs one to read the
  // contents, so the same bytes are written to a second file.
  const std::string path = dir.path("sound");
  archive_test::writeFile(path, bytes);
  ScopedFile stream(path.c_str(), "rb");
  EXPECT_TRUE(findDamage(stream.get(), archive.entries, archive.digests).empty());
}

// The first six cases expect a fault from the comparisons that follow the list's own check, so the
// tampered list must still carry a matching CRC. Swapping two records loses none of them and is
// refused all the same, because records must stand in index order. The last two leave the list
// alone and change where the seal points: 4 bytes off, and 16777216 bytes off in a file of little
// more than 5000.
TEST_F(ArchiveChecksumsTest, EachDisagreementIsNamed) {
  struct Case {
    const char* name;
    ChecksumTamper tamper;
    const char* fault;
  } cases[] = {
      {"the index offset",
       {[](ArchiveFormat::ChecksumList& l) { l.indexOffset += 1; }},
       "is not the one the checksum list records"},
      {"the entry count",
       {[](ArchiveFormat::ChecksumList& l) { l.entryCount += 1; }},
       "the file index holds 3 entries, the checksum list 4"},
      {"the index length",
       {[](ArchiveFormat::ChecksumList& l) { l.indexLength += 100000; }},
       "which does not lie before the seal"},
      {"the index checksum",
       {[](ArchiveFormat::ChecksumList& l) { l.indexCrc ^= 1; }},
       "the file index does not match its checksum"},
      {"the records' order",
       {[](ArchiveFormat::ChecksumList& l) { std::swap(l.entries[0], l.entries[1]); }},
       "the checksum list has no record for entry 1"},
      {"the launcher's length",
       {[](ArchiveFormat::ChecksumList& l) { l.launcherLength = 1 << 30; }},
       "records a launcher of 1073741824 bytes"},
      {"where the seal points", {nullptr, 4}, "does not match its own checksum"},
      {"a seal outside the file", {nullptr, 1 << 24}, "the seal is damaged"},
  };
  // Each case starts with an empty CheckedArchive, since entries read before a fault may stay in
  // it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckedArchive archive;
    const std::string text = fault(buildChecksummedArchive("L", kMembers, c.tamper), archive);
    // Only a fragment of the fault is compared; the whole text is printed when it is absent.
    EXPECT_NE(text.find(c.fault), std::string::npos) << text;
  }
}

// The launcher refuses what does not agree as a damaged index, and logs what it found; an
// entry's damage is found before any tag file is read.
TEST_F(ArchiveChecksumsTest, TheLauncherRefusesADisagreementAsDamage) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"an index that disagrees",
       buildChecksummedArchive("L", kMembers,
                               {[](ArchiveFormat::ChecksumList& l) { l.entryCount = 9; }}),
       "The installer is damaged: the file index does not match its checksum. Download it "
       "again."},
      {"a damaged jar",
       [] {
         std::string bytes = buildChecksummedArchive("L", kMembers);
         // The archive starts with 1 launcher byte and the 17 bytes of install.tag, so this is
         // byte 1 + 17 + 10 = 28, the eleventh of lib.jar. The flipped bit turns 'j' into 'n' and
         // leaves every length and offset as it was, so only the entry's CRC can tell.
         bytes[1 + kMembers[0].content.size() + 10] ^= 0x04;
         return bytes;
       }(),
       "The installer is damaged: lib.jar does not match its checksum. Download it again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.path("installer");
    archive_test::writeFile(path, c.bytes);
    // The launcher finds its archive through this static name, so it is set before each load and
    // emptied after the loop, or later tests in the process would still see this path.
    Launcher::m_launcherFileName = SString(path.c_str());
    LauncherInputFiles files;
    // Stays "(none)" when load does not throw, so a missing refusal shows up as a failed
    // comparison and the remaining cases still run.
    std::string message = "(none)";
    try {
      files.load(true);
    } catch (const DamagedArchiveException& e) {
      message = e.message.c_str();
    }
    EXPECT_EQ(message, c.message);
    EXPECT_FALSE(files.m_loaded);
    EXPECT_EQ(files.m_instructions, nullptr) << "no script is built from a damaged archive";
  }
  Launcher::m_launcherFileName = SString();
}

}  // namespace
