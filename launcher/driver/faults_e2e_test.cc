// The launcher under faults, end to end: candidates that hang or flood, real signals at each
// phase of a run (to the launcher's pid alone, to its process group, and typed at a
// pseudo-terminal), and the exit status. Fake candidates carry executable names of their own
// (never bin/java), so that no other walk of "/" on the machine can meet them.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/operations_test_support.h"
#include "support/scratch_directory.h"
#include "support/test_process.h"

namespace fs = std::filesystem;
using namespace ops_test;

namespace {

// How long a test waits for an event before it gives up (a guard, not a pause).
const int kEventTimeoutMilliseconds = 60000;

// A Java program for the launch: "exit N" ends with N, "pwd" prints its working directory,
// "wait RECORD READY" records the termination signal it receives in RECORD (and ends with
// 128 + its number) after it has written its pid to READY.
const char kProbeSource[] = R"(
import java.nio.file.Files;
import java.nio.file.Paths;
import sun.misc.Signal;

public class Probe {
  public static void main(String[] args) throws Exception {
    if (args[0].equals("exit")) System.exit(Integer.parseInt(args[1]));
    if (args[0].equals("pwd")) {
      System.out.println("cwd=" + Paths.get("").toAbsolutePath());
      return;
    }
    String[] names = {"HUP", "INT", "TERM"};
    int[] numbers = {1, 2, 15};
    for (int i = 0; i < names.length; ++i) {
      final String name = names[i];
      final int number = numbers[i];
      Signal.handle(new Signal(name), s -> {
        try {
          Files.writeString(Paths.get(args[1]), name);
        } catch (Exception e) {
        }
        Runtime.getRuntime().halt(128 + number);
      });
    }
    Files.writeString(Paths.get(args[2]), ProcessHandle.current().pid() + "\n");
    Thread.sleep(Long.MAX_VALUE);
  }
}
)";

using test_support::pidsIn;
using test_support::running;

// A FIFO that a fake program writes a line into once it runs; the test waits for that line.
class ReadyFifo {
 public:
  explicit ReadyFifo(const fs::path& path) : m_path(path) {
    fs::remove(path);
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    // Opened for reading without waiting, so that a writer never blocks on its open, and a
    // poll before any writer came reports nothing rather than the end.
    m_fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_GE(m_fd, 0);
  }
  ~ReadyFifo() {
    if (m_fd >= 0) close(m_fd);
    fs::remove(m_path);
  }
  ReadyFifo(const ReadyFifo&) = delete;
  ReadyFifo& operator=(const ReadyFifo&) = delete;

  const fs::path& path() const { return m_path; }

  // The first line written; empty when none came in time.
  std::string waitForLine() {
    std::string text;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventTimeoutMilliseconds);
    while (text.find('\n') == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) break;
      pollfd polled = {m_fd, POLLIN, 0};
      if (poll(&polled, 1, static_cast<int>(left)) <= 0) continue;
      char buffer[256];
      ssize_t n = read(m_fd, buffer, sizeof buffer);
      if (n > 0) text.append(buffer, static_cast<size_t>(n));
    }
    return text.substr(0, text.find('\n'));
  }

 private:
  fs::path m_path;
  int m_fd = -1;
};

// Waits until an entry whose name begins with "twj" is created in the directory.
bool waitForTemporaryEntry(int inotify) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventTimeoutMilliseconds);
  alignas(inotify_event) char buffer[4096];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd polled = {inotify, POLLIN, 0};
    if (poll(&polled, 1, 1000) <= 0) continue;
    ssize_t n = read(inotify, buffer, sizeof buffer);
    for (ssize_t at = 0; at < n;) {
      const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len > 0 && std::strncmp(event->name, "twj", 3) == 0) return true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return false;
}

