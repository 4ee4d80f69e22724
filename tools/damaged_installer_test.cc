// Damaged installers: one byte flipped inside each embedded file in turn, the real launcher
// and launcher-pack check on the result. With a checksum list the launcher refuses the copy
// before it uses the damaged bytes; without one it runs as it always did.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "archive/archive_test_fixture.h"
#include "archive/file_index.h"
#include "support/test_process.h"

using test_support::environmentWith;
using test_support::ProcessResult;
using test_support::runProcess;

namespace {

using archive_test::listDirectory;
using archive_test::readFile;
using archive_test::TempDir;
using archive_test::writeFile;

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

class DamagedInstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* sub : {"in", "work", "tmp"}) mkdir(dir.file(sub).c_str(), 0755);
    // Every embedded file is used on the way: the descriptions and scripts when the archive
    // is loaded, the verification jar by FIND_JVM, the JVM installer by INSTALL_JVM, the
    // class-path jar by the launch command's class path.
    write("install.tag",
          "INSTRUCTIONS:\n  INITIALIZE_UI\n  FIND_JVM 0 0\n  INSTALL_JVM 0\n"
          "  LAUNCH \"@S1@\" 0\n/:\n");
    write("nowhere.tag",
          "DESC: nowhere\nJVM_EXE: bin/java\nPATH_HINT: /no/such/runtime\n"
          "JVM_PROPERTIES: java.vendor=nobody\nCLASSPATH: \"-cp \"\n");
    write("launch.tag", "DESC: Damage test\nDISPLAY_CONSOLE: 1\nCOMMAND: echo launched %CP%()\n");
    write("setup.sh",
          "#!/bin/sh\nprintf 'DESC: set up\\nJVM_EXE: bin/java\\nCLASSPATH: \"cp=\"\\n' > jvm\n");
    write("app.jar", std::string(100000, 'a'));
    write("verify.jar", std::string(3000, 'v'));
  }

  void write(const std::string& name, const std::string& content) {
    writeFile(dir.file("in/" + name), content);
  }

  // Packs the installer; extra options go before the files.
  std::string pack(const std::vector<std::string>& options) {
    std::string installer = dir.file("installer");
    std::vector<std::string> args = {LAUNCHER_PACK, "create", "-o", installer};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(LAUNCHER_BINARY);
    for (const char* spec : {"instructions:1:install.tag", "jvm:10:nowhere.tag",
                             "launch-script:20:launch.tag", "jvm-installer:30:setup.sh",
                             "classpath-jar:40:app.jar", "verify-jar:50:verify.jar"}) {
      std::string text(spec);
      std::string::size_type colon = text.rfind(':');
      args.push_back(text.substr(0, colon + 1) + dir.file("in/" + text.substr(colon + 1)));
    }
    ProcessResult packed = runProcess(LAUNCHER_PACK, args, environmentWith({}));
    EXPECT_EQ(packed.status, 0) << packed.err;
    return installer;
  }

  ProcessResult runInstaller(const std::string& installer) {
    return runProcess(installer, {installer},
                      environmentWith({{"LANG", "C"}, {"TMPDIR", dir.file("tmp").c_str()}}),
                      dir.file("work"));
  }

  ProcessResult check(const std::string& installer) {
    return runProcess(LAUNCHER_PACK, {LAUNCHER_PACK, "check", installer}, environmentWith({}));
  }

  TempDir dir;
};

TEST_F(DamagedInstallerTest, SoundInstallerRunsEveryFile) {
  std::string installer = pack({});
  ProcessResult run = runInstaller(installer);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("launched cp="), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("app.jar"), std::string::npos) << run.out;
  EXPECT_TRUE(listDirectory(dir.file("tmp")).empty());
  EXPECT_EQ(check(installer).status, 0);
}

TEST_F(DamagedInstallerTest, EveryDamagedFileIsNamedAndRefused) {
  std::string installer = pack({});
  const std::string sound = readFile(installer);
  const std::vector<Placed> places = placesOf(installer);
  ASSERT_EQ(places.size(), 7u);
  EXPECT_EQ(places.back().name, "checksums");
  for (std::size_t i = 0; i < places.size(); ++i) {
    const Placed& place = places[i];
    SCOPED_TRACE(place.name);
    std::string damaged = sound;
    damaged[static_cast<std::size_t>(place.offset + place.length / 2)] ^= 0x01;
    writeFile(installer, damaged);
    chmod(installer.c_str(), 0755);

    ProcessResult checked = check(installer);
    EXPECT_EQ(checked.status, 1);
    EXPECT_NE(checked.err.find("entry " + std::to_string(i + 1) + " (\"" + place.name + "\")"),
              std::string::npos)
        << checked.err;

    ProcessResult run = runInstaller(installer);
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("The installer is damaged: " + place.name +
                           " does not match its checksum. Download it again."),
              std::string::npos)
        << run.out << run.err;
    EXPECT_EQ(run.out.find("launched"), std::string::npos) << run.out;
    // Nothing half-written, nothing temporary.
    EXPECT_TRUE(listDirectory(dir.file("tmp")).empty());
    EXPECT_TRUE(listDirectory(dir.file("work")).empty());
  }
}

TEST_F(DamagedInstallerTest, ExtractionRemovesTheDamagedFile) {
  std::string installer = pack({});
  std::string damaged = readFile(installer);
  for (const Placed& place : placesOf(installer)) {
    if (place.name == "app.jar") damaged[static_cast<std::size_t>(place.offset + 70000)] ^= 0x10;
  }
  writeFile(installer, damaged);
  chmod(installer.c_str(), 0755);
  ProcessResult run = runProcess(installer, {installer, "-tw:extract"},
                                 environmentWith({{"LANG", "C"}}), dir.file("work"));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("The installer is damaged: app.jar does not match its checksum."),
            std::string::npos)
      << run.out;
  // The files before it were sound and stay, as after any failed extraction; the damaged
  // one is gone.
  std::vector<std::string> left = listDirectory(dir.file("work"));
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
  writeFile(installer, damaged);
  chmod(installer.c_str(), 0755);
  EXPECT_EQ(check(installer).status, 0);
  ProcessResult run = runInstaller(installer);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("launched cp="), std::string::npos) << run.out;
}

}  // namespace

namespace {

// The tool actions that search report a damaged verification jar as the run's failure, not
// as "no JVM found".
TEST_F(DamagedInstallerTest, SearchActionsFailOnADamagedVerificationJar) {
  std::string installer = pack({});
  std::string damaged = readFile(installer);
  for (const Placed& place : placesOf(installer)) {
    if (place.name == "verify.jar") damaged[static_cast<std::size_t>(place.offset + 9)] ^= 0x04;
  }
  writeFile(installer, damaged);
  chmod(installer.c_str(), 0755);
  for (const char* action : {"SEARCH", "SEARCH_ALL"}) {
    SCOPED_TRACE(action);
    writeFile(dir.file("work/input.tag"), std::string("ACTION: ") + action + "\n");
    ProcessResult run = runProcess(
        installer, {installer, "-tw:in", dir.file("work/input.tag")},
        environmentWith({{"LANG", "C"}, {"TMPDIR", dir.file("tmp").c_str()}}), dir.file("work"));
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("The installer is damaged: verify.jar does not match its checksum."),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(listDirectory(dir.file("tmp")).empty());
    std::remove(dir.file("work/input.tag").c_str());
  }
}

}  // namespace
