/*
 * Drives the console display through its public functions and compares the exact text that reaches
 * standard output. The display keeps its state in globals and static members, so the fixture
 * resets the console before and after each test. StdinFrom feeds the prompt from a file, and a
 * child process is used where the order of standard error and standard output matters. Two
 * switches are told apart throughout: the output switch drops lines while the calls still do their
 * work, whereas silent mode makes the status, progress and prompt functions return at once.
 */
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "platform/platform_impl.h"
#include "platform/test_support/platform_fixtures.h"
#include "support/scoped_env.h"
#include "support/scratch_directory.h"

using test_support::ScopedEnv;
using test_support::ScratchDirectory;

namespace {

// The console state outlives a test, so it is reset on both sides: a test neither inherits silent
// mode or a progress count nor passes one on. The LANG setting is a member and therefore in place
// before SetUp and until after TearDown.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { resetConsole(); }
  void TearDown() override { resetConsole(); }
  ScopedEnv m_lang{"LANG", nullptr};
};

struct StatusCase {
  const char* name;
  UIStatus status;
  const char* expected;
};

TEST_F(ConsoleTest, StatusLinesStartWithAnEmptyLineAndInsertTheTitle) {
  // The missing-JVM sentence is written without a line end, so the launch failure follows it on
  // the same line. An unknown status returns before the leading empty line and prints nothing at
  // all.
  const StatusCase cases[] = {
      {"initializing", UI_STATUS_INITIALIZING, "\nInitializing Setup...\n"},
      {"searching", UI_STATUS_SEARCHING_JVM, "\nSearching for Java(tm) Virtual Machine...\n"},
      {"no jvm", UI_STATUS_NO_JVM,
       "\nNo Java(tm) Virtual Machine was found.Setup could not be launched.\n"},
      {"running", UI_STATUS_RUNNING, "\nRunning Setup...\n"},
      {"preparing", UI_STATUS_PREPARING_JVM, "\nPreparing Java(tm) Virtual Machine...\n"},
      {"out of range", static_cast<UIStatus>(5), ""},
  };
  // Set directly, because setUITitle would also print the title.
  g_title = "Setup";
  for (const StatusCase& c : cases) {
    CapturedStdout out;
    PlatformImpl::setUIStatus(c.status);
    EXPECT_EQ(out.text(), c.expected) << c.name;
  }
}

TEST_F(ConsoleTest, OutputSwitchOffAndSilentModeSilenceStatusLines) {
  g_title = "Setup";
  {
    CapturedStdout out;
    // The argument is ignored; 5 has the same effect as 0.
    PlatformImpl::hideUI(5);
    EXPECT_FALSE(PlatformImpl::isUIVisible());
    PlatformImpl::setUIStatus(UI_STATUS_RUNNING);
    PlatformImpl::setUISubStatus(UI_SUBSTATUS_VERIFYING, "x");
    PlatformImpl::advanceUIProgress(3);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(ui_progress, 3);  // the counter runs on while nothing is shown
  }
  // Needed for the second half: the counter stands at 3 here, and the output switch is off.
  resetConsole();
  {
    CapturedStdout out;
    // Silent mode returns before the counter is touched, so it stays at 0, unlike the 3 above. The
    // output switch is on again, so the silence comes from this setting alone.
    PlatformImpl::setSilent(true);
    PlatformImpl::setUIStatus(UI_STATUS_RUNNING);
    PlatformImpl::advanceUIProgress(3);
    PlatformImpl::showUIMessage("shown?");
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(ui_progress, 0);
  }
}

TEST_F(ConsoleTest, ShowUIMessagePrintsWhileTheOutputSwitchIsOff) {
  CapturedStdout out;
  // showUIMessage looks at silent mode but not at the output switch, while writeLine and write
  // obey the switch.
  PlatformImpl::hideUI(0);
  PlatformImpl::showUIMessage("2.1");
  writeLine("hidden");
  write("hidden");
  EXPECT_EQ(out.text(), "2.1\n");
}