// A launcher started in a process group of its own, as a shell starts a job; with a
// pseudo-terminal it is the leader of a session whose controlling terminal that is.
class StartedLauncher {
 public:
  StartedLauncher(const std::vector<std::string>& args, const std::vector<std::string>& env,
                  const fs::path& directory, const fs::path& output, bool terminal) {
    if (terminal) {
      m_master = posix_openpt(O_RDWR | O_NOCTTY);
      EXPECT_GE(m_master, 0);
      EXPECT_EQ(grantpt(m_master), 0);
      EXPECT_EQ(unlockpt(m_master), 0);
    }
    const std::string slave = terminal ? ptsname(m_master) : "";
    std::vector<std::string> argCopy = args, envCopy = env;
    std::vector<char*> argv, envp;
    for (std::string& a : argCopy) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    for (std::string& e : envCopy) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
      if (terminal) {
        setsid();
        int fd = open(slave.c_str(), O_RDWR);  // becomes the controlling terminal
        if (fd < 0) _exit(125);
        for (int i = 0; i <= 2; ++i) dup2(fd, i);
        if (fd > 2) close(fd);
      } else {
        setpgid(0, 0);
        int null = open("/dev/null", O_RDONLY);
        int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(null, 0);
        dup2(out, 1);
        dup2(out, 2);
      }
      if (chdir(directory.c_str()) != 0) _exit(126);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    if (!terminal) setpgid(m_pid, m_pid);
  }
  ~StartedLauncher() {
    if (m_master >= 0) close(m_master);
  }

  pid_t pid() const { return m_pid; }
  // Types a character at the terminal.
  void type(char c) { EXPECT_EQ(write(m_master, &c, 1), 1); }
  // The wait status once it has ended; the terminal's output is drained meanwhile.
  int wait() {
    int status = 0;
    for (;;) {
      if (m_master >= 0) {
        char buffer[4096];
        pollfd polled = {m_master, POLLIN, 0};
        if (poll(&polled, 1, 100) > 0 && read(m_master, buffer, sizeof buffer) <= 0) {
          close(m_master);
          m_master = -1;
        }
        pid_t done = waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) return status;
        continue;
      }
      if (waitpid(m_pid, &status, 0) == m_pid) return status;
      if (errno != EINTR) return -1;
    }
  }

 private:
  pid_t m_pid = -1;
  int m_master = -1;
};

class Faults : public LauncherRunTest {
 protected:
  static void SetUpTestSuite() {
    makeSuiteDirectory("faults-e2e-");
    fs::path source = suiteRoot() / "Probe.java";
    writeFile(source, kProbeSource);
    m_probeClasses = suiteRoot() / "classes";
    fs::create_directories(m_probeClasses);
    ProcessResult javac =
        runProcess(std::string(TEST_JDK_HOME) + "/bin/javac",
                   {"javac", "-nowarn", "-XDignore.symbol.file", "-d", m_probeClasses.string(),
                    source.string()},
                   environmentWith({}));
    ASSERT_EQ(javac.status, 0) << javac.out << javac.err;
  }
  static void TearDownTestSuite() { removeSuiteDirectory(); }

  void SetUp() override {
    LauncherRunTest::SetUp();
    m_exe = "java-stall-" + std::to_string(getpid());
  }

  std::vector<std::string> environment() {
    return environmentWith({{"LANG", "C"}, {"TMPDIR", m_temp.c_str()}});
  }
  std::vector<std::string> argv(const fs::path& program, const std::vector<std::string>& args) {
    std::vector<std::string> all = {program.string(), "-tw:log", m_log.string()};
    all.insert(all.end(), args.begin(), args.end());
    return all;
  }
  ProcessResult launch(const fs::path& program, const std::vector<std::string>& args,
                       const fs::path& directory = "") {
    return runProcess(program.string(), argv(program, args), environment(),
                      directory.empty() ? m_dir.string() : directory.string());
  }


