// The bundled-runtime example end to end, on a machine view where no JVM is found: its JVM
// description is given the test's own destination as its one path hint (and its script
// offers that directory), and it asks for a property that only the bundled runtime has. The
// first run unpacks the runtime into the destination; the second finds it there and unpacks
// nothing. Unattended runs name the destination with -tw:jvmdest, or end with the script's
// message and status 1; an interrupted unpack leaves nothing half-made.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_directory.h"
#include "support/temporary_entries.h"
#include "support/test_process.h"
#include "support/test_text.h"

namespace fs = std::filesystem;

using test_support::contains;
using test_support::environmentWith;
using test_support::occurrences;
using test_support::ProcessResult;
using test_support::readFile;
using test_support::runProcess;
using test_support::temporaryEntries;
using test_support::valueAfter;
using test_support::writeFile;

namespace {

const char kPrompt[] = "Supply the destination directory for the Java Virtual Machine:";
const char kDone[] = "Tarnwick sample installer: done";
// Expected on standard output in a normal run and on standard error in a silent one.
const char kNotInstalled[] =
    "The Java runtime was not installed. Run the installer again and name an empty or new "
    "directory, or give one with -tw:jvmdest DIR.";
// The directory as it stands in both example files; SetUp puts the test's own destination in its
// place.
const char kOffered[] = "/opt/tarnwick/runtime";

// Identifies one written state of a file. Replacing the file gives a new inode, and rewriting it
// in place moves the change time, which an unpacker cannot set back to an archived date as it can
// the modification time.
struct FileStamp {
  ino_t inode = 0;
  long long changed = 0;
};

// A file that cannot be examined gives zeros, so two missing files would compare equal; the first
// test rules that out by checking the inode. Seconds and nanoseconds are joined into one number: 5
// s and 20 ns give 5000000020.
FileStamp stampOf(const fs::path& path) {
  struct stat status;
  FileStamp stamp;
  if (stat(path.c_str(), &status) == 0) {
    stamp.inode = status.st_ino;
    stamp.changed = static_cast<long long>(status.st_ctim.tv_sec) * 1000000000LL +
                    status.st_ctim.tv_nsec;
  }
  return stamp;
}

// Packs an installer of its own for each test, from the example's files with the destination
// swapped in, and runs it as a separate process. The destination is only named here, not created,
// as several tests check whether a run makes it.
class BundledRuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root = m_scratch.path();
    m_destination = m_root / "runtime";
    fs::create_directory(m_root / "tmp");

    // The example's description and script, the hint and the offered directory pointing at
    // this test's destination.
    for (const char* name : {"jvm-runtime.tag", "instructions.tag"}) {
      std::string text = readFile(fs::path(EXAMPLES_DIR) / "bundled-runtime" / name);
      // Also guards the replacement below: with no match, find would return npos and replace would
      // throw. Only the first occurrence in each file is replaced.
      ASSERT_TRUE(contains(text, kOffered)) << name;
      text.replace(text.find(kOffered), std::strlen(kOffered), m_destination.string());
      writeFile(m_root / name, text);
    }

    m_installer = (m_root / "bundled-installer").string();
    ProcessResult packed = runProcess(
        LAUNCHER_PACK,
        {LAUNCHER_PACK, "create", "-o", m_installer, LAUNCHER_BINARY,
         "instructions:1:" + (m_root / "instructions.tag").string(),
         "jvm:10:" + (m_root / "jvm-runtime.tag").string(),
         "launch-script:20:" EXAMPLES_DIR "/bundled-runtime/launch.tag",
         "classpath-jar:30:" SAMPLE_JAR,
         "verify-jar:40:" VERIFY_JAR, "jvm-installer:50:" RUNTIME_INSTALLER},
        environmentWith({}));
    ASSERT_EQ(packed.status, 0) << packed.err;
  }


  // The launcher's own options come first and "hello" last, as the argument meant for the launched
  // program. Input is the text offered to a prompt; the empty string stands for no answer.
  ProcessResult runInstaller(const std::string& log, const std::string& input,
                             const std::vector<std::string>& options = {}) {
    std::vector<std::string> argv = {m_installer, "-tw:log", (m_root / log).string()};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back("hello");
    return runProcess(m_installer, argv, environment(), m_root.string(), input);
  }

  std::vector<std::string> environment(const std::string& path = "") {
    std::vector<std::pair<std::string, const char*>> changes = {
        {"LANG", "C"}, {"TMPDIR", (m_root / "tmp").c_str()}};
    // Without an argument PATH is not among the changes; only the interrupt test passes one, to
    // put its own tar first.
    if (!path.empty()) changes.push_back({"PATH", path.c_str()});
    return environmentWith(changes);
  }

  // The entries of the directory that the unpacking may have left beside a destination.
  std::vector<std::string> partialDirectories(const fs::path& parent) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(parent)) {
      const std::string name = entry.path().filename();
      if (name.find(".partial.") != std::string::npos) found.push_back(name);
    }
    return found;
  }

  test_support::ScratchDirectory m_scratch{"bundled-runtime-test-"};
  fs::path m_root;
  fs::path m_destination;
  std::string m_installer;
};

