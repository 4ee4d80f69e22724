// Building the instruction script, the launch script and the JVM description files from the
// archive's tag files and from an input file.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "archive/archive_test_fixture.h"
#include "core/launcher_exception.h"
#include "driver/launcher.h"
#include "driver/launcher_input_files.h"
#include "platform/platform_impl.h"
#include "script/instructions.h"
#include "support/scratch_directory.h"
#include "tagfile/tag_file.h"

namespace {

using archive_test::buildArchive;
using archive_test::Member;
using archive_test::writeFile;
using test_support::ScratchDirectory;

// The block form of a tag: it opens with the bare tag name and runs until the line "/:". For
// "first" the lines are "INSTRUCTIONS:", "  SET S1 = first" and "/:".
std::string instructionsSetting(const std::string& value) {
  return "INSTRUCTIONS:\n  SET S1 = " + value + "\n/:\n";
}

// Launcher's file name, its variables and g_title are static, so they outlive a test. The fixture
// sets them anew each time, and the tests then put an archive where the launcher's own file is
// expected.
class InputFilesScriptsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Launcher::m_launcherFileName = dir.path("launcher").c_str();
    // Cleared, so that a script which never ran cannot seem to have run through a value left by an
    // earlier test.
    Launcher::setStringVariable(1, SString());
    PlatformImpl::hideUI(0);
    // A text that no script here sets: finding it later proves that nothing assigned the title.
    g_title = "title before";
    files.reset(new LauncherInputFiles());
  }
  // The static name would otherwise go on pointing into this test's scratch directory.
  void TearDown() override { Launcher::m_launcherFileName = SString(); }

  // Has to come before a load from the archive. A second call puts another archive at the same
  // path, for an object that has not loaded yet.
  void writeArchive(const std::vector<Member>& members) {
    writeFile(dir.path("launcher"), buildArchive("launcher program", members));
  }
  // The message of the LauncherException that the call throws, or "(none)".
  template <class Call>
  std::string failure(Call call) {
    try {
      call();
    } catch (const LauncherException& e) {
      return e.message.c_str();
    }
    return "(none)";
  }
  // Which instruction script runs: each one sets S1 to its own name.
  std::string scriptThatRuns() {
    // Checked first because load() may leave no script, as it does after load(false).
    if (!files->m_instructions) return "(none)";
    files->m_instructions->execute();
    return Launcher::getStringVariable(1).c_str();
  }
  // Each call writes the same input.tag, so a test that needs several input files has to use one
  // before it asks for the next.
  TagFile inputFile(const std::string& text) {
    writeFile(dir.path("input.tag"), text);
    return TagFile(dir.path("input.tag").c_str());
  }

  ScratchDirectory dir{"archive-test-"};
  std::unique_ptr<LauncherInputFiles> files;
};

TEST_F(InputFilesScriptsTest, FirstEmbeddedScriptsWinAndEveryJVMFileIsTaken) {
  // A member is its type, its id, its name and its content. Types 0, 1 and 2 are instructions, JVM
  // descriptions and launch scripts. The type 3 member comes first and could not be parsed, so the
  // load succeeds only if such content is left alone.
  writeArchive({{3, 1, "lib.jar", "not a tag file at all\n"},
                {0, 2, "first.tag", instructionsSetting("first")},
                {2, 3, "launch.tag", "DESC: Sample Installer\nCOMMAND: java\n"},
                {1, 4, "jdk11.tag", "JVM_EXE: bin/java\n"},
                {0, 5, "second.tag", instructionsSetting("second")},
                {2, 6, "other-launch.tag", "DESC: Other\n"},
                {1, 7, "jdk17.tag", "JVM_EXE: bin/java\n"}});
  EXPECT_EQ(failure([&] { files->load(true); }), "(none)");
  EXPECT_TRUE(files->m_loaded);
  EXPECT_TRUE(files->m_jvmFilesLoaded);
  EXPECT_EQ(scriptThatRuns(), "first");
  ASSERT_NE(files->m_launchScript, nullptr);
  EXPECT_STREQ(g_title.c_str(), "Sample Installer");
  EXPECT_EQ(files->m_jvmFiles.getJVMFileCount(), 2);
  // A parsed tag file belongs to exactly the types 0 to 2, including second.tag and
  // other-launch.tag, which were not chosen.
  for (long i = 0; i < files->m_fileIndex.count; ++i) {
    const FileIndexEntry* entry = files->getFileAt(i);
    EXPECT_EQ(entry->m_tagFile != nullptr, entry->m_fileType <= 2) << entry->m_fileName.c_str();
  }
  // Looked up by id, not by position: 6 is the launch script that lost to launch.tag, and its tags
  // can still be read.
  EXPECT_STREQ(files->getFile(6)->m_tagFile->getTagValue("DESC").c_str(), "Other");
}

TEST_F(InputFilesScriptsTest, FaultyTagFileFailsTheLoadEvenWhenUnused) {
  writeArchive({{0, 1, "first.tag", instructionsSetting("first")},
                {0, 2, "broken.tag", "INSTRUCTIONS:\n  SET S1 = x\n"}});
  EXPECT_EQ(failure([&] { files->load(true); }),
            "Syntax error in broken.tag at line 1 ==> Missing /: tag completer.");
  // The flag is set only by a load that went through, so a failed one does not pass for a finished
  // one.
  EXPECT_FALSE(files->m_loaded);
}

