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
  explicit CreationWatch(const fs::path& directory) : m_fd(inotify_init1(IN_NONBLOCK)) {
    if (m_fd >= 0) inotify_add_watch(m_fd, directory.c_str(), IN_CREATE | IN_MOVED_TO);
  }
  ~CreationWatch() {
    if (m_fd >= 0) close(m_fd);
  }
  CreationWatch(const CreationWatch&) = delete;
  CreationWatch& operator=(const CreationWatch&) = delete;

  bool watching() const { return m_fd >= 0; }
  // The names made since the watch began (the events are all queued by now).
  std::vector<std::string> made() {
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[8192];
    ssize_t n;
    while ((n = read(m_fd, buffer, sizeof buffer)) > 0) {
      for (char* p = buffer; p < buffer + n;) {
        const inotify_event* event = reinterpret_cast<const inotify_event*>(p);
        if (event->len > 0) names.push_back(event->name);
        p += sizeof(inotify_event) + event->len;
      }
    }
    return names;
  }

 private:
  int m_fd;
};

class HostilePathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root = m_scratch.path();
    m_hostile = m_root / kHostileName;
    fs::create_directories(m_hostile);
    m_elsewhere = m_root / "elsewhere";
    fs::create_directory(m_elsewhere);
    // The installer runs from a directory of its own: the shell's working directory is then
    // the test's, where a command that ran would leave its file.
    m_installer = m_root / "install" / "setup";
    fs::create_directories(m_installer.parent_path());
    fs::copy_file(SAMPLE_INSTALLER, m_installer);
    for (const char* side : {".sp", ".ja"})
      fs::copy_file(std::string(SAMPLE_INSTALLER) + side, m_installer.string() + side);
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
                      m_root.string());
  }

  void packLaunchingInstaller(const fs::path& installer, const std::string& launchScript);

  void expectNothingRan() {
    EXPECT_EQ(filesNamedX(m_root), std::vector<std::string>());
    EXPECT_FALSE(fs::exists(fs::path(SAMPLE_INSTALLER).parent_path() / "X"));
  }

  test_support::ScratchDirectory m_scratch{"hostile-paths-test-"};
  fs::path m_root;
  fs::path m_hostile;
  fs::path m_elsewhere;
  fs::path m_installer;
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
    const fs::path log = m_root / (std::string("run-") + (c.option ? "option" : "tmpdir") + ".log");
    std::vector<std::string> arguments = {"-tw:log", log.string()};
    if (c.option) {
      arguments.push_back("-tw:tempdir");
      arguments.push_back(m_hostile.string());
    }
    arguments.insert(arguments.end(), passed.begin(), passed.end());
    CreationWatch watch(m_elsewhere);
    ASSERT_TRUE(watch.watching());
    ProcessResult result =
        run(m_installer.string(), arguments, c.option ? m_elsewhere.string() : m_hostile.string());
    const std::string& out = result.out;
    SCOPED_TRACE("standard output:\n" + out + "\nstandard error:\n" + result.err +
                 "\nlog:\n" + readFile(log));

    EXPECT_EQ(result.status, 0);
    ASSERT_TRUE(contains(out, kJavaSideStarted));
    EXPECT_TRUE(contains(readFile(log), "Found matching JVM at "));
    // The class path and the description file lie in the hostile directory, literally.
    const std::string classPath = javaField(out, "class path");
    EXPECT_TRUE(startsWith(classPath, m_hostile.string() + "/twj")) << classPath;
    EXPECT_EQ(fs::path(classPath).filename(), "sample-installer.jar");
    EXPECT_TRUE(startsWith(javaField(out, "sample.jvm.file"), m_hostile.string() + "/twj"));
    EXPECT_EQ(javaField(out, "sample.jvm.file exists"), "true");
    EXPECT_EQ(javaField(out, "argument count"), std::to_string(passed.size()));
    for (size_t i = 0; i < passed.size(); ++i)
      EXPECT_EQ(javaField(out, "argument " + std::to_string(i + 1)), "[" + passed[i] + "]");

    expectNothingRan();
    EXPECT_EQ(temporaryEntries(m_hostile), std::vector<std::string>());
    // With the option, no temporary entry of the run was ever made in TMPDIR.
    EXPECT_EQ(watch.made(), std::vector<std::string>());
  }
}

