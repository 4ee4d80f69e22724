#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/launcher_exception.h"
#include "platform/child_process.h"
#include "platform/platform_impl.h"
#include "platform/test_support/platform_fixtures.h"
#include "support/scoped_env.h"
#include "support/scratch_directory.h"
#include "support/sstring_printer.h"

namespace {

using test_support::ScopedEnv;
using test_support::ScratchDirectory;

std::string currentDirectory() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetConsole();
    PlatformImpl::hideUI(0);  // the progress counter runs without dots
    m_cwd = currentDirectory();
  }
  void TearDown() override {
    EXPECT_EQ(chdir(m_cwd.c_str()), 0);
    resetConsole();
  }
  // Runs the command captured, appending to the two texts.
  void capture(const std::string& command, SString& out, SString& err) {
    PlatformImpl::executeProcess(command.c_str(), "", false, true, true, &out, &err);
  }

  std::string m_cwd;
  ScratchDirectory m_tree{"platform-test-", true};
};

using test_support::str;

TEST_F(ProcessTest, CapturesBothStreamsAndAppends) {
  struct CaptureCase {
    const char* name;
    const char* command;
    const char* out;
    const char* err;
  };
  const CaptureCase cases[] = {
      {"both", "echo out; echo err >&2", "before|out\n", "before|err\n"},
      {"only stderr", "echo complaint >&2", "before|", "before|complaint\n"},
      {"nothing", "true", "before|", "before|"},
      {"failing command", "echo partial; exit 3", "before|partial\n", "before|"},
      {"shell syntax", "for i in 1 2; do printf \"$i\"; done | tr 12 ab", "before|ab", "before|"},
      {"unknown program", "exec /no/such/program", "before|", nullptr},
  };
  for (const CaptureCase& c : cases) {
    ui_progress = 0;
    SString out("before|");
    SString err("before|");
    capture(c.command, out, err);
    EXPECT_EQ(str(out), c.out) << c.name;
    long blocks = (std::strlen(c.out) > 7 ? 1 : 0) + (c.err == nullptr || std::strlen(c.err) > 7 ? 1 : 0);
    EXPECT_EQ(ui_progress, blocks) << c.name;
    if (c.err != nullptr) {
      EXPECT_EQ(str(err), c.err) << c.name;
    } else {
      EXPECT_NE(str(err).find("/no/such/program"), std::string::npos) << c.name;
    }
  }
}

TEST_F(ProcessTest, NullTextsDiscardTheOutput) {
  PlatformImpl::executeProcess("echo dropped; echo dropped >&2", "", false, true, true, nullptr,
                               nullptr);
  SString out;
  PlatformImpl::executeProcess("printf kept", "", false, true, true, &out, nullptr);
  EXPECT_EQ(str(out), "kept");
}

TEST_F(ProcessTest, OutputBytesArriveUnchanged) {
  SString out;
  SString err;
  capture("printf 'a\\000b\\377\\r\\n'; printf 'e\\000' >&2", out, err);
  EXPECT_EQ(str(out), std::string("a\0b\377\r\n", 6));
  EXPECT_EQ(str(err), std::string("e\0", 2));
}

// What `yes` prints for the tag and the alphabet, one line.
std::string patternLine(char tag) {
  return std::string(1, tag) + "0123456789abcdefghijklmnopqrstuvwxyz\n";
}

std::string pattern(char tag, size_t size) {
  std::string line = patternLine(tag);
  std::string result;
  result.reserve(size);
  while (result.size() + line.size() <= size) result += line;
  result.append(line, 0, size - result.size());
  return result;
}

// True when text is the pattern of that tag, cut at its length.
bool isPattern(const SString& text, char tag) {
  const std::string line = patternLine(tag);
  size_t at = 0;
  for (; at + line.size() <= text.length(); at += line.size()) {
    if (std::memcmp(text.c_str() + at, line.data(), line.size()) != 0) return false;
  }
  return std::memcmp(text.c_str() + at, line.data(), text.length() - at) == 0;
}

