// Damaged installers: single bits flipped in a packed installer, the real launcher and
// launcher-pack check on the result. With checksums the launcher refuses every such copy before
// it runs anything: no JVM probe, no JVM installer, no program. Without checksums it runs as it
// always did.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "archive/archive_test_fixture.h"
#include "archive/file_index.h"
#include "support/scratch_directory.h"
#include "support/test_process.h"

using test_support::environmentWith;
using test_support::ProcessResult;
using test_support::runProcess;

namespace {

using archive_test::listDirectory;
using archive_test::readFile;
using archive_test::writeFile;
using test_support::ScratchDirectory;

struct Placed {
  std::string name;
  long offset;
  long length;
};

// Where each entry's bytes lie, read with the launcher's own index reader.
std::vector<Placed> placesOf(const std::string& path) {
  std::vector<Placed> places;
  FILE* stream = std::fopen(path.c_str(), "rb");
  if (!stream) return places;
  long indexOffset = 0;
  long identification = 0;
  loadTrailer(stream, indexOffset, identification);
  FileIndexEntryPtrDeque entries;
  loadFileIndexEntries(stream, indexOffset, entries);
  std::fclose(stream);
  for (long i = 0; i < entries.count; ++i) {
    const FileIndexEntry* e = entries.at(i);
    places.push_back({e->m_fileName.c_str(), e->m_offset, e->m_length});
  }
  return places;
}

enum class Part;

class DamagedInstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* sub : {"in", "work", "tmp", "marks", "home/bin"}) dir.directory(sub);
    // The probe: a JVM home outside the installer whose java leaves a marker and answers as
    // no JVM does, so that the search goes on to install one. Its name is this process's own,
    // so that no other test's walk of the machine runs it and leaves the marker.
    dir.write("home/bin/" + probeName(), "#!/bin/sh\n: > '" + mark("probe-ran") + "'\nexit 1\n",
              true);
    // Every embedded file is used on the way: the descriptions and scripts when the archive
    // is loaded, the verification jar by FIND_JVM, the JVM installer by INSTALL_JVM, the
    // class-path jar by the launch command's class path.
    write("install.tag",
          "INSTRUCTIONS:\n  INITIALIZE_UI\n  FIND_JVM 0 0\n  INSTALL_JVM 0\n"
          "  LAUNCH \"@S1@\" 0\n/:\n");
    write("probe.tag", "DESC: probe\nJVM_EXE: bin/" + probeName() +
                           "\nPATH_HINT: " + dir.path("home") +
                           "\nJVM_PROPERTIES: java.vendor=nobody\nCLASSPATH: \"-cp \"\n");
    write("launch.tag", "DESC: Damage test\nDISPLAY_CONSOLE: 1\nCOMMAND: : > '" +
                            mark("program-ran") + "'; echo launched %CP%()\n");
    write("setup.sh",
          "#!/bin/sh\n: > '" + mark("installer-ran") +
              "'\nprintf 'DESC: set up\\nJVM_EXE: bin/java\\nCLASSPATH: \"cp=\"\\n' > jvm\n");
    write("app.jar", std::string(100000, 'a'));
    write("verify.jar", std::string(3000, 'v'));
  }

  std::string mark(const std::string& name) { return dir.path("marks/" + name); }

  static std::string probeName() { return "java-damaged-" + std::to_string(getpid()); }

  void write(const std::string& name, const std::string& content) {
    writeFile(dir.path("in/" + name), content);
  }

  // Packs the installer; extra options go before the files.
  std::string pack(const std::vector<std::string>& options) {
    std::string installer = dir.path("installer");
    std::vector<std::string> args = {LAUNCHER_PACK, "create", "-o", installer};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(LAUNCHER_BINARY);
    for (const char* spec : {"instructions:1:install.tag", "jvm:10:probe.tag",
                             "launch-script:20:launch.tag", "jvm-installer:30:setup.sh",
                             "verify-jar:50:verify.jar", "classpath-jar:40:app.jar"}) {
      std::string text(spec);
      std::string::size_type colon = text.rfind(':');
      args.push_back(text.substr(0, colon + 1) + dir.path("in/" + text.substr(colon + 1)));
    }
    ProcessResult packed = runProcess(LAUNCHER_PACK, args, environmentWith({}));
    EXPECT_EQ(packed.status, 0) << packed.err;
    return installer;
  }

  void writeInstaller(const std::string& installer, const std::string& bytes) {
    writeFile(installer, bytes, true);
  }

  // Changes one byte of the file in place, so that thousands of flips cost no copies.
  void patchByte(const std::string& path, std::size_t at, char value) {
    FILE* file = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fseek(file, static_cast<long>(at), SEEK_SET), 0);
    EXPECT_EQ(std::fputc(static_cast<unsigned char>(value), file),
              static_cast<unsigned char>(value));
    EXPECT_EQ(std::fclose(file), 0);
  }

  ProcessResult runInstaller(const std::string& installer,
                             const std::vector<std::string>& options = {}) {
    std::vector<std::string> args = {installer};
    args.insert(args.end(), options.begin(), options.end());
    return runProcess(installer, args,
                      environmentWith({{"LANG", "C"}, {"TMPDIR", dir.path("tmp").c_str()}}),
                      dir.path("work"));
  }

  ProcessResult check(const std::string& installer) {
    return runProcess(LAUNCHER_PACK, {LAUNCHER_PACK, "check", installer}, environmentWith({}));
  }

  // The markers that what the installer ran left (the JVM probe, the JVM installer, the
  // program), and none from now on.
  std::vector<std::string> takeMarkers() {
    std::vector<std::string> left = listDirectory(dir.path("marks"));
    std::sort(left.begin(), left.end());
    for (const std::string& name : left) std::remove(mark(name).c_str());
    return left;
  }

  void expectEveryFlipRefused(Part part);

  // A refused run: status 1, the damaged message, nothing run, nothing left.
  void expectRefused(const ProcessResult& run, const std::string& name) {
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    const std::string message = name.empty()
                                    ? "The installer is damaged: "
                                    : "The installer is damaged: " + name +
                                          " does not match its checksum. Download it again.";
    EXPECT_NE(run.out.find(message), std::string::npos) << run.out << run.err;
    EXPECT_EQ(run.out.find("launched"), std::string::npos) << run.out;
    EXPECT_EQ(takeMarkers(), std::vector<std::string>{});
    EXPECT_TRUE(listDirectory(dir.path("tmp")).empty());
    EXPECT_TRUE(listDirectory(dir.path("work")).empty());
  }

  ScratchDirectory dir{"archive-test-"};
};

