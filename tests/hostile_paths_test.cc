// Temporary directories and paths that hold every character the shell or the launcher's
// macros would act on, end to end with this machine's JDK: the sample installer, the SEARCH,
// VERIFY_JVM and INSTALL_JVM input files and the bundled-JVM installer all work with them,
// nothing in a name runs, and nothing "twj" is left. Also the temporary directory the user
// names with -tw:tempdir winning over TMPDIR, directories that a class path cannot take, and
// a temporary directory on a small file system that fills up.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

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
using test_support::lines;
using test_support::ProcessResult;
using test_support::readFile;
using test_support::runProcess;
using test_support::temporaryEntries;
using test_support::valueAfter;
using test_support::writeFile;

namespace {

const fs::path kExamples = EXAMPLES_DIR;
const char kJavaSideStarted[] = "Tarnwick sample installer: the Java side is running";
// Blanks, both quotes, a variable, a command that would create "X", a backslash, the
// launch script's three macro delimiters, shell operators and patterns, and a leading "-".
const char kHostileName[] = "a b/it's \"q\"/$HOME/`touch X`/\\z %CP% @DESC@ #PATH#;&|*?~ -n";

std::string javaField(const std::string& output, const std::string& name) {
  return valueAfter(output, "  " + name + ":");
}

// A single value of a tag as the launcher writes it: quoted, with doubled quotes inside,
// when it holds a quote.
std::string tagValue(const std::string& text, const std::string& tag) {
  std::string value = valueAfter(text, tag + ":");
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return value;
  value = value.substr(1, value.size() - 2);
  for (size_t p = value.find("\"\""); p != std::string::npos; p = value.find("\"\"", p + 1))
    value.erase(p, 1);
  return value;
}

bool startsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Every file named X below the directory.
std::vector<std::string> filesNamedX(const fs::path& directory) {
  std::vector<std::string> found;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(directory, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->path().filename() == "X") found.push_back(it->path().string());
  }
  return found;
}

// Watches a directory for entries made in it while it is alive.
class CreationWatch {
 public:
  explicit CreationWatch(const fs::path& directory) : fd_(inotify_init1(IN_NONBLOCK)) {
    if (fd_ >= 0) inotify_add_watch(fd_, directory.c_str(), IN_CREATE | IN_MOVED_TO);
  }
  ~CreationWatch() {
    if (fd_ >= 0) close(fd_);
  }
  CreationWatch(const CreationWatch&) = delete;
  CreationWatch& operator=(const CreationWatch&) = delete;

  bool watching() const { return fd_ >= 0; }
  // The names made since the watch began (the events are all queued by now).
  std::vector<std::string> made() {
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[8192];
    ssize_t n;
    while ((n = read(fd_, buffer, sizeof buffer)) > 0) {
      for (char* p = buffer; p < buffer + n;) {
        const inotify_event* event = reinterpret_cast<const inotify_event*>(p);
        if (event->len > 0) names.push_back(event->name);
        p += sizeof(inotify_event) + event->len;
      }
    }
    return names;
  }

 private:
  int fd_;
};

class HostilePathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = scratch_.path();
    hostile_ = root_ / kHostileName;
    fs::create_directories(hostile_);
    elsewhere_ = root_ / "elsewhere";
    fs::create_directory(elsewhere_);
    // The installer runs from a directory of its own: the shell's working directory is then
    // the test's, where a command that ran would leave its file.
    installer_ = root_ / "install" / "setup";
    fs::create_directories(installer_.parent_path());
    fs::copy_file(SAMPLE_INSTALLER, installer_);
    for (const char* side : {".sp", ".ja"})
      fs::copy_file(std::string(SAMPLE_INSTALLER) + side, installer_.string() + side);
  }


  ProcessResult run(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& tmpdir) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const char* path = std::getenv("PATH");
    const std::string searchPath =
        std::string(TEST_JAVA_HOME) + "/bin:" + (path ? path : "/usr/bin:/bin");
    return runProcess(program, argv,
                      environmentWith({{"LANG", "C"},
                                       {"PATH", searchPath.c_str()},
                                       {"TMPDIR", tmpdir.c_str()}}),
                      root_.string());
  }

  void packLaunchingInstaller(const fs::path& installer, const std::string& launchScript);

  void expectNothingRan() {
    EXPECT_EQ(filesNamedX(root_), std::vector<std::string>());
    EXPECT_FALSE(fs::exists(fs::path(SAMPLE_INSTALLER).parent_path() / "X"));
  }

  test_support::ScratchDirectory scratch_{"hostile-paths-test-"};
  fs::path root_;
  fs::path hostile_;
  fs::path elsewhere_;
  fs::path installer_;
};