TEST_F(ProcessTest, LargeOutputOnBothStreamsArrivesWhole) {
  // Both writers run at once: reading one stream to its end before the other would leave the
  // child blocked on a full pipe.
  const size_t size = 100 * 1000 * 1000;
  const std::string line = "0123456789abcdefghijklmnopqrstuvwxyz";
  SString out;
  SString err;
  capture("yes e" + line + " | head -c " + std::to_string(size) + " >&2 & yes o" + line +
              " | head -c " + std::to_string(size) + "; wait",
          out, err);
  ASSERT_EQ(out.length(), size);
  ASSERT_EQ(err.length(), size);
  EXPECT_TRUE(isPattern(out, 'o'));
  EXPECT_TRUE(isPattern(err, 'e'));
  // One progress step for every block of 4096 bytes begun, on each stream.
  EXPECT_EQ(ui_progress, 2 * 24415L);
}

TEST_F(ProcessTest, ADescendantHoldingThePipesDoesNotHoldTheLauncher) {
  // The shell ends at once; the background sleeper keeps both pipes open. The call returns
  // once the child has ended and nothing more arrives.
  SString out;
  SString err;
  capture("sleep 300 & echo $!; echo done >&2", out, err);
  EXPECT_EQ(str(err), "done\n");
  long sleeper = std::atol(out.c_str());
  ASSERT_GT(sleeper, 0);
  EXPECT_EQ(kill(static_cast<pid_t>(sleeper), SIGKILL), 0);
}

TEST_F(ProcessTest, OutputAfterASilentSpellIsCollected) {
  // Longer than one idle round, so that the child is polled while it says nothing.
  SString out;
  SString err;
  capture("echo early; sleep 0.6; echo late; echo late >&2", out, err);
  EXPECT_EQ(str(out), "early\nlate\n");
  EXPECT_EQ(str(err), "late\n");
}

TEST_F(ProcessTest, WorkingDirectoryIsTheChildsOnly) {
  SString out;
  SString err;
  PlatformImpl::executeProcess("pwd", "", false, true, true, &out, &err);
  EXPECT_EQ(str(out), m_cwd + "\n");
  EXPECT_EQ(currentDirectory(), m_cwd);

  std::string dir = m_tree.directory("work");
  out = "";
  PlatformImpl::executeProcess("pwd", dir.c_str(), false, true, true, &out, &err);
  EXPECT_EQ(str(out), dir + "\n");
  EXPECT_EQ(currentDirectory(), m_cwd);  // the launcher stays where it was
  // Uncaptured, too.
  std::string marker = m_tree.path("where");
  PlatformImpl::executeProcess(("pwd > '" + marker + "'").c_str(), dir.c_str(), false, false,
                               true, nullptr, nullptr);
  EXPECT_EQ(readFile(marker), dir + "\n");
  EXPECT_EQ(currentDirectory(), m_cwd);
}

TEST_F(ProcessTest, EnvironmentEntriesAreTheChildsOnly) {
  // Values with blanks, an equals sign, a line feed and shell text; one entry replaces a
  // variable that the launcher has.
  setenv("TWJ_TEST_REPLACED", "launcher's", 1);
  StringDeque environment;
  environment.push_back(SString("TWJ_TEST_A=a b=c\n$(false)"));
  environment.push_back(SString("TWJ_TEST_REPLACED=child's"));
  environment.push_back(SString("TWJ_TEST_EMPTY="));
  ChildRunOptions options;
  options.environment = &environment;
  for (const bool captured : {true, false}) {
    SCOPED_TRACE(captured ? "captured" : "not captured");
    const std::string file = m_tree.path("environment");
    SString out;
    PlatformImpl::executeProcess(
        ("printf '[%s]' \"$TWJ_TEST_A\" \"$TWJ_TEST_REPLACED\" \"${TWJ_TEST_EMPTY-unset}\" > '" +
         file + "'")
            .c_str(),
        "", false, captured, true, &out, nullptr, options);
    EXPECT_EQ(readFile(file), "[a b=c\n$(false)][child's][]");
  }
  EXPECT_EQ(std::getenv("TWJ_TEST_A"), nullptr);
  EXPECT_STREQ(std::getenv("TWJ_TEST_REPLACED"), "launcher's");
  unsetenv("TWJ_TEST_REPLACED");
}