TEST_F(HostilePathsTest, InputFileActionsWorkWithHostileNames) {
  const fs::path jdk = fs::canonical(TEST_JAVA_HOME);
  {
    SCOPED_TRACE("SEARCH with a hostile TMPDIR");
    ProcessResult result = run(m_installer.string(),
                               {"-tw:silent", "-tw:in", (kExamples / "input-files/search.tag").string()},
                               m_hostile.string());
    SCOPED_TRACE("standard output:\n" + result.out + "\nstandard error:\n" + result.err);
    EXPECT_EQ(result.status, 0);
    const std::vector<std::string> printed = lines(result.out);
    ASSERT_EQ(printed.size(), 3u);
    EXPECT_EQ(printed[0], "1");
    EXPECT_TRUE(startsWith(printed[2], m_hostile.string() + "/twj")) << printed[2];
    // The description handed to the caller is kept, and names its own path.
    EXPECT_EQ(tagValue(readFile(printed[2]), "JVM_FILE"), printed[2]);
    fs::remove(printed[2]);
    EXPECT_EQ(temporaryEntries(m_hostile), std::vector<std::string>());
  }
  {
    SCOPED_TRACE("VERIFY_JVM of a home and a description with hostile names");
    const fs::path home = m_hostile / "jdk";
    fs::create_directories(home);
    fs::create_directory_symlink(jdk / "bin", home / "bin");
    const fs::path description = m_hostile / "jvm-debian.tag";
    fs::copy_file(kExamples / "sample-installer/jvm-debian.tag", description);
    const fs::path input = m_root / "verify.tag";
    writeFile(input, "ACTION: VERIFY_JVM\nVERIFY_JVM_FILE: " + description.string() +
                         "\nVERIFY_JVM_HOME: " + home.string() + "\n");
    ProcessResult result =
        run(m_installer.string(), {"-tw:silent", "-tw:in", input.string()}, m_hostile.string());
    SCOPED_TRACE("standard output:\n" + result.out + "\nstandard error:\n" + result.err);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "1\n");
    EXPECT_EQ(temporaryEntries(m_hostile), std::vector<std::string>());
  }
  {
    SCOPED_TRACE("INSTALL_JVM with a hostile installer path and destination");
    const fs::path installer = m_hostile / "install-jvm.sh";
    fs::copy_file(kExamples / "bundled-jvm/install-jvm.sh", installer);
    const fs::path destination = m_hostile / "dest";
    fs::create_directory(destination);
    const fs::path input = m_root / "install.tag";
    writeFile(input, "ACTION: INSTALL_JVM\nINSTALL_JVM_EXE: " + installer.string() +
                         "\nINSTALL_JVM_DEST: " + destination.string() + "\n");
    ProcessResult result =
        run(m_installer.string(), {"-tw:silent", "-tw:in", input.string()}, m_hostile.string());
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
  const fs::path installer = m_root / "install" / "bundled";
  ProcessResult pack = run(LAUNCHER_PACK,
                           {"create", "-o", installer.string(), LAUNCHER_BINARY,
                            "instructions:1:" + (bundled / "instructions.tag").string(),
                            "jvm:10:" + (bundled / "jvm-tarnwick.tag").string(),
                            "launch-script:20:" + (kExamples / "sample-installer/launch.tag").string(),
                            "classpath-jar:30:" SAMPLE_JAR, "verify-jar:40:" VERIFY_JAR,
                            "jvm-installer:50:" + (bundled / "install-jvm.sh").string()},
                           m_elsewhere.string());
  ASSERT_EQ(pack.status, 0) << pack.out << pack.err;

  ProcessResult result = run(installer.string(), {"it's"}, m_hostile.string());
  SCOPED_TRACE("standard output:\n" + result.out + "\nstandard error:\n" + result.err);
  EXPECT_EQ(result.status, 0);
  ASSERT_TRUE(contains(result.out, kJavaSideStarted));
  const std::string home = javaField(result.out, "JAVA_HOME");
  EXPECT_EQ(fs::path(home).parent_path(), m_hostile);
  EXPECT_EQ(javaField(result.out, "sample.jvm.file"), home + "/jvm");
  EXPECT_EQ(javaField(result.out, "argument 1"), "[it's]");
  expectNothingRan();
  EXPECT_EQ(temporaryEntries(m_hostile), std::vector<std::string>());
}

// An installer of its own: the instructions ILAUNCH the one description with the launch
// script; the directory gets a recorder "rec" that appends its arguments to "record".
void HostilePathsTest::packLaunchingInstaller(const fs::path& installer,
                                              const std::string& launchScript) {
  const fs::path parts = m_root / "parts";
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
                           m_elsewhere.string());
  ASSERT_EQ(pack.status, 0) << pack.out << pack.err;
}