TEST_F(HostilePathsTest, SampleInstallerRunsWithAHostileTemporaryDirectory) {
  struct Case {
    const char* name;
    bool option;  // named with -tw:tempdir, TMPDIR pointing elsewhere; else TMPDIR itself
  };
  const Case cases[] = {{"TMPDIR", false}, {"-tw:tempdir, TMPDIR elsewhere", true}};
  const std::vector<std::string> passed = {"x y", "$HOME", "`touch X`", "it's \"q\""};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path log = root_ / (std::string("run-") + (c.option ? "option" : "tmpdir") + ".log");
    std::vector<std::string> arguments = {"-tw:log", log.string()};
    if (c.option) {
      arguments.push_back("-tw:tempdir");
      arguments.push_back(hostile_.string());
    }
    arguments.insert(arguments.end(), passed.begin(), passed.end());
    CreationWatch watch(elsewhere_);
    ASSERT_TRUE(watch.watching());
    ProcessResult result =
        run(installer_.string(), arguments, c.option ? elsewhere_.string() : hostile_.string());
    const std::string& out = result.out;
    SCOPED_TRACE("standard output:\n" + out + "\nstandard error:\n" + result.err +
                 "\nlog:\n" + readFile(log));

    EXPECT_EQ(result.status, 0);
    ASSERT_TRUE(contains(out, kJavaSideStarted));
    EXPECT_TRUE(contains(readFile(log), "Found matching JVM at "));
    // The class path and the description file lie in the hostile directory, literally.
    const std::string classPath = javaField(out, "class path");
    EXPECT_TRUE(startsWith(classPath, hostile_.string() + "/twj")) << classPath;
    EXPECT_EQ(fs::path(classPath).filename(), "sample-installer.jar");
    EXPECT_TRUE(startsWith(javaField(out, "sample.jvm.file"), hostile_.string() + "/twj"));
    EXPECT_EQ(javaField(out, "sample.jvm.file exists"), "true");
    EXPECT_EQ(javaField(out, "argument count"), std::to_string(passed.size()));
    for (size_t i = 0; i < passed.size(); ++i)
      EXPECT_EQ(javaField(out, "argument " + std::to_string(i + 1)), "[" + passed[i] + "]");

    expectNothingRan();
    EXPECT_EQ(temporaryEntries(hostile_), std::vector<std::string>());
    // With the option, no temporary entry of the run was ever made in TMPDIR.
    EXPECT_EQ(watch.made(), std::vector<std::string>());
  }
}