TEST_F(ConsoleTest, ShowUIInSilentModeTurnsTheOutputSwitchOff) {
  PlatformImpl::setSilent(true);
  PlatformImpl::showUI();
  EXPECT_FALSE(PlatformImpl::isUIVisible());
  // Leaving silent mode does not turn the output on by itself; it takes the showUI call that
  // follows.
  PlatformImpl::setSilent(false);
  PlatformImpl::showUI();
  EXPECT_TRUE(PlatformImpl::isUIVisible());
}

TEST_F(ConsoleTest, SubStatusLinesAreRecorded) {
  struct SubCase {
    const char* name;
    UISubStatus subStatus;
    const char* expected;
    UISubStatus recorded;
  };
  const SubCase cases[] = {
      {"searching for", UI_SUBSTATUS_SEARCHING_FOR, "\nSearching for bin/java\n",
       UI_SUBSTATUS_SEARCHING_FOR},
      {"scanning", UI_SUBSTATUS_SCANNING_DISKS,
       "\nScanning disk(s) for a Java(tm) Virtual Machine...\n", UI_SUBSTATUS_SCANNING_DISKS},
      {"verifying", UI_SUBSTATUS_VERIFYING, "\nVerifying bin/java\n", UI_SUBSTATUS_VERIFYING},
      {"none", UI_SUBSTATUS_NONE, "", UI_SUBSTATUS_NONE},
      {"out of range", static_cast<UISubStatus>(9), "", UI_SUBSTATUS_NONE},
  };
  for (const SubCase& c : cases) {
    // Starting from a value other than none shows that the last two cases really reset the record.
    PlatformImpl::m_subStatus = UI_SUBSTATUS_VERIFYING;
    CapturedStdout out;
    PlatformImpl::setUISubStatus(c.subStatus, "bin/java");
    EXPECT_EQ(out.text(), c.expected) << c.name;
    EXPECT_EQ(PlatformImpl::m_subStatus, c.recorded) << c.name;
  }
  EXPECT_STREQ(PlatformImpl::m_subStatusData.c_str(), "bin/java");
}

TEST_F(ConsoleTest, SubStatusWrapperShowsTheSavedSubStatusAgain) {
  CapturedStdout out;
  PlatformImpl::setUISubStatus(UI_SUBSTATUS_SEARCHING_FOR, "JDK 17");
  {
    // The constructor copies the sub-status and its text. The destructor at the end of this block
    // passes them to setUISubStatus, which prints the line a second time as well as restoring the
    // record.
    SubStatusWrapper saved;
    PlatformImpl::setUISubStatus(UI_SUBSTATUS_VERIFYING, "/opt/jdk");
  }
  EXPECT_EQ(out.text(), "\nSearching for JDK 17\n\nVerifying /opt/jdk\n\nSearching for JDK 17\n");
  EXPECT_EQ(PlatformImpl::m_subStatus, UI_SUBSTATUS_SEARCHING_FOR);
}

TEST_F(ConsoleTest, SubStatusWrapperRestoringNonePrintsNothing) {
  CapturedStdout out;
  {
    // Nothing was recorded yet, so the destructor restores none, which resets the record without
    // printing even an empty line.
    SubStatusWrapper saved;
    PlatformImpl::setUISubStatus(UI_SUBSTATUS_VERIFYING, "/opt/jdk");
  }
  EXPECT_EQ(out.text(), "\nVerifying /opt/jdk\n");
  EXPECT_EQ(PlatformImpl::m_subStatus, UI_SUBSTATUS_NONE);
}

TEST_F(ConsoleTest, ProgressDotsFormRowsOfSeventy) {
  CapturedStdout out;
  // The dots are printed before the counter is raised, so the line end follows the dot that fills
  // the row: 63 / 70 is 0 and prints none, 70 / 70 is 1 and exceeds block 0.
  for (int i = 0; i < 10; ++i) PlatformImpl::advanceUIProgress(7);
  EXPECT_EQ(out.text(), std::string(70, '.') + "\n");
  EXPECT_EQ(ui_progressBlock, 1);
}