TEST_F(BundledRuntimeTest, FirstRunUnpacksTheRuntimeTheSecondUsesIt) {
  // Enter takes the directory that the script offers; it is made, as it does not exist yet.
  ProcessResult first = runInstaller("first.log", "\n");
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  EXPECT_TRUE(contains(first.out, std::string(kPrompt) + "\nPress Enter to use " +
                                      m_destination.string() + ".\n"))
      << first.out;
  EXPECT_TRUE(contains(first.out, kDone)) << first.out;
  // No JVM of this machine was taken: the one found is the bundled runtime, just unpacked.
  EXPECT_TRUE(contains(readFile(m_root / "first.log"), "No matching JVM was found."));
  EXPECT_EQ(valueAfter(first.out, "  java.home:"), m_destination.string()) << first.out;
  EXPECT_EQ(valueAfter(first.out, "  sample.jvm.file:"), (m_destination / "jvm").string());
  EXPECT_TRUE(fs::is_regular_file(m_destination / "bin/java"));
  EXPECT_FALSE(fs::exists(m_destination / "install-runtime")) << "the installer is removed";
  // The two blanks after the colon are the form in which TagFile writes a one-value tag.
  const std::string description = readFile(m_destination / "jvm");
  EXPECT_TRUE(contains(description, "JVM_HOME:  " + m_destination.string())) << description;
  EXPECT_TRUE(temporaryEntries(m_root / "tmp").empty());
  EXPECT_TRUE(partialDirectories(m_root).empty());
  const std::string firstLog = readFile(m_root / "first.log");
  EXPECT_TRUE(contains(firstLog, "INSTALL_JVM: the JVM installer install-runtime in " +
                                     m_destination.string() + " ended with status 0\n"))
      << firstLog;
  const FileStamp modules = stampOf(m_destination / "lib/modules");
  // Makes sure the file was really there; otherwise the comparison after the second run could pass
  // on two empty stamps.
  ASSERT_NE(modules.inode, 0u);

  // No answer is supplied this time. A run that still had to ask would end with status 1, as the
  // next test shows, so success here means that the runtime was found.
  ProcessResult second = runInstaller("second.log", "");
  ASSERT_EQ(second.status, 0) << second.out << second.err;
  EXPECT_FALSE(contains(second.out, kPrompt)) << second.out;
  EXPECT_EQ(occurrences(second.out, kDone), 1) << second.out;
  EXPECT_EQ(valueAfter(second.out, "  java.home:"), m_destination.string()) << second.out;
  const std::string log = readFile(m_root / "second.log");
  EXPECT_TRUE(contains(log, "Matching JVM home is " + m_destination.string())) << log;
  // Not unpacked again: the runtime's files are the ones the first run wrote.
  const FileStamp again = stampOf(m_destination / "lib/modules");
  EXPECT_EQ(again.inode, modules.inode);
  EXPECT_EQ(again.changed, modules.changed);
  EXPECT_FALSE(fs::exists(m_destination / "install-runtime"));
  EXPECT_TRUE(temporaryEntries(m_root / "tmp").empty());
}

// End of input at the prompt is not taken as Enter: the offered directory is neither used nor
// created, and the program is not started.
TEST_F(BundledRuntimeTest, NoAnswerInstallsNothingAndSaysSo) {
  ProcessResult run = runInstaller("run.log", "");
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_TRUE(contains(run.out, kPrompt)) << run.out;
  EXPECT_TRUE(contains(run.out, std::string(kNotInstalled) + "\n")) << run.out;
  EXPECT_FALSE(contains(run.out, kDone)) << run.out;
  EXPECT_FALSE(fs::exists(m_destination));
  EXPECT_TRUE(temporaryEntries(m_root / "tmp").empty());
}

TEST_F(BundledRuntimeTest, SilentWithJvmdestInstallsIntoAMissingDirectoryAndRuns) {
  // Neither level exists yet, so the parent has to be made too, and the blank in its name shows
  // whether the path stays in one piece on its way to the installer.
  const fs::path chosen = m_root / "dir with blank" / "runtime";
  ProcessResult run =
      runInstaller("run.log", "", {"-tw:silent", "-tw:jvmdest", chosen.string()});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_FALSE(contains(run.out, kPrompt)) << run.out;
  EXPECT_FALSE(contains(run.out, "Initializing")) << "silent: no status lines\n" << run.out;
  EXPECT_TRUE(contains(run.out, kDone)) << run.out;
  EXPECT_EQ(valueAfter(run.out, "  java.home:"), chosen.string()) << run.out;
  // The launcher's options are not handed on: the program sees "hello" as its first argument.
  EXPECT_EQ(valueAfter(run.out, "  argument 1:"), "[hello]") << run.out;
  EXPECT_TRUE(fs::is_regular_file(chosen / "bin/java"));
  EXPECT_FALSE(fs::exists(chosen / "install-runtime"));
  EXPECT_TRUE(partialDirectories(chosen.parent_path()).empty());
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(temporaryEntries(m_root / "tmp").empty());

  // Named with -tw:javahome as well, a later run finds it there and unpacks nothing.
  const FileStamp modules = stampOf(chosen / "lib/modules");
  run = runInstaller("again.log", "",
                     {"-tw:silent", "-tw:javahome", chosen.string(), "-tw:jvmdest", chosen.string()});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(valueAfter(run.out, "  java.home:"), chosen.string()) << run.out;
  EXPECT_TRUE(contains(readFile(m_root / "again.log"), "Matching JVM home is " + chosen.string()));
  EXPECT_EQ(stampOf(chosen / "lib/modules").changed, modules.changed);
}