TEST_F(HostilePathsTest, InputFileActionsWorkWithHostileNames) {
  const fs::path jdk = fs::canonical(TEST_JAVA_HOME);
  {
    SCOPED_TRACE("SEARCH with a hostile TMPDIR");
    ProcessResult result = run(installer_.string(),
                               {"-tw:silent", "-tw:in", (kExamples / "input-files/search.tag").string()},
                               hostile_.string());
    SCOPED_TRACE("standard output:\n" + result.out + "\nstandard error:\n" + result.err);
    EXPECT_EQ(result.status, 0);
    const std::vector<std::string> printed = lines(result.out);
    ASSERT_EQ(printed.size(), 3u);
    EXPECT_EQ(printed[0], "1");
    EXPECT_TRUE(startsWith(printed[2], hostile_.string() + "/twj")) << printed[2];
    // The description handed to the caller is kept, and names its own path.
    EXPECT_EQ(tagValue(readFile(printed[2]), "JVM_FILE"), printed[2]);
    fs::remove(printed[2]);
    EXPECT_EQ(temporaryEntries(hostile_), std::vector<std::string>());
  }
  {
    SCOPED_TRACE("VERIFY_JVM of a home and a description with hostile names");
    const fs::path home = hostile_ / "jdk";
    fs::create_directories(home);
    fs::create_directory_symlink(jdk / "bin", home / "bin");
    const fs::path description = hostile_ / "jvm-debian.tag";
    fs::copy_file(kExamples / "sample-installer/jvm-debian.tag", description);
    const fs::path input = root_ / "verify.tag";
    writeFile(input, "ACTION: VERIFY_JVM\nVERIFY_JVM_FILE: " + description.string() +
                         "\nVERIFY_JVM_HOME: " + home.string() + "\n");
    ProcessResult result =
        run(installer_.string(), {"-tw:silent", "-tw:in", input.string()}, hostile_.string());
    SCOPED_TRACE("standard output:\n" + result.out + "\nstandard error:\n" + result.err);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "1\n");
    EXPECT_EQ(temporaryEntries(hostile_), std::vector<std::string>());
  }
  {
    SCOPED_TRACE("INSTALL_JVM with a hostile installer path and destination");
    const fs::path installer = hostile_ / "install-jvm.sh";
    fs::copy_file(kExamples / "bundled-jvm/install-jvm.sh", installer);
    const fs::path destination = hostile_ / "dest";
    fs::create_directory(destination);
    const fs::path input = root_ / "install.tag";
    writeFile(input, "ACTION: INSTALL_JVM\nINSTALL_JVM_EXE: " + installer.string() +
                         "\nINSTALL_JVM_DEST: " + destination.string() + "\n");
    ProcessResult result =
        run(installer_.string(), {"-tw:silent", "-tw:in", input.string()}, hostile_.string());
    SCOPED_TRACE("standard output:\n" + result.out + "\nstandard error:\n" + result.err);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, (destination / "jvm").string() + "\n");
    EXPECT_EQ(tagValue(readFile(destination / "jvm"), "JVM_HOME"), destination.string());
    EXPECT_TRUE(fs::exists(destination / "bin" / "java"));
  }
  expectNothingRan();
}

// The bundled-JVM installer: INSTALL_JVM 1 lays out the runtime in a temporary directory of
// the hostile TMPDIR, and the program launches from that home.
TEST_F(HostilePathsTest, BundledRuntimeInstalledAndLaunchedInAHostileTemporaryDirectory) {
  if (fs::exists("/opt/tarnwick/java")) GTEST_SKIP() << "/opt/tarnwick/java exists here";
  const fs::path bundled = kExamples / "bundled-jvm";
  const fs::path installer = root_ / "install" / "bundled";
  ProcessResult pack = run(LAUNCHER_PACK,
                           {"create", "-o", installer.string(), LAUNCHER_BINARY,
                            "instructions:1:" + (bundled / "instructions.tag").string(),
                            "jvm:10:" + (bundled / "jvm-tarnwick.tag").string(),
                            "launch-script:20:" + (kExamples / "sample-installer/launch.tag").string(),
                            "classpath-jar:30:" SAMPLE_JAR, "verify-jar:40:" VERIFY_JAR,
                            "jvm-installer:50:" + (bundled / "install-jvm.sh").string()},
                           elsewhere_.string());
  ASSERT_EQ(pack.status, 0) << pack.out << pack.err;

  ProcessResult result = run(installer.string(), {"it's"}, hostile_.string());
  SCOPED_TRACE("standard output:\n" + result.out + "\nstandard error:\n" + result.err);
  EXPECT_EQ(result.status, 0);
  ASSERT_TRUE(contains(result.out, kJavaSideStarted));
  const std::string home = javaField(result.out, "JAVA_HOME");
  EXPECT_EQ(fs::path(home).parent_path(), hostile_);
  EXPECT_EQ(javaField(result.out, "sample.jvm.file"), home + "/jvm");
  EXPECT_EQ(javaField(result.out, "argument 1"), "[it's]");
  expectNothingRan();
  EXPECT_EQ(temporaryEntries(hostile_), std::vector<std::string>());
}