TEST_F(ConsoleTest, ProgressBlockNeverGoesBack) {
  CapturedStdout out;
  // 100 / 70 is 1, above block 0, so one line end appears although no dot was printed.
  PlatformImpl::setUIProgress(100);  // the end of an action ends the first row
  EXPECT_EQ(out.text(), "\n");
  // Lowers the counter to 0 but leaves the block at 1. The next line end therefore needs a
  // quotient of 2, which 130 / 70 does not reach and 140 / 70 does.
  PlatformImpl::setUIProgress(0);
  PlatformImpl::advanceUIProgress(130);  // up to 130: still inside the highest block reached
  EXPECT_EQ(out.text(), "\n" + std::string(130, '.'));
  PlatformImpl::advanceUIProgress(10);  // 140 passes it
  EXPECT_EQ(out.text(), "\n" + std::string(140, '.') + "\n");
}

TEST_F(ConsoleTest, TitleIsStoredAndPrinted) {
  CapturedStdout out;
  PlatformImpl::setUITitle("Tarnwick Setup");
  EXPECT_STREQ(g_title.c_str(), "Tarnwick Setup");
  EXPECT_EQ(out.text(), "Tarnwick Setup\n");
}

TEST_F(ConsoleTest, TitleEscapesBecomeCharactersOfTheLocale) {
  CapturedStdout out;
  // Stops the test when the system lacks this locale, as the bytes expected below depend on it.
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  PlatformImpl::setUITitle("Caf\\u00e9");
  // U+00E9 takes two bytes in UTF-8: 0xE9 >> 6 is 3, which gives 0xC3, and the low six bits 0x29
  // give 0xA9.
  EXPECT_STREQ(g_title.c_str(), "Caf\xc3\xa9");
  // The C locale has no form for it: a character of a byte's value keeps that byte, others
  // become a question mark.
  std::setlocale(LC_CTYPE, "C");
  PlatformImpl::setUITitle("Caf\\u00e9 \\u4e2d Setup");
  EXPECT_STREQ(g_title.c_str(), "Caf\xe9 ? Setup");
  // Each title was printed in the encoding in force when it was set, so the two lines differ in
  // their bytes for the same letter.
  EXPECT_EQ(out.text(), "Caf\xc3\xa9\nCaf\xe9 ? Setup\n");
}

TEST_F(ConsoleTest, SilentTitleIsStoredButNotPrinted) {
  CapturedStdout out;
  // setUITitle stores the title first and checks silent mode only before printing.
  PlatformImpl::setSilent(true);
  PlatformImpl::setUITitle("Setup");
  EXPECT_STREQ(g_title.c_str(), "Setup");
  EXPECT_EQ(out.text(), "");
}

// Replaces standard input by a file with the given text while it lives.
class StdinFrom {
 public:
  StdinFrom(ScratchDirectory& tree, const std::string& text) {
    std::string path = tree.write("stdin", text);
    // The copy has to be taken before freopen, which closes the stream's descriptor; without it
    // the destructor could not bring the original input back.
    m_saved = dup(STDIN_FILENO);
    EXPECT_NE(std::freopen(path.c_str(), "r", stdin), nullptr);
  }
  ~StdinFrom() {
    // Puts the original input back on its descriptor number; the copy is then no longer needed and
    // is closed.
    dup2(m_saved, STDIN_FILENO);
    close(m_saved);
    // A test that read to the end of its file leaves the end-of-file mark on the stream, where it
    // would affect later reads.
    std::clearerr(stdin);
  }

 private:
  int m_saved;
};