TEST_F(DamagedInstallerTest, SoundInstallerRunsEveryFile) {
  std::string installer = pack({});
  ProcessResult run = runInstaller(installer);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("launched cp="), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("app.jar"), std::string::npos) << run.out;
  EXPECT_EQ(takeMarkers(), (std::vector<std::string>{"installer-ran", "probe-ran", "program-ran"}));
  EXPECT_TRUE(listDirectory(dir.path("tmp")).empty());
  EXPECT_EQ(check(installer).status, 0);
  ProcessResult checked = runInstaller(installer, {"-tw:check"});
  EXPECT_EQ(checked.status, 0);
  EXPECT_EQ(checked.out, "ok\n");
  EXPECT_EQ(takeMarkers(), std::vector<std::string>{}) << "-tw:check runs nothing";
}

// The parts of a packed installer behind the launcher program.
enum class Part { kFiles, kChecksumList, kIndex, kSealAndTrailer };

// Flips bits of the part of a freshly packed installer, one at a time: of the embedded files
// the first, middle and last byte, elsewhere every bit. Each flip is refused before anything
// runs, and check fails on each; the installer restored runs.
void DamagedInstallerTest::expectEveryFlipRefused(Part part) {
  std::string installer = pack({});
  const std::string sound = readFile(installer);
  const std::vector<Placed> places = placesOf(installer);
  ASSERT_EQ(places.size(), 7u);
  const Placed& list = places.back();
  ASSERT_EQ(list.name, "checksums");
  const std::size_t indexStart = static_cast<std::size_t>(list.offset + list.length);
  const std::size_t sealStart = sound.size() - 16;
  struct Flip {
    std::size_t at;
    int bit;
    std::string name;  // the damaged part the message names
  };
  std::vector<Flip> flips;
  auto everyBit = [&](std::size_t from, std::size_t to) {
    for (std::size_t at = from; at < to; ++at) {
      for (int bit = 0; bit < 8; ++bit) flips.push_back({at, bit, "the file index"});
    }
  };
  switch (part) {
    case Part::kFiles:
      for (std::size_t i = 0; i + 1 < places.size(); ++i) {
        const Placed& place = places[i];
        for (long at : {0L, place.length / 2, place.length - 1}) {
          flips.push_back({static_cast<std::size_t>(place.offset + at), static_cast<int>(at % 8),
                           place.name});
        }
      }
      break;
    case Part::kChecksumList:
      everyBit(static_cast<std::size_t>(list.offset), indexStart);
      break;
    case Part::kIndex:
      everyBit(indexStart, sealStart);
      break;
    case Part::kSealAndTrailer:
      everyBit(sealStart, sound.size());
      break;
  }
  ASSERT_FALSE(flips.empty());
  for (const Flip& flip : flips) {
    SCOPED_TRACE("byte " + std::to_string(flip.at) + " bit " + std::to_string(flip.bit));
    patchByte(installer, flip.at, static_cast<char>(sound[flip.at] ^ (1 << flip.bit)));
    expectRefused(runInstaller(installer), flip.name);
    ProcessResult checked = check(installer);
    EXPECT_EQ(checked.status, 1) << checked.out << checked.err;
    patchByte(installer, flip.at, sound[flip.at]);
    if (testing::Test::HasFailure()) break;  // one case tells it; thousands would drown it
  }
  ASSERT_EQ(readFile(installer), sound);
  EXPECT_EQ(runInstaller(installer).status, 0);
  EXPECT_EQ(takeMarkers().size(), 3u);
}