  // A fake JVM home whose executable runs the shell text given (after it has started a
  // sleeper and written both pids to the pid file): it never ends on its own.
  fs::path fakeHome(const std::string& name, const std::string& body) {
    fs::path home = m_dir / name;
    fs::create_directories(home / "bin");
    writeFile(home / "bin" / m_exe,
              "#!/bin/sh\nsleep 1000 &\necho $! >> '" + pids().string() + "'\necho $$ >> '" +
                  pids().string() + "'\n" + body + "\n",
              true);
    return home;
  }
  fs::path pids() { return m_dir / "pids"; }
  // Runs the installer once for each way of signalling it, once it has started a child that
  // wrote "ready" and its pids: the launcher cleans up, stops the child with everything it
  // started, and ends by the signal.
  void expectEverySignalEndsTheRun(const fs::path& setup, ReadyFifo& ready);

  void expectNothingRunning() {
    for (long pid : pidsIn(pids())) EXPECT_FALSE(running(pid)) << "process " << pid << " is left";
  }

  // A launch script that runs the probe with the pass-through arguments.
  std::string probeLaunchScript(bool console, bool autoWorkingDirectory = true) {
    return std::string("DESC: Probe\nDISPLAY_CONSOLE: ") + (console ? "1" : "0") +
           "\nAUTO_SET_WORKING_DIR: " + (autoWorkingDirectory ? "1" : "0") +
           // The shell runs java as a child of its own (through env): a signal must reach the
           // whole program, not the shell alone.
           "\nCOMMAND: env \"@JVM_HOME@/bin/java\" -cp \"" + m_probeClasses.string() + "\" Probe\n";
  }
  // An installer whose script is given; the JDK's description is file 5.
  fs::path installer(const std::vector<std::string>& script, std::vector<Member> more = {},
                     const std::string& launchScript = "") {
    std::vector<Member> members = {
        {"instructions", 1, file("setup.ins", instructions(script))},
        {"jvm", 5,
         file("jdk.jvm",
              description("Test JDK", "bin/java", {}, "", "JVM_HOME: " + kJdk.string() + "\n"))},
        {"launch-script", 2,
         file("launch.lsc", launchScript.empty() ? probeLaunchScript(false) : launchScript)},
        {"verify-jar", 90, kVerifyJar},
    };
    members.insert(members.end(), more.begin(), more.end());
    fs::path output = m_dir / "setup.bin";
    pack(kPackTool, kLauncher, members, output);
    return output;
  }

  static fs::path m_probeClasses;
  std::string m_exe;
};

fs::path Faults::m_probeClasses;

// ---- Verification ends, whatever the candidate does ----

TEST_F(Faults, ACandidateThatHangsOrFloodsIsStoppedAndTheNextOneVerifies) {
  struct Case {
    const char* name;
    std::string body;     // what the fake candidate does after starting its sleeper
    std::string stopped;  // the log's reason
  };
  const std::vector<Case> cases = {
      {"sleeps for ever", "wait", "no answer within 3 seconds."},
      {"writes without end on both streams", "yes & yes >&2", "more than 1 MiB of output."},
  };
  fs::path tool = toolLauncher();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(pids());
    fs::remove(m_log);
    fs::path home = fakeHome("fake", c.body);
    fs::path fake = file("fake.jvm", description("Fake", "bin/" + m_exe, {home.string()}, "",
                                                 "VERIFY_TIMEOUT: 3\n"));
    fs::path good = file("good.jvm", description("Test JDK", "bin/java", {kJdk.string()}));
    fs::path input =
        file("search.tag", "ACTION: SEARCH\nJVM:\n" + fake.string() + "\n" + good.string() +
                               "\n/:\nLOGFILE: " + m_log.string() + "\n");
    const auto started = std::chrono::steady_clock::now();
    ProcessResult r = launch(tool, {"-tw:in", input.string()});
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::steady_clock::now() - started)
                             .count();
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> out = lines(r.out);
    ASSERT_EQ(out.size(), 3u) << r.out;
    EXPECT_EQ(out[0], "1");
    EXPECT_EQ(out[1], kJdk.string());
    fs::remove(out[2]);
    EXPECT_LT(seconds, 15);
    EXPECT_TRUE(contains(log(), "Stopped the JVM at " + (home / "bin" / m_exe).string() + ": " +
                                    c.stopped))
        << log();
    EXPECT_EQ(pidsIn(pids()).size(), 2u);
    expectNothingRunning();
  }
  // The log holds the flood's first 64 KiB of each stream and the count of the rest.
  EXPECT_TRUE(contains(log(), " bytes left out]")) << log().substr(0, 300);
  EXPECT_LT(fs::file_size(m_log), 200u * 1024);
}