TEST_F(ConsoleTest, PromptReadsOneLineWithItsBlanks) {
  ScratchDirectory tree{"platform-test-", true};
  // Trimming removes the blanks, the tab and the carriage return at the ends but keeps the space
  // inside the path.
  StdinFrom input(tree, "  /opt/my java \t\r\nrest\n");
  CapturedStdout out;
  EXPECT_STREQ(PlatformImpl::promptJVMDestinationDirectory().c_str(), "/opt/my java");
  EXPECT_EQ(out.text(), "Supply the destination directory for the Java Virtual Machine:\n");
  EXPECT_STREQ(getLine().c_str(), "rest");  // the next line is left for the next reader
}

TEST_F(ConsoleTest, PromptOffersTheDefaultForAnEmptyLineOnly) {
  struct DefaultCase {
    const char* name;
    const char* input;
    const char* answer;
  };
  // The first two cases differ from the last in that a line was read: it is empty after trimming
  // and takes the default, while an input that ends at once does not.
  const DefaultCase cases[] = {
      {"an empty line takes it", "\n", "/opt/tarnwick/runtime"},
      {"a line of blanks takes it", "   \n", "/opt/tarnwick/runtime"},
      {"an answer wins", "/srv/java\n", "/srv/java"},
      {"the end of the input is no answer", "", ""},
  };
  for (const DefaultCase& c : cases) {
    ScratchDirectory tree{"platform-test-", true};
    StdinFrom input(tree, c.input);
    CapturedStdout out;
    EXPECT_STREQ(PlatformImpl::promptJVMDestinationDirectory("/opt/tarnwick/runtime").c_str(),
                 c.answer)
        << c.name;
    // The question and the offered default are written before the read, so the output is the same
    // for all cases.
    EXPECT_EQ(out.text(),
              "Supply the destination directory for the Java Virtual Machine:\n"
              "Press Enter to use /opt/tarnwick/runtime.\n")
        << c.name;
  }
}

TEST_F(ConsoleTest, PromptAnswerIsCutAt1023Bytes) {
  ScratchDirectory tree{"platform-test-", true};
  // The limit of 1023 falls within the run of 1500 letters. Reading goes on to the line end
  // without keeping more, so the blank and the word behind the letters vanish too.
  StdinFrom input(tree, std::string(1500, 'd') + " more\nnext");
  CapturedStdout out;
  EXPECT_EQ(std::string(PlatformImpl::promptJVMDestinationDirectory().c_str()),
            std::string(1023, 'd'));
  EXPECT_STREQ(getLine().c_str(), "next");  // the rest of the long line was dropped
  EXPECT_STREQ(getLine().c_str(), "");      // end of input
}

TEST_F(ConsoleTest, PromptReadsInputEvenWhileTheOutputSwitchIsOff) {
  ScratchDirectory tree{"platform-test-", true};
  // There is no line end here: a last line that stops with the input still counts as an answer,
  // since at least one character was read.
  StdinFrom input(tree, "/opt/java");
  CapturedStdout out;
  // The prompt is skipped in silent mode only; with the switch off its question is dropped but the
  // answer is still read.
  PlatformImpl::hideUI(0);
  EXPECT_STREQ(PlatformImpl::promptJVMDestinationDirectory().c_str(), "/opt/java");
  EXPECT_EQ(out.text(), "");
}

TEST_F(ConsoleTest, SilentPromptReadsNothing) {
  ScratchDirectory tree{"platform-test-", true};
  StdinFrom input(tree, "/opt/java");
  PlatformImpl::setSilent(true);
  EXPECT_STREQ(PlatformImpl::promptJVMDestinationDirectory().c_str(), "");
  // Getting the whole text here proves that the silent prompt took no character from the input.
  EXPECT_STREQ(getLine().c_str(), "/opt/java");
}