TEST_F(HostilePathsTest, TheInstallersDirectoryReachesTheCommandAsAValue) {
  // Forms that a quoting of the path for its place got wrong: nested backquotes, a ${...}
  // word, a case inside $( ), single quotes, a quoted here-document's neighbour.
  const fs::path directory = m_root / "inst $(touch PWNED) `touch PWNED` x}y 'q'";
  const fs::path installer = directory / "setup";
  packLaunchingInstaller(
      installer,
      "COMMAND: x=`y=\\`./rec \"%LAUNCHER_DIR%()\"\\``; ./rec \"${u:-%LAUNCHER_DIR%()}\" "
      "\"$(case a in a) ./rec %LAUNCHER_DIR%();; esac)\" '%LAUNCHER_DIR%()'\n");
  ProcessResult result = run(installer.string(), {"a b", "$(touch PWNED)"}, m_elsewhere.string());
  SCOPED_TRACE("standard output:\n" + result.out + "\nstandard error:\n" + result.err);
  EXPECT_EQ(result.status, 0);
  const std::string d = directory.string();
  // The recorders inside the substitutions run first; the last one records the empty output
  // of the case among its arguments, and the user's arguments behind them.
  EXPECT_EQ(readFile(directory / "record"),
            "[" + d + "][" + d + "][" + d + "][][" + d + "][a b][$(touch PWNED)]");
  EXPECT_FALSE(fs::exists(directory / "PWNED"));
  EXPECT_FALSE(fs::exists(m_root / "PWNED"));
}

TEST_F(HostilePathsTest, ALaunchScriptWithoutACommandRunsNothing) {
  const fs::path installer = m_root / "install" / "no-command";
  packLaunchingInstaller(installer, "DESC: No command\n");
  ProcessResult result = run(installer.string(), {"touch", "FILE"}, m_elsewhere.string());
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(contains(result.out, "The launch script launch.tag has no COMMAND.")) << result.out;
  EXPECT_FALSE(fs::exists(m_root / "FILE"));
  EXPECT_FALSE(fs::exists(installer.parent_path() / "FILE"));
}

TEST_F(HostilePathsTest, DirectoriesThatAClassPathCannotTake) {
  for (const char* name : {"with:colon", "with\nline feed"}) {
    SCOPED_TRACE(name);
    const fs::path directory = m_root / name;
    fs::create_directory(directory);
    const fs::path log = m_root / "run.log";
    fs::remove(log);
    {
      // TMPDIR: passed over with a log line; the run goes on with the next directory.
      ProcessResult result =
          run(m_installer.string(), {"-tw:log", log.string(), "arg"}, directory.string());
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
      ProcessResult result = run(m_installer.string(), {"-tw:tempdir", directory.string(), "arg"},
                                 m_elsewhere.string());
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
  // m_hostile; the output ends with "status=" and the exit status, then what the file system
  // still holds, one name a line.
  ProcessResult runOnTmpfs(const std::string& options, const std::string& program,
                           const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {
        "--mount", "--propagation", "private", "/bin/sh", "-c",
        "mount -t tmpfs -o \"$1\" tmpfs \"$2\" || exit 77; shift 2; \"$@\"; echo \"status=$?\"; "
        "ls -A \"$TMPDIR\"",
        "sh", options, m_hostile.string(), program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return run("/usr/bin/unshare", command, m_hostile.string());
  }
};

TEST_F(FullTemporaryDirectoryTest, MessagesNameTheErrorAndThePath) {
  if (!fs::exists("/usr/bin/unshare")) GTEST_SKIP() << "no unshare";
  // A 50 MB JVM installer into a 20 MB temporary directory.
  const fs::path big = m_root / "big-installer";
  {
    FILE* file = std::fopen(big.c_str(), "w");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(ftruncate(fileno(file), 50L * 1024 * 1024), 0);
    std::fclose(file);
  }
  const fs::path installer = m_root / "install" / "big";
  const fs::path script = m_root / "install.ins";
  writeFile(script, "INSTRUCTIONS:\n  INSTALL_JVM 0\n/:\n");
  ProcessResult pack = run(LAUNCHER_PACK,
                           {"create", "-o", installer.string(), LAUNCHER_BINARY,
                            "instructions:1:" + script.string(),
                            "jvm-installer:50:" + big.string()},
                           m_elsewhere.string());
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
                            ": " + m_hostile.string() + "/twj";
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
  ProcessResult result = runOnTmpfs("size=20m,nr_inodes=3", m_installer.string(), {});
  if (result.status == 77 || contains(result.err, "unshare failed")) {
    GTEST_SKIP() << "cannot mount a file system here: " << result.err;
  }
  SCOPED_TRACE("standard output:\n" + result.out + "\nstandard error:\n" + result.err);
  EXPECT_TRUE(contains(result.out, "Error creating tmp file " + m_hostile.string() +
                                       "/twjXXXXXX: " + std::strerror(ENOSPC)));
  const std::vector<std::string> printed = lines(result.out);
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed.back(), "status=1");
}

}  // namespace