TEST_F(Faults, AHangingCandidateFoundByTheWalkIsStoppedToo) {
  fs::path home = fakeHome("walked", "wait");
  fs::path fake = file("fake.jvm", description("Walked", "bin/" + m_exe, {}, "",
                                               "SEARCH_ALL: 1\nVERIFY_TIMEOUT: 3\n"));
  // The good JVM, too, under a name that nothing else on the machine has: the walk looks for
  // every description's executable.
  const std::string goodExe = "java-good-" + std::to_string(getpid());
  fs::path goodHome = m_dir / "good";
  fs::create_directories(goodHome / "bin");
  fs::create_symlink(kJdk / "bin" / "java", goodHome / "bin" / goodExe);
  fs::path good = file("good.jvm", description("Linked JDK", "bin/" + goodExe,
                                               {goodHome.string()}, "", "VERIFY_TIMEOUT: 10\n"));
  fs::path input = file("all.tag", "ACTION: SEARCH_ALL\nJVM:\n" + fake.string() + "\n" +
                                       good.string() + "\n/:\nLOGFILE: " + m_log.string() + "\n");
  ProcessResult r = launch(toolLauncher(), {"-tw:in", input.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> out = lines(r.out);
  ASSERT_EQ(out.size(), 3u) << r.out << log();
  EXPECT_EQ(out[0], "1");
  EXPECT_EQ(out[1], goodHome.string());
  fs::remove(out[2]);
  EXPECT_TRUE(contains(log(), "Stopped the JVM at " + (home / "bin" / m_exe).string() +
                                  ": no answer within 3 seconds."))
      << log();
  EXPECT_EQ(pidsIn(pids()).size(), 2u);
  expectNothingRunning();
}

// ---- Signals ----

struct Delivery {
  const char* name;
  int signal;
  bool toGroup;
};
const Delivery kDeliveries[] = {
    {"SIGINT to the process group", SIGINT, true},
    {"SIGTERM to the pid", SIGTERM, false},
    {"SIGHUP to the pid", SIGHUP, false},
};

void deliver(const StartedLauncher& launcher, const Delivery& d) {
  ASSERT_EQ(kill(d.toGroup ? -launcher.pid() : launcher.pid(), d.signal), 0);
}

void expectEndedBySignal(int status, int signal, const std::string& output) {
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
      << "wait status " << status << "\n" << output;
}

void Faults::expectEverySignalEndsTheRun(const fs::path& setup, ReadyFifo& ready) {
  for (const Delivery& d : kDeliveries) {
    SCOPED_TRACE(d.name);
    fs::remove(pids());
    StartedLauncher launcher(argv(setup, {}), environment(), m_dir, m_dir / "out.txt", false);
    ASSERT_EQ(ready.waitForLine(), "ready");
    deliver(launcher, d);
    expectEndedBySignal(launcher.wait(), d.signal, readFile(m_dir / "out.txt"));
    EXPECT_EQ(temporaryEntries(m_temp), std::vector<std::string>());
    EXPECT_EQ(pidsIn(pids()).size(), 2u);
    expectNothingRunning();
  }
}

TEST_F(Faults, ASignalDuringExtractionCleansUpAndEndsByIt) {
  // A JVM installer of 300 MB: its extraction runs long after its directory appears.
  fs::path big = m_dir / "big-installer";
  {
    std::ofstream out(big, std::ios::binary);
    out << "#!/bin/sh\nexit 0\n";
  }
  fs::resize_file(big, 300u * 1024 * 1024);
  fs::path setup = installer({"INSTALL_JVM 0"}, {{"jvm-installer", 40, big}});
  fs::remove(big);
  for (const Delivery& d : kDeliveries) {
    SCOPED_TRACE(d.name);
    int inotify = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(inotify, 0);
    ASSERT_GE(inotify_add_watch(inotify, m_temp.c_str(), IN_CREATE), 0);
    StartedLauncher launcher(argv(setup, {}), environment(), m_dir, m_dir / "out.txt", false);
    ASSERT_TRUE(waitForTemporaryEntry(inotify));
    close(inotify);
    deliver(launcher, d);
    expectEndedBySignal(launcher.wait(), d.signal, readFile(m_dir / "out.txt"));
    EXPECT_EQ(temporaryEntries(m_temp), std::vector<std::string>());
  }
}

TEST_F(Faults, ASignalDuringAVerificationStopsTheCandidateCleansUpAndEndsByIt) {
  ReadyFifo ready(m_dir / "ready");
  fs::path home = fakeHome("stalling", "echo ready > '" + ready.path().string() + "'\nwait");
  fs::path setup = installer(
      {"FIND_JVM 0 0"},
      {{"jvm", 6, file("fake.jvm", description("Fake", "bin/" + m_exe, {home.string()}))}});
  expectEverySignalEndsTheRun(setup, ready);
}

TEST_F(Faults, ASignalWhileTheJvmInstallerRunsStopsItCleansUpAndEndsByIt) {
  ReadyFifo ready(m_dir / "ready");
  fs::path script = file("install-jvm.sh",
                         "#!/bin/sh\nsleep 1000 &\necho $! >> '" + pids().string() +
                             "'\necho $$ >> '" + pids().string() + "'\necho ready > '" +
                             ready.path().string() + "'\nwait\n",
                         true);
  fs::path setup = installer({"INSTALL_JVM 1"}, {{"jvm-installer", 40, script}});
  expectEverySignalEndsTheRun(setup, ready);
}

TEST_F(Faults, ASignalWhileTheProgramRunsIsPassedOnAndItsStatusEndsTheRun) {
  ReadyFifo ready(m_dir / "ready");
  fs::path record = m_dir / "record";
  for (bool console : {true, false}) {
    fs::path setup = installer({"ILAUNCH 5 0", "EXIT 9"}, {}, probeLaunchScript(console));
    for (const Delivery& d : kDeliveries) {
      SCOPED_TRACE(std::string(d.name) + (console ? ", console" : ", captured"));
      fs::remove(record);
      StartedLauncher launcher(
          argv(setup, {"wait", record.string(), ready.path().string()}), environment(), m_dir,
          m_dir / "out.txt", false);
      const long program = std::atol(ready.waitForLine().c_str());
      ASSERT_GT(program, 0);
      deliver(launcher, d);
      const int status = launcher.wait();
      // The program's status, and EXIT after it is not reached.
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + d.signal)
          << status << "\n" << readFile(m_dir / "out.txt");
      EXPECT_EQ(readFile(record),
                d.signal == SIGINT ? "INT" : d.signal == SIGTERM ? "TERM" : "HUP");
      EXPECT_FALSE(running(program));
      EXPECT_EQ(temporaryEntries(m_temp), std::vector<std::string>());
    }
  }
}

TEST_F(Faults, CtrlCAtATerminal) {
  // During a verification the launcher holds the terminal: it stops the candidate and ends
  // by SIGINT. While the program runs, the program holds it: Ctrl-C reaches the program,
  // whose status ends the run.
  ReadyFifo ready(m_dir / "ready");
  fs::path home = fakeHome("stalling", "echo ready > '" + ready.path().string() + "'\nwait");
  fs::path verifying = installer(
      {"FIND_JVM 0 0"},
      {{"jvm", 6, file("fake.jvm", description("Fake", "bin/" + m_exe, {home.string()}))}});
  {
    SCOPED_TRACE("verification");
    StartedLauncher launcher(argv(verifying, {}), environment(), m_dir, "", true);
    ASSERT_EQ(ready.waitForLine(), "ready");
    launcher.type('\x03');
    expectEndedBySignal(launcher.wait(), SIGINT, "");
    expectNothingRunning();
    EXPECT_EQ(temporaryEntries(m_temp), std::vector<std::string>());
  }
  {
    SCOPED_TRACE("program");
    fs::path record = m_dir / "record";
    fs::path launching = installer({"ILAUNCH 5 0"}, {}, probeLaunchScript(true));
    StartedLauncher launcher(argv(launching, {"wait", record.string(), ready.path().string()}),
                             environment(), m_dir, "", true);
    const long program = std::atol(ready.waitForLine().c_str());
    ASSERT_GT(program, 0);
    launcher.type('\x03');
    const int status = launcher.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGINT) << status;
    EXPECT_EQ(readFile(record), "INT");
    EXPECT_FALSE(running(program));
  }
}