TEST_F(ConsoleTest, SilentModeKeepsMessagesForTheEndAndWritesAFailureToStandardError) {
  // Both streams have to be seen together, which a capture of standard output alone cannot do.
  std::string printed = runInChildProcess([] {
    PlatformImpl::setSilent(true);
    PlatformImpl::showUIMessage("Needs Java 17");
    PlatformImpl::showUIMessage("second");
    std::fputs("[", stdout);
    // Standard output is buffered, so without this flush the bracket could land behind the
    // messages that go to standard error.
    std::fflush(stdout);
    PlatformImpl::reportSilencedMessages();
    std::fputs("]", stdout);
    // Flushed again for the same reason, before the failure is written to standard error.
    std::fflush(stdout);
    PlatformImpl::showUIFailure("broken");
  });
  // The child's standard error and standard output go to one file, in the order written.
  EXPECT_EQ(printed, "[Needs Java 17\nsecond\n]broken\n");
  CapturedStdout out;
  // Repeats the silent calls in this process, now to show that neither a message nor a failure
  // reaches standard output.
  PlatformImpl::setSilent(true);
  PlatformImpl::showUIMessage("kept");
  PlatformImpl::showUIFailure("failure");
  EXPECT_EQ(out.text(), "") << "standard output stays silent";
  // Also ends silent mode, so the message and the failure below both go to standard output.
  resetConsole();
  PlatformImpl::showUIMessage("shown");
  PlatformImpl::showUIFailure("failure");
  PlatformImpl::reportSilencedMessages();  // not silent: nothing was kept
  EXPECT_EQ(out.text(), "shown\nfailure\n");
}

TEST_F(ConsoleTest, MessageTextsByIdentifier) {
  struct TextCase {
    MessageIdentifier id;
    const char* text;
  };
  // The texts are compared exactly, including the blanks that some of them end with.
  const TextCase cases[] = {
      {MSG_CANNOT_LOAD_INPUT_FILE, "Could not load the input file."},
      {MSG_INSTRUCTIONS_LOAD_ERROR, "Error loading instructions file."},
      {MSG_LAUNCH_SCRIPT_LOAD_ERROR, "Error loading launch script."},
      {MSG_JVM_FILE_LOAD_ERROR, "Error loading JVM file."},
      {MSG_INVALID_JVM_FILE_ID, "Invalid JVM file id."},
      {MSG_INVALID_ACTION, "Invalid action in input file: "},
      {MSG_LOG_FILE_NAME_MISSING,
       "A log file name must be specified after the -log option on the command line."},
      {MSG_EXTRACT_FAILED, "Unable to extract embedded files from the launcher. "},
      {MSG_FILE_INDEX_LOAD_FAILED, "Unable to load the launcher file index. "},
      {MSG_NO_JVM_INSTALLER, "No JVM installer was included in the launcher."},
      {MSG_JVM_NOT_VALID, "The JVM is not valid."},
      {MSG_INPUT_FILE_NAME_MISSING,
       "An input file name must follow the '-in' command line option."},
      {MSG_NO_MATCHING_JVM, "No matching JVM was found."},
      {MSG_SEARCH_ALL_FAILED, "Unable to search for all JVMs."},
      {MSG_CANNOT_OPEN_INPUT_FILE,
       "Unable to open input file specified on the command line after the -in option."},
      {MSG_ERROR_WRITING_FILE, "Error writing file = "},
      {MSG_LOW_DISK_SPACE_HINT,
       " There may not be enough temporary disk space. Try using -tw:tempdir to use a "
       "temporary directory on a partition with more disk space."},
      {MSG_CANCELED, "Canceled by the user."},
  };
  PlatformImpl::setSilent(true);  // texts come also in silent mode
  for (const TextCase& c : cases) {
    EXPECT_STREQ(PlatformImpl::getMessageText(c.id).c_str(), c.text) << c.id;
  }
  // Numbers outside the known identifiers, above and below, yield an empty text.
  EXPECT_TRUE(PlatformImpl::getMessageText(static_cast<MessageIdentifier>(18)).empty());
  EXPECT_TRUE(PlatformImpl::getMessageText(static_cast<MessageIdentifier>(-1)).empty());
}

}  // namespace