TEST_F(ProcessTest, WorkingDirectoryThatCannotBeEnteredRaisesAndStartsNothing) {
  struct Case {
    const char* name;
    std::string directory;
    int error;
  };
  std::string marker = m_tree.path("started");
  const std::vector<Case> cases = {
      {"missing", m_tree.path("missing"), ENOENT},
      {"a file", m_tree.write("plain", "x"), ENOTDIR},
  };
  for (const Case& c : cases) {
    for (bool capture : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (capture ? " captured" : ""));
      try {
        SString out;
        PlatformImpl::executeProcess(("touch '" + marker + "'").c_str(), c.directory.c_str(),
                                     false, capture, true, &out, nullptr);
        ADD_FAILURE() << "no exception";
      } catch (const LauncherException& e) {
        EXPECT_EQ(str(e.message), "Error setting working directory: " + c.directory + " " +
                                       std::strerror(c.error));
      }
      EXPECT_FALSE(m_tree.exists("started"));
      EXPECT_EQ(currentDirectory(), m_cwd);
    }
  }
}

// Runs a command in a process of its own after prepare() and returns what the failure said.
// That process ends with _exit: under the limits that prepare() sets, even the sanitizers'
// exit work could not run.
std::string failureIn(const std::function<void()>& prepare, bool capture) {
  return runInChildProcess([&] {
    prepare();
    try {
      SString out;
      SString err;
      PlatformImpl::executeProcess("true", "", false, capture, true, &out, &err);
      std::printf("no exception");
    } catch (const LauncherException& e) {
      std::printf("%s", e.message.c_str());
    }
    std::fflush(stdout);
    _exit(0);
  });
}

TEST_F(ProcessTest, SystemFailuresRaise) {
  // No descriptors left for the pipes.
  EXPECT_EQ(failureIn([] {
              struct rlimit none = {3, 3};
              setrlimit(RLIMIT_NOFILE, &none);
            }, true),
            std::string("Couldn't create either stdout or stderr pipe: ") + std::strerror(EMFILE));
  // Children reaped by the system leave nothing to wait for.
  EXPECT_EQ(failureIn([] { signal(SIGCHLD, SIG_IGN); }, false),
            std::string("Error waiting for child process: ") + std::strerror(ECHILD));
  // No process may be created: only an unprivileged user is held to that limit.
  std::string forkFailure = runUnprivileged([] {
    return failureIn([] {
      struct rlimit none = {0, 0};
      setrlimit(RLIMIT_NPROC, &none);
    }, false);
  });
  EXPECT_EQ(forkFailure, std::string("Error forking new process: ") + std::strerror(EAGAIN));
}

TEST_F(ProcessTest, UncapturedChildIsWaitedFor) {
  std::string marker = m_tree.path("marker");
  PlatformImpl::executeProcess(("echo ran > '" + marker + "'; exit 7").c_str(), "", true, false,
                               true, nullptr, nullptr);
  EXPECT_EQ(readFile(marker), "ran\n");  // complete when the call returns
}