TEST_F(Faults, ASignalDuringTheWalkStopsItCleansUpAndEndsByIt) {
  // The walk of "/" for a name that nothing has; the log says when it begins.
  fs::path walked = file("walk.jvm", description("Nowhere", "bin/" + m_exe + "-none", {}, "",
                                                 "SEARCH_ALL: 1\nVERIFY_TIMEOUT: 3\n"));
  fs::path input = file("all.tag", "ACTION: SEARCH_ALL\nJVM: " + walked.string() +
                                       "\nLOGFILE: " + m_log.string() + "\n");
  fs::path tool = toolLauncher();
  const Delivery& d = kDeliveries[1];
  writeFile(m_log, "");
  int inotify = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(inotify, 0);
  ASSERT_GE(inotify_add_watch(inotify, m_log.c_str(), IN_MODIFY), 0);
  StartedLauncher launcher(argv(tool, {"-tw:in", input.string()}), environment(), m_dir,
                           m_dir / "out.txt", false);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!contains(log(), "Beginning exhaustive search") &&
         std::chrono::steady_clock::now() < deadline) {
    pollfd polled = {inotify, POLLIN, 0};
    if (poll(&polled, 1, 1000) > 0) {
      char buffer[4096];
      ssize_t ignored = read(inotify, buffer, sizeof buffer);
      (void)ignored;
    }
  }
  close(inotify);
  ASSERT_TRUE(contains(log(), "Beginning exhaustive search")) << log();
  deliver(launcher, d);
  expectEndedBySignal(launcher.wait(), d.signal, readFile(m_dir / "out.txt"));
  EXPECT_EQ(readFile(m_dir / "out.txt"), "") << "no result is printed for a walk cut short";
}