TEST_F(InputFilesScriptsTest, WithoutLaunchScriptTheTitleStays) {
  writeArchive({{0, 1, "only.tag", instructionsSetting("only")}});
  files->load(true);
  EXPECT_EQ(files->m_launchScript, nullptr);
  EXPECT_STREQ(g_title.c_str(), "title before");

  // A launch script without a description sets an empty title.
  writeArchive({{2, 1, "launch.tag", "COMMAND: java\n"}});
  // A new object, since one that has loaded does not build its scripts from a later archive.
  LauncherInputFiles other;
  other.load(true);
  ASSERT_NE(other.m_launchScript, nullptr);
  EXPECT_STREQ(g_title.c_str(), "");
}

TEST_F(InputFilesScriptsTest, LoadWithoutTagFilesBuildsNothingForTheRestOfTheRun) {
  writeArchive({{0, 1, "first.tag", instructionsSetting("first")}});
  // This indexes the archive without parsing its tag files, yet counts as the load: the call with
  // true that follows adds nothing.
  files->load(false);
  files->load(true);
  EXPECT_EQ(files->m_instructions, nullptr);
  EXPECT_EQ(files->getFileAt(0)->m_tagFile, nullptr);
}

TEST_F(InputFilesScriptsTest, InputFileScriptsTakePrecedence) {
  writeFile(dir.path("external.tag"), instructionsSetting("external"));
  writeFile(dir.path("external-launch.tag"), "DESC: External\nCOMMAND: java\n");
  writeFile(dir.path("external-jvm.tag"), "JVM_EXE: bin/java\n");
  writeArchive({{0, 1, "embedded.tag", instructionsSetting("embedded")},
                {2, 2, "launch.tag", "DESC: Embedded\n"},
                {1, 3, "jdk11.tag", "JVM_EXE: bin/java\n"},
                {1, 4, "jdk17.tag", "JVM_EXE: bin/java\n"}});
  // The input file gives paths to the three files, not their content. The archive holds a rival
  // for each of them.
  TagFile input = inputFile("ACTION: RUN_INSTRUCTIONS\nINSTRUCTIONS: " + dir.path("external.tag") +
                            "\nLAUNCHSCRIPT: " + dir.path("external-launch.tag") +
                            "\nJVM: " + dir.path("external-jvm.tag") + "\n");
  // The order matters: the input file is loaded before the archive, and the archive then fills
  // only what is still unset.
  files->load(input);
  EXPECT_STREQ(g_title.c_str(), "External");
  files->load(true);
  EXPECT_EQ(scriptThatRuns(), "external");
  EXPECT_STREQ(g_title.c_str(), "External");
  EXPECT_EQ(files->m_jvmFiles.getJVMFileCount(), 1) << "only the input file's description";
  // The input file names three tag files and the archive holds four; the count matches the former
  // alone.
  EXPECT_EQ(files->m_tagFiles.count, 3);
}

TEST_F(InputFilesScriptsTest, InputFileSettingsAndTheEmbeddedTitle) {
  writeArchive(
      {{2, 1, "launch.tag", "DESC: Embedded\n"}, {1, 2, "jdk.tag", "JVM_EXE: bin/java\n"}});
  // There is no LAUNCHSCRIPT tag here, so the launch script still comes from the archive and
  // brings its title along.
  TagFile input = inputFile("UI_TITLE: From the input file\nJVM: \"\"\n");
  files->load(input);
  EXPECT_STREQ(g_title.c_str(), "From the input file");
  EXPECT_TRUE(files->m_jvmFilesLoaded) << "a JVM tag, even an empty one, counts";
  files->load(true);
  EXPECT_STREQ(g_title.c_str(), "Embedded") << "the embedded launch script's title replaces it";
  // The empty JVM tag already settled the descriptions, so the embedded jdk.tag is not added.
  EXPECT_EQ(files->m_jvmFiles.getJVMFileCount(), 0);
}

TEST_F(InputFilesScriptsTest, InputFileScriptThatCannotBeReadIsReportedWithItsKind) {
  std::string missing = dir.path("missing.tag");
  struct Case {
    const char* name;
    const char* tag;
    MessageIdentifier kind;
  } cases[] = {
      {"instructions", "INSTRUCTIONS", MSG_INSTRUCTIONS_LOAD_ERROR},
      {"launch script", "LAUNCHSCRIPT", MSG_LAUNCH_SCRIPT_LOAD_ERROR},
      {"JVM description", "JVM", MSG_JVM_FILE_LOAD_ERROR},
  };
  // Each round names the missing file under one tag only, so the start of the message can come
  // from that kind alone.
  for (const Case& c : cases) {
    TagFile input = inputFile(std::string(c.tag) + ": " + missing + "\n");
    // New in each round, so that nothing from the case before decides the result.
    LauncherInputFiles target;
    EXPECT_EQ(failure([&] { target.load(input); }),
              std::string(PlatformImpl::getMessageText(c.kind).c_str()) +
                  "Unable to load input file: " + missing)
        << c.name;
  }
}

}  // namespace