TEST_F(BundledRuntimeTest, SilentWithoutADestinationFailsAndSaysWhyOnStandardError) {
  // The input line would serve as an answer if the prompt were shown; the empty standard output
  // and the status show that silent mode does not ask.
  ProcessResult run = runInstaller("run.log", "/never/read\n", {"-tw:silent"});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, std::string(kNotInstalled) + "\n");
  EXPECT_FALSE(fs::exists(m_destination));
}

TEST_F(BundledRuntimeTest, ADestinationThatHoldsFilesIsLeftAsItIs) {
  writeFile(m_destination / "notes.txt", "the user's own\n");
  ProcessResult run = runInstaller("run.log", "", {"-tw:jvmdest", m_destination.string()});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_TRUE(contains(run.out, kNotInstalled)) << run.out;
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(m_destination))
    left.push_back(entry.path().filename());
  // The exact listing shows that the refusal neither removed the user's file nor added anything
  // beside it. The log line below shows that the installer was started and ended with status 1
  // itself.
  EXPECT_EQ(left, std::vector<std::string>{"notes.txt"});
  EXPECT_EQ(readFile(m_destination / "notes.txt"), "the user's own\n");
  EXPECT_TRUE(partialDirectories(m_root).empty());
  EXPECT_TRUE(contains(readFile(m_root / "run.log"), "ended with status 1")) << "the installer refused";
}

// Ctrl-C while the runtime is being unpacked: a tar that has unpacked part of it says so and
// waits; the launcher, interrupted then, stops the installer, and neither the destination nor
// a half-unpacked directory beside it is left.
TEST_F(BundledRuntimeTest, AnInterruptedUnpackLeavesNothingHalfMade) {
  const fs::path bin = m_root / "slow-bin";
  const fs::path ready = m_root / "unpacking";
  ASSERT_EQ(mkfifo(ready.c_str(), 0600), 0);
  // Creates part of a runtime in its working directory, reports, and then turns into sleep through
  // exec, so no shell is left waiting beside it. It would hold on for ten minutes unless stopped.
  writeFile(bin / "tar",
            "#!/bin/sh\nmkdir -p bin && : > bin/half-written\necho unpacking > '" +
                ready.string() + "'\nexec sleep 600\n",
            true);
  // Opened before the fork so that a reader exists when the script writes; without one its echo
  // would block. O_NONBLOCK lets this open return although no writer is there yet.
  const int readyFd = open(ready.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(readyFd, 0);

  const fs::path chosen = m_root / "new" / "runtime";
  std::vector<std::string> args = {m_installer, "-tw:silent", "-tw:jvmdest", chosen.string()};
  std::vector<std::string> env =
      environment(bin.string() + ":" + std::string(std::getenv("PATH") ? std::getenv("PATH") : ""));
  // These arrays point into args and env, which must not change from here on. They are built
  // before the fork, leaving the child only setpgid, execve and _exit to call.
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(&e[0]);
  envp.push_back(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setpgid(0, 0);
    execve(argv[0], argv.data(), envp.data());
    // Reached only if execve fails. _exit skips the exit handlers and the output buffers copied
    // from the test process.
    _exit(127);
  }
  // Made in both parent and child, so the new process group exists whichever of them runs first.
  setpgid(pid, pid);

  std::string line;
  // One read may bring only part of the line, so the pieces are joined until the line feed
  // arrives. Each wait is limited to 60 seconds.
  while (line.find('\n') == std::string::npos) {
    pollfd polled = {readyFd, POLLIN, 0};
    ASSERT_GT(poll(&polled, 1, 60000), 0) << "the unpacking never began";
    char buffer[64];
    const ssize_t n = read(readyFd, buffer, sizeof buffer);
    if (n > 0) line.append(buffer, static_cast<size_t>(n));
  }
  close(readyFd);
  // Goes to the launcher alone and not to its process group, so stopping the installer and the
  // waiting tar is left to the launcher.
  EXPECT_EQ(kill(pid, SIGINT), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // The launcher must die of SIGINT itself and not exit with a status, so that whoever started it
  // can see the interruption.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;

  EXPECT_FALSE(fs::exists(chosen)) << "the directories made for the runtime are taken back";
  // The parent directory was made for this run as well, so it has to go too. The message tests for
  // it again because listing a missing directory would throw.
  EXPECT_FALSE(fs::exists(m_root / "new"))
      << "half-unpacked directories left: "
      << (fs::exists(m_root / "new") ? partialDirectories(m_root / "new").size() : 0);
  EXPECT_TRUE(temporaryEntries(m_root / "tmp").empty());
}

}  // namespace