// An installer of its own: the instructions ILAUNCH the one description with the launch
// script; the directory gets a recorder "rec" that appends its arguments to "record".
void HostilePathsTest::packLaunchingInstaller(const fs::path& installer,
                                              const std::string& launchScript) {
  const fs::path parts = root_ / "parts";
  fs::create_directories(parts);
  writeFile(parts / "instructions.tag", "INSTRUCTIONS:\n  ILAUNCH 10 0\n/:\n");
  writeFile(parts / "jvm.tag", "DESC: Any\nJVM_HOME: /opt/none\nJVM_EXE: bin/java\n");
  writeFile(parts / "launch.tag", launchScript);
  fs::create_directories(installer.parent_path());
  writeFile(installer.parent_path() / "rec",
            "#!/bin/sh\nfor a\ndo printf '[%s]' \"$a\" >> record\ndone\n", true);
  ProcessResult pack = run(LAUNCHER_PACK,
                           {"create", "-o", installer.string(), LAUNCHER_BINARY,
                            "instructions:1:" + (parts / "instructions.tag").string(),
                            "jvm:10:" + (parts / "jvm.tag").string(),
                            "launch-script:20:" + (parts / "launch.tag").string()},
                           elsewhere_.string());
  ASSERT_EQ(pack.status, 0) << pack.out << pack.err;
}

TEST_F(HostilePathsTest, TheInstallersDirectoryReachesTheCommandAsAValue) {
  // Forms that a quoting of the path for its place got wrong: nested backquotes, a ${...}
  // word, a case inside $( ), single quotes, a quoted here-document's neighbour.
  const fs::path directory = root_ / "inst $(touch PWNED) `touch PWNED` x}y 'q'";
  const fs::path installer = directory / "setup";
  packLaunchingInstaller(
      installer,
      "COMMAND: x=`y=\\`./rec \"%LAUNCHER_DIR%()\"\\``; ./rec \"${u:-%LAUNCHER_DIR%()}\" "
      "\"$(case a in a) ./rec %LAUNCHER_DIR%();; esac)\" '%LAUNCHER_DIR%()'\n");
  ProcessResult result = run(installer.string(), {"a b", "$(touch PWNED)"}, elsewhere_.string());
  SCOPED_TRACE("standard output:\n" + result.out + "\nstandard error:\n" + result.err);
  EXPECT_EQ(result.status, 0);
  const std::string d = directory.string();
  // The recorders inside the substitutions run first; the last one records the empty output
  // of the case among its arguments, and the user's arguments behind them.
  EXPECT_EQ(readFile(directory / "record"),
            "[" + d + "][" + d + "][" + d + "][][" + d + "][a b][$(touch PWNED)]");
  EXPECT_FALSE(fs::exists(directory / "PWNED"));
  EXPECT_FALSE(fs::exists(root_ / "PWNED"));
}

TEST_F(HostilePathsTest, ALaunchScriptWithoutACommandRunsNothing) {
  const fs::path installer = root_ / "install" / "no-command";
  packLaunchingInstaller(installer, "DESC: No command\n");
  ProcessResult result = run(installer.string(), {"touch", "FILE"}, elsewhere_.string());
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(contains(result.out, "The launch script launch.tag has no COMMAND.")) << result.out;
  EXPECT_FALSE(fs::exists(root_ / "FILE"));
  EXPECT_FALSE(fs::exists(installer.parent_path() / "FILE"));
}

TEST_F(HostilePathsTest, DirectoriesThatAClassPathCannotTake) {
  for (const char* name : {"with:colon", "with\nline feed"}) {
    SCOPED_TRACE(name);
    const fs::path directory = root_ / name;
    fs::create_directory(directory);
    const fs::path log = root_ / "run.log";
    fs::remove(log);
    {
      // TMPDIR: passed over with a log line; the run goes on with the next directory.
      ProcessResult result =
          run(installer_.string(), {"-tw:log", log.string(), "arg"}, directory.string());
      SCOPED_TRACE("standard output:\n" + result.out + "\nstandard error:\n" + result.err);
      EXPECT_EQ(result.status, 0);
      EXPECT_TRUE(contains(result.out, kJavaSideStarted));
      EXPECT_TRUE(contains(readFile(log), "WARNING: Temporary directory " + directory.string() +
                                              " (TMPDIR) passed over: its path holds a line "
                                              "feed or \":\", which a Java class path cannot "
                                              "take"))
          << readFile(log);
      EXPECT_EQ(temporaryEntries(directory), std::vector<std::string>());
    }
    {
      // -tw:tempdir: refused, and nothing runs.
      ProcessResult result = run(installer_.string(), {"-tw:tempdir", directory.string(), "arg"},
                                 elsewhere_.string());
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.out, "The temporary directory given with -tw:tempdir cannot be used: " +
                                directory.string() +
                                ": its path holds a line feed or \":\", which a Java class "
                                "path cannot take.\n");
      EXPECT_EQ(temporaryEntries(directory), std::vector<std::string>());
    }
  }
}