TEST_F(DamagedInstallerTest, FlippedBitsOfTheFilesAreRefusedBeforeAnythingRuns) {
  expectEveryFlipRefused(Part::kFiles);
}

TEST_F(DamagedInstallerTest, EveryFlippedBitOfTheChecksumListIsRefused) {
  expectEveryFlipRefused(Part::kChecksumList);
}

TEST_F(DamagedInstallerTest, EveryFlippedBitOfTheIndexIsRefused) {
  expectEveryFlipRefused(Part::kIndex);
}

TEST_F(DamagedInstallerTest, EveryFlippedBitOfTheSealAndTrailerIsRefused) {
  expectEveryFlipRefused(Part::kSealAndTrailer);
}

TEST_F(DamagedInstallerTest, EveryDamagedPartIsNamed) {
  std::string installer = pack({});
  const std::string sound = readFile(installer);
  const std::vector<Placed> places = placesOf(installer);
  for (std::size_t i = 0; i < places.size(); ++i) {
    const Placed& place = places[i];
    SCOPED_TRACE(place.name);
    std::string damaged = sound;
    damaged[static_cast<std::size_t>(place.offset + place.length / 2)] ^= 0x01;
    writeInstaller(installer, damaged);
    const bool list = place.name == "checksums";
    ProcessResult checked = check(installer);
    EXPECT_EQ(checked.status, 1);
    EXPECT_NE(checked.err.find(list ? std::string("the checksum list (")
                                    : "entry " + std::to_string(i + 1) + " (\"" + place.name +
                                          "\"): its bytes do not match their checksum"),
              std::string::npos)
        << checked.err;
    ProcessResult run = runInstaller(installer, {"-tw:check"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "The installer is damaged: " + (list ? "the file index" : place.name) +
                           " does not match its checksum. Download it again.\n");
  }
  // Two damaged files are both named.
  std::string twice = sound;
  twice[static_cast<std::size_t>(places[3].offset)] ^= 0x02;
  twice[static_cast<std::size_t>(places[5].offset)] ^= 0x02;
  writeInstaller(installer, twice);
  ProcessResult run = runInstaller(installer, {"-tw:check"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "The installer is damaged: setup.sh and app.jar do not match their "
                     "checksums. Download it again.\n");
}

// The launcher's own bytes cannot be checked before they run, but check and -tw:check name
// them. The bit flipped lies in the compiler's note in the program, which is never loaded.
TEST_F(DamagedInstallerTest, ADamagedLauncherProgramIsNamed) {
  std::string installer = pack({});
  std::string damaged = readFile(installer);
  const std::size_t program = readFile(LAUNCHER_BINARY).size();
  std::size_t note = std::string::npos;
  for (const char* text : {"GCC: (", "clang version"}) {
    const std::size_t at = damaged.rfind(text, program);
    if (at != std::string::npos && at < program) note = at;
  }
  ASSERT_NE(note, std::string::npos) << "the launcher holds no compiler note";
  damaged[note + 1] ^= 0x20;
  writeInstaller(installer, damaged);
  ProcessResult checked = check(installer);
  EXPECT_EQ(checked.status, 1);
  EXPECT_NE(checked.err.find("the launcher program (the file's first " + std::to_string(program) +
                             " bytes) does not match its checksum"),
            std::string::npos)
      << checked.err;
  ProcessResult run = runInstaller(installer, {"-tw:check"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "The installer is damaged: the launcher program does not match its "
                     "checksum. Download it again.\n");
  expectRefused(runInstaller(installer), "the launcher program");
  // "-tw:extract" checks what it writes, not the launcher; an action after it that may run a
  // program still checks the rest first.
  writeFile(dir.path("input.tag"), "ACTION: SEARCH\n");
  ProcessResult both =
      runInstaller(installer, {"-tw:extract", "-tw:in", dir.path("input.tag")});
  EXPECT_EQ(both.status, 1) << both.out;
  EXPECT_NE(both.out.find("The installer is damaged: the launcher program does not match its "
                          "checksum."),
            std::string::npos)
      << both.out;
  EXPECT_EQ(takeMarkers(), std::vector<std::string>{});
  EXPECT_FALSE(listDirectory(dir.path("work")).empty()) << "the extraction went before";
}

// The class-path jar is used last, by the launch; its damage is found before the search.
TEST_F(DamagedInstallerTest, ADamagedLastJarIsRefusedBeforeTheSearch) {
  std::string installer = pack({});
  std::string damaged = readFile(installer);
  const std::vector<Placed> places = placesOf(installer);
  ASSERT_EQ(places[5].name, "app.jar");
  damaged[static_cast<std::size_t>(places[5].offset + 70000)] ^= 0x10;
  writeInstaller(installer, damaged);
  expectRefused(runInstaller(installer), "app.jar");
  // The same for a tool action that may run a program.
  writeFile(dir.path("input.tag"), "ACTION: SEARCH\n");
  ProcessResult search = runInstaller(installer, {"-tw:in", dir.path("input.tag")});
  EXPECT_EQ(search.status, 1);
  EXPECT_EQ(takeMarkers(), std::vector<std::string>{});
  EXPECT_NE(search.out.find("The installer is damaged: app.jar does not match its checksum."),
            std::string::npos)
      << search.out;
}

TEST_F(DamagedInstallerTest, ExtractionRemovesTheDamagedFile) {
  std::string installer = pack({});
  std::string damaged = readFile(installer);
  for (const Placed& place : placesOf(installer)) {
    if (place.name == "app.jar") damaged[static_cast<std::size_t>(place.offset + 70000)] ^= 0x10;
  }
  writeInstaller(installer, damaged);
  ProcessResult run = runInstaller(installer, {"-tw:extract"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("The installer is damaged: app.jar does not match its checksum."),
            std::string::npos)
      << run.out;
  // The files before it were sound and stay, as after any failed extraction; the damaged
  // one is gone.
  std::vector<std::string> left = listDirectory(dir.path("work"));
  EXPECT_EQ(std::count(left.begin(), left.end(), "app.jar"), 0);
  EXPECT_EQ(std::count(left.begin(), left.end(), "setup.sh"), 1);
}

TEST_F(DamagedInstallerTest, WithoutChecksumsDamageGoesUnnoticedAsBefore) {
  std::string installer = pack({"--no-checksums"});
  std::string damaged = readFile(installer);
  for (const Placed& place : placesOf(installer)) {
    EXPECT_NE(place.name, "checksums");
    if (place.name == "app.jar") damaged[static_cast<std::size_t>(place.offset + 5)] ^= 0x01;
  }
  writeInstaller(installer, damaged);
  EXPECT_EQ(check(installer).status, 0);
  ProcessResult run = runInstaller(installer);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("launched cp="), std::string::npos) << run.out;
  ProcessResult checked = runInstaller(installer, {"-tw:check"});
  EXPECT_EQ(checked.status, 0);
  EXPECT_EQ(checked.out, "ok (this installer carries no checksums)\n");
}

// The tool actions that search report a damaged verification jar as the run's failure, not
// as "no JVM found".
TEST_F(DamagedInstallerTest, SearchActionsFailOnADamagedVerificationJar) {
  std::string installer = pack({});
  std::string damaged = readFile(installer);
  for (const Placed& place : placesOf(installer)) {
    if (place.name == "verify.jar") damaged[static_cast<std::size_t>(place.offset + 9)] ^= 0x04;
  }
  writeInstaller(installer, damaged);
  for (const char* action : {"SEARCH", "SEARCH_ALL"}) {
    SCOPED_TRACE(action);
    writeFile(dir.path("input.tag"), std::string("ACTION: ") + action + "\n");
    ProcessResult run = runInstaller(installer, {"-tw:in", dir.path("input.tag")});
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("The installer is damaged: verify.jar does not match its checksum."),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(listDirectory(dir.path("tmp")).empty());
    EXPECT_EQ(takeMarkers(), std::vector<std::string>{});
  }
}

}  // namespace