TEST_F(ProcessTest, ChildNeitherFlushesTheLaunchersOutputAgainNorRunsItsExitWork) {
  // A process of its own plays the launcher: its standard output goes to a file (so it is
  // fully buffered), and an exit handler stands for the launcher's end-of-run work.
  static std::string exitMarker;
  exitMarker = m_tree.path("exit-work");
  std::string printed = runInChildProcess([] {
    std::atexit([] {
      FILE* f = std::fopen(exitMarker.c_str(), "a");
      std::fputs("exit work\n", f);
      std::fclose(f);
    });
    std::printf("launcher before|");
    PlatformImpl::executeProcess("echo child", "", false, false, true, nullptr, nullptr);
    SString out;
    PlatformImpl::executeProcess("echo captured", "", false, true, true, &out, nullptr);
    std::printf("launcher after|%s", out.c_str());
  });
  EXPECT_EQ(printed, "launcher before|child\nlauncher after|captured\n");
  EXPECT_EQ(readFile(exitMarker), "exit work\n");
}

TEST_F(ProcessTest, ReplaceModeRunsTheProgramInPlaceOfTheLauncher) {
  std::string script =
      m_tree.write("my prog.sh", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done\n");
  chmod(script.c_str(), 0755);
  int status = -1;
  std::string printed = runInChildProcess(
      [&] {
        std::printf("buffered|");
        PlatformImpl::executeProcess(("\"" + script + "\" -tw:orig \"a b\" c\\\"d").c_str(),
                                     "/nonexistent", true, false, false, nullptr, nullptr);
        std::printf("returned\n");
      },
      &status);
  EXPECT_EQ(printed, "buffered|[-tw:orig]\n[a b]\n[c\"d]\n");
  EXPECT_EQ(status, 0);
}

TEST_F(ProcessTest, ReplaceModeReturnsWhenTheProgramCannotStart) {
  const char* commands[] = {"/no/such/program -x", "", "   "};
  for (const char* command : commands) {
    std::string printed = runInChildProcess([&] {
      PlatformImpl::executeProcess(command, "", true, false, false, nullptr, nullptr);
      std::printf("returned\n");
    });
    EXPECT_EQ(printed, "returned\n") << command;
  }
}

// Puts the read end of a new pipe on descriptor 3 and its write end on descriptor 4, where
// every process started from here (and the helper of a hand-over) inherits them.
void pipeOnThreeAndFour() {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  int readEnd = fcntl(ends[0], F_DUPFD, 10);
  int writeEnd = fcntl(ends[1], F_DUPFD, 10);
  close(ends[0]);
  close(ends[1]);
  dup2(readEnd, 3);
  dup2(writeEnd, 4);
  close(readEnd);
  close(writeEnd);
}

TEST_F(ProcessTest, ReplaceModeLeavesTheTemporaryEntriesOnlyOnceTheProgramRuns) {
  // The program waits until every other holder of the pipe on descriptor 4 has gone (the
  // hand-over's helper is the last one, and it goes once it is done), then reports.
  std::string waiter = m_tree.write(
      "waiter.sh",
      "#!/bin/sh\nexec 4>&-\ncat <&3 >/dev/null\n"
      "for p in \"$@\"; do if [ -e \"$p\" ]; then echo kept; else echo gone; fi; done\n");
  chmod(waiter.c_str(), 0755);
  std::string temp = m_tree.directory("temp");
  struct HandOverCase {
    const char* name;
    std::string program;
    const char* printed;
  };
  const HandOverCase cases[] = {
      {"the program runs: the entries go", waiter, "gone\ngone\n"},
      {"the program cannot start: the launcher keeps them", m_tree.path("missing"),
       "returned\nkept\nkept\n"},
  };
  for (const HandOverCase& c : cases) {
    std::string printed = runInChildProcess([&] {
      ScopedEnv tmpdir("TMPDIR", nullptr);
      PlatformImpl::m_sdqCreatedFiles.clear();
      PlatformImpl::m_sdqCreatedDrs.clear();
      PlatformImpl::setSystemTempDir(temp.c_str());
      std::string file = PlatformImpl::createTempFile().c_str();
      std::string dir = PlatformImpl::createTempSubDirectory().c_str();
      std::fclose(std::fopen((dir + "/member.jar").c_str(), "w"));
      pipeOnThreeAndFour();
      PlatformImpl::executeProcess(("\"" + c.program + "\" " + file + " " + dir).c_str(), "", true,
                                   false, false, nullptr, nullptr);
      // Still the launcher: wait for the helper's end as the program would have.
      std::printf("returned\n");
      close(4);
      char buffer[16];
      while (read(3, buffer, sizeof buffer) > 0) {
      }
      for (const std::string& p : {file, dir}) {
        std::printf("%s\n", access(p.c_str(), F_OK) == 0 ? "kept" : "gone");
      }
      deleteListedTemporaryEntries();
    });
    EXPECT_EQ(printed, c.printed) << c.name;
  }
}

TEST(ShellCommandTextTest, OneSimpleCommandByPathIsExecuted) {
  struct Case {
    const char* name;
    const char* command;
    bool exec;
  };
  const Case cases[] = {
      {"a path and words", "/opt/jdk/bin/java -version", true},
      {"quoted words", "\"/opt/my jdk/bin/java\" -cp 'a b.jar' \"Verify\" os.name", true},
      {"a relative path", "bin/java -version", true},
      {"parameter expansions", "\"${JDK}/bin/java\" $ARGS \"$1\"", true},
      {"escaped blanks and quotes", "/opt/a\\ b/java \\\" \"x\\\"y\"", true},
      {"a program found along PATH", "java -version", false},
      {"exec already", "exec \"/opt/jdk/bin/java\"", false},
      {"a list", "/bin/true; /bin/false", false},
      {"and", "/bin/true && echo done", false},
      {"a pipe", "/bin/cat /etc/hostname | tr a b", false},
      {"in the background", "/bin/sleep 1 &", false},
      {"a redirection", "/bin/echo x > out", false},
      {"an assignment first", "A=1 /bin/env", false},
      {"a subshell", "(/bin/true)", false},
      {"a command substitution", "/bin/echo $(date)", false},
      {"one in double quotes", "/bin/echo \"$(date)\"", false},
      {"backquotes", "/bin/echo `date`", false},
      {"a comment", "/bin/true # note", false},
      {"two lines", "/bin/true\n/bin/false", false},
      {"an open quote", "\"/bin/true", false},
      {"a line continuation", "/bin/echo a\\\nb", false},
      {"nothing", "   ", false},
  };
  for (const Case& c : cases) {
    const std::string text = str(shellCommandText(c.command));
    EXPECT_EQ(text, c.exec ? std::string("exec ") + c.command : std::string(c.command)) << c.name;
  }
}

TEST_F(ProcessTest, TheShellBecomesAProgramNamedByItsPath) {
  // The program's parent is the launcher itself: no shell waits in between.
  SString out;
  SString err;
  capture("/bin/cat /proc/self/stat", out, err);
  std::istringstream fields(str(out).substr(str(out).rfind(')') + 2));
  std::string state;
  long parent = 0;
  fields >> state >> parent;
  EXPECT_EQ(parent, static_cast<long>(getpid())) << str(out);
}

TEST_F(ProcessTest, ReadFromFileDrainsAStream) {
  const size_t size = 3 * 4096 + 100;
  std::string path = m_tree.write("data", pattern('r', size));
  FILE* stream = std::fopen(path.c_str(), "r");
  SString collected("x");
  EXPECT_EQ(readFromFile(stream, &collected), 100u);
  EXPECT_EQ(collected.length(), size + 1);
  EXPECT_EQ(str(collected).substr(1), pattern('r', size));
  EXPECT_EQ(ui_progress, 4);
  EXPECT_EQ(readFromFile(stream, &collected), 0u);  // already at its end
  EXPECT_EQ(readFromFile(stream, nullptr), 0u);
  std::fclose(stream);
}

}  // namespace