// A small file system of its own (a tmpfs in a private mount namespace) as the temporary
// directory; only a privileged process can mount one.
class FullTemporaryDirectoryTest : public HostilePathsTest {
 protected:
  // Runs the program with TMPDIR on a fresh tmpfs with the given mount options, mounted on
  // hostile_; the output ends with "status=" and the exit status, then what the file system
  // still holds, one name a line.
  ProcessResult runOnTmpfs(const std::string& options, const std::string& program,
                           const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {
        "--mount", "--propagation", "private", "/bin/sh", "-c",
        "mount -t tmpfs -o \"$1\" tmpfs \"$2\" || exit 77; shift 2; \"$@\"; echo \"status=$?\"; "
        "ls -A \"$TMPDIR\"",
        "sh", options, hostile_.string(), program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return run("/usr/bin/unshare", command, hostile_.string());
  }
};

TEST_F(FullTemporaryDirectoryTest, MessagesNameTheErrorAndThePath) {
  if (!fs::exists("/usr/bin/unshare")) GTEST_SKIP() << "no unshare";
  // A 50 MB JVM installer into a 20 MB temporary directory.
  const fs::path big = root_ / "big-installer";
  {
    FILE* file = std::fopen(big.c_str(), "w");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(ftruncate(fileno(file), 50L * 1024 * 1024), 0);
    std::fclose(file);
  }
  const fs::path installer = root_ / "install" / "big";
  const fs::path script = root_ / "install.ins";
  writeFile(script, "INSTRUCTIONS:\n  INSTALL_JVM 0\n/:\n");
  ProcessResult pack = run(LAUNCHER_PACK,
                           {"create", "-o", installer.string(), LAUNCHER_BINARY,
                            "instructions:1:" + script.string(),
                            "jvm-installer:50:" + big.string()},
                           elsewhere_.string());
  ASSERT_EQ(pack.status, 0) << pack.out << pack.err;
  fs::remove(big);

  ProcessResult result = runOnTmpfs("size=20m", installer.string(), {});
  if (result.status == 77 || contains(result.err, "unshare failed")) {
    GTEST_SKIP() << "cannot mount a file system here: " << result.err;
  }
  SCOPED_TRACE("standard output:\n" + result.out + "\nstandard error:\n" + result.err);
  const std::string hint =
      " There may not be enough temporary disk space. Try using -tw:tempdir to use a "
      "temporary directory on a partition with more disk space.";
  const std::string start = "Error writing file = 28 (" + std::string(std::strerror(ENOSPC)) +
                            ": " + hostile_.string() + "/twj";
  bool reported = false;
  for (const std::string& line : lines(result.out)) {
    if (!startsWith(line, start)) continue;
    reported = true;
    EXPECT_TRUE(endsWith(line, "/big-installer)." + hint)) << line;
  }
  EXPECT_TRUE(reported);
  // The run failed, and nothing of it is left on the file system.
  const std::vector<std::string> printed = lines(result.out);
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed.back(), "status=1");
}

TEST_F(FullTemporaryDirectoryTest, NoInodeLeftForTheDescriptionFile) {
  if (!fs::exists("/usr/bin/unshare")) GTEST_SKIP() << "no unshare";
  // Room for the directory itself, the verification jar's directory and the jar: the
  // description written for the JVM found is the first entry that cannot be made.
  ProcessResult result = runOnTmpfs("size=20m,nr_inodes=3", installer_.string(), {});
  if (result.status == 77 || contains(result.err, "unshare failed")) {
    GTEST_SKIP() << "cannot mount a file system here: " << result.err;
  }
  SCOPED_TRACE("standard output:\n" + result.out + "\nstandard error:\n" + result.err);
  EXPECT_TRUE(contains(result.out, "Error creating tmp file " + hostile_.string() +
                                       "/twjXXXXXX: " + std::strerror(ENOSPC)));
  const std::vector<std::string> printed = lines(result.out);
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed.back(), "status=1");
}

}  // namespace