TEST_F(Faults, AReaderThatGoesAwayMakesWritesFailInsteadOfKillingTheLauncher) {
  // "installer | head": the pipe's reader is gone before the launcher writes.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  std::vector<std::string> args = argv(installer({"EXIT 4"}), {"-tw:version"});
  pid_t pid = fork();
  if (pid == 0) {
    dup2(ends[1], 1);
    std::vector<char*> pointers;
    for (std::string& a : args) pointers.push_back(&a[0]);
    pointers.push_back(nullptr);
    signal(SIGPIPE, SIG_DFL);
    execv(pointers[0], pointers.data());
    _exit(127);
  }
  close(ends[1]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// ---- The exit status ----

TEST_F(Faults, TheExitStatusTellsTheTruth) {
  struct Case {
    const char* name;
    std::vector<std::string> script;
    std::vector<std::string> args;
    int status;
  };
  const std::vector<Case> cases = {
      {"the program's System.exit(3)", {"ILAUNCH 5 0"}, {"exit", "3"}, 3},
      {"the last program's", {"ILAUNCH 5 0", "ILAUNCH 5 0"}, {"exit", "4"}, 4},
      {"EXIT after a program", {"ILAUNCH 5 0", "EXIT 0"}, {"exit", "3"}, 0},
      {"EXIT 7 ends the script at once", {"EXIT 7", "ILAUNCH 5 0"}, {"exit", "3"}, 7},
      {"EXIT with an expression", {"SET N2 = 255", "EXIT @N2@"}, {}, 255},
      {"EXIT 256 is an error", {"EXIT 256"}, {}, 1},
      {"EXIT without a status is an error", {"EXIT"}, {}, 1},
      {"no program, no EXIT", {"SET N1 = 3"}, {}, 0},
      {"a failure", {"GOTO nowhere"}, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessResult r = launch(installer(c.script), c.args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err << log();
  }
  ProcessResult bad = launch(installer({"EXIT -1"}), {});
  EXPECT_TRUE(contains(bad.out,
                       "Error in instructions. The argument to EXIT should be the exit status "
                       "of the launcher, a number from 0 to 255. Line number (1)\n"))
      << bad.out;
}

TEST_F(Faults, AnInstallerCutInsideItsIndexOrTrailerSaysSoAndFails) {
  fs::path setup = installer({"EXIT 0"});
  const std::string whole = readFile(setup);
  ASSERT_EQ(launch(setup, {}).status, 0);
  const size_t size = whole.size();
  const unsigned char* trailer = reinterpret_cast<const unsigned char*>(whole.data() + size - 8);
  const size_t indexOffset = (static_cast<size_t>(trailer[0]) << 24) | (trailer[1] << 16) |
                             (trailer[2] << 8) | trailer[3];
  ASSERT_LT(indexOffset, size);
  fs::path cut = m_dir / "cut.bin";
  for (size_t length = indexOffset; length < size; ++length) {
    SCOPED_TRACE("cut at " + std::to_string(length) + " of " + std::to_string(size));
    writeFile(cut, whole.substr(0, length), true);
    ProcessResult r = launch(cut, {});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_FALSE(r.out.empty());
  }
  ProcessResult r = launch(cut, {});
  EXPECT_EQ(r.out, "This installer carries no instructions: " + cut.string() +
                       " is incomplete or damaged. Download it again.\n");
}

// ---- The launched program's output in the log ----

TEST_F(Faults, TheLogKeepsTheHeadAndTailOfALoggedProgramsOutputAndCountsTheRest) {
  // 1 MB between a first and a last line, on standard output; a short standard error.
  const std::string script =
      "DESC: Talkative\nDISPLAY_CONSOLE: 0\n"
      "COMMAND: echo FIRST; yes | head -c 1000000; echo LAST; echo complaint >&2\n";
  ProcessResult r = launch(installer({"ILAUNCH 5 0"}, {}, script), {});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  const std::string text = log();
  const size_t stdOut = text.find("StdOut:\nFIRST\ny\ny\n");
  ASSERT_NE(stdOut, std::string::npos) << text.substr(0, 2000);
  const size_t edge = 64 * 1024;
  const std::string count = "[" + std::to_string(6 + 1000000 + 5 - 2 * edge) + " bytes left out]";
  const size_t left = text.find("\n" + count + "\n", stdOut);
  ASSERT_NE(left, std::string::npos) << count;
  EXPECT_NE(text.find("y\ny\nLAST\n\nErrOut:\ncomplaint\n", left), std::string::npos);
  EXPECT_LT(text.size(), 3 * edge);
}

// ---- The working directory is the user's ----

TEST_F(Faults, TheProgramRunsWhereTheUserStartedTheInstallerAfterInstallJvm) {
  // A bundled runtime: the installer lays out links to the JDK and its description.
  fs::path layOut = file("install-jvm.sh",
                         "#!/bin/sh\nmkdir -p bin && ln -s '" + (kJdk / "bin" / "java").string() +
                             "' bin/java\nprintf 'DESC: Bundled\\nJVM_EXE: bin/java\\n' > jvm\n",
                         true);
  fs::path setup = installer({"INSTALL_JVM 1", "JMP0 @N1@ NONE", "LAUNCH \"@S1@\" 0", ":NONE"},
                             {{"jvm-installer", 40, layOut}}, probeLaunchScript(true, false));
  fs::path user = m_dir / "user" / "work";
  fs::create_directories(user);
  ProcessResult r = launch(setup, {"pwd"}, user);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(contains(r.out, "cwd=" + user.string() + "\n")) << r.out;
  EXPECT_TRUE(contains(log(), " in current working directory " + user.string())) << log();
}

}  // namespace
