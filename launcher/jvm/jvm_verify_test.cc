// Verification with real JVMs: the JDK that built the project, and a second runtime that the
// test makes with jlink in a directory whose name holds characters the shell would act on.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "jvm/jvm_file.h"
#include "jvm/jvm_match.h"
#include "jvm/verify_marker.h"
#include "launch/test_support.h"
#include "platform/platform_impl.h"
#include "support/log_capture.h"
#include "support/scratch_directory.h"
#include "tagfile/tag_file.h"

// posix_spawn gets this list as it is, so jlink runs with the test's own environment.
extern char** environ;

using test_support::LogCapture;
using test_support::ScratchDirectory;

namespace {

const std::string g_jdk = TEST_JAVA_HOME;
const std::string g_specVersion = TEST_JAVA_SPEC_VERSION;

// Runs a program with the arguments as given (no shell) and waits for it.
int run(const std::vector<std::string>& args) {
  // The pointers reach into args, which outlives the call; the closing null is how the child finds
  // the end of its arguments.
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  // posix_spawn reports failure through its return value and does not search PATH, so the first
  // argument has to be a path. A program that does not start and one ended by a signal both give
  // -1, which no exit status can be.
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each test calls describe first: m_jvm is null until then, and verify goes straight through it.
// The log and the scratch directory are new for each test, the description for each call of
// describe.
class RealJVMTest : public ::testing::Test {
 protected:
  void SetUp() override { Launcher::m_launcherFileName = SString(m_dir.path("launcher").c_str()); }
  void TearDown() override { PlatformImpl::cleanup(); }

  // A description of the JDK's kind with the given "JVM_PROPERTIES" lines (a value block).
  JVMFile& describe(const std::string& propertyLines, const std::string& more = "") {
    // Every call writes the same jdk.jvm again and replaces both objects, so a reference from an
    // earlier call is no longer valid. The "/:" closes the property block, so that the text in
    // more starts with a tag of its own.
    const std::string path =
        m_dir.write("jdk.jvm",
                    "DESC: Real JVM\nJVM_EXE: bin/java\nCLASSPATH: \"-classpath \"\n"
                    "CLASSPATH_SEPARATOR: :\nJVM_PROPERTIES:\n" +
                        propertyLines + "/:\n" + more);
    m_tags.reset(new TagFile(SString(path.c_str())));
    // The JVMFile refers to the tag file and does not own it, so the tag file has to be in place
    // first.
    m_jvm.reset(new JVMFile(*m_tags));
    return *m_jvm;
  }
  SString classPath() const {
    return SString(("\"" + std::string(VERIFY_JAR) + "\"").c_str());
  }
  // The caller has to delete the match, hence the unique_ptr around each accepted one; a rejected
  // home gives null.
  JVMMatch* verify(const std::string& home) {
    return m_jvm->verify(SString(home.c_str()), classPath(), SString("\"Verify\""));
  }
  // Compares whole lines: a home that is only the beginning of a logged path does not count.
  bool logged(const std::string& line) const {
    const std::vector<std::string> lines = m_log.lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  ScratchDirectory m_dir{"launch-test-"};
  WorkingDirectoryGuard m_workingDirectory;  // restored before the directory goes
  LogCapture m_log;
  std::unique_ptr<TagFile> m_tags;
  std::unique_ptr<JVMFile> m_jvm;
};

TEST_F(RealJVMTest, TheJDKIsAcceptedOrRejectedByItsProperties) {
  struct Case {
    const char* name;
    std::string properties;
    std::string home;
    bool matches;
  };
  // With a specification version of 17 the prefix case reads "java.version=17...", which accepts
  // 17.0.2. In the "a property differs" case the version matches and only os.name does not: one
  // wrong property is enough to reject a home.
  const Case cases[] = {
      {"exact values",
       "  java.specification.version=" + g_specVersion + "\n  java.home=" + g_jdk + "\n", g_jdk,
       true},
      {"prefix", "  java.version=" + g_specVersion + "...\n", g_jdk, true},
      {"blanks around the equals sign",
       "  \"java.specification.version  =  " + g_specVersion + "  \"\n", g_jdk, true},
      {"home with a trailing slash", "  java.home=" + g_jdk + "\n", g_jdk + "/", true},
      {"a property differs", "  java.version=" + g_specVersion + "...\n  os.name=OS/2\n", g_jdk,
       false},
      {"a prefix differs", "  java.version=1.3...\n", g_jdk, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, a "Found matching JVM" line from an earlier case would still be there when a
    // later case expects none.
    m_log.clear();
    describe(c.properties);
    std::unique_ptr<JVMMatch> match(verify(c.home));
    EXPECT_EQ(match != nullptr, c.matches) << m_log.text();
    EXPECT_EQ(logged("Found matching JVM at " + c.home), c.matches);
    // The path of the executable has a single slash before bin even for the home with a trailing
    // slash, while the line above and JVM_HOME keep the home just as it was given.
    EXPECT_TRUE(logged("Verifying JVM at " + g_jdk + "/bin/java")) << m_log.text();
    // The tag holds the candidate after a rejection too, so JVM_HOME alone does not tell that a
    // JVM was accepted.
    EXPECT_EQ(str(m_tags->getTagValue("JVM_HOME", 0)), c.home);
  }
}

TEST_F(RealJVMTest, StandInsAroundTheRealJava) {
  struct Case {
    const char* name;
    const char* script;  // the body of bin/java; JAVA stands for the real one
    bool matches;
    // Null where the case expects no particular line in the log.
    const char* logged;
  };
  const Case cases[] = {
      {"warnings before the marker",
       "echo 'Picked up _JAVA_OPTIONS: -Xshare:auto'\necho 'warning: old runtime'\n"
       "exec \"$JAVA\" \"$@\"\n",
       true, nullptr},
      {"no marker", "echo 'java version 1.1 launcher'\nexec \"$JAVA\" -version\n", false,
       "ERROR: Invalid magic value: java version 1.1 launcher"},
  };
  // One description serves both cases, since only the home changes between them.
  describe("  java.specification.version=" + g_specVersion + "\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_log.clear();
    const std::string home = m_dir.path(c.name);
    // The case's name is also the name of the home, so these homes have blanks in their paths. The
    // first script passes its arguments on to the real java after two lines of noise; the second
    // drops them and asks for -version, so Verify never runs and the error quotes the script's
    // first line.
    m_dir.write(std::string(c.name) + "/bin/java",
                "#!/bin/sh\nJAVA='" + g_jdk + "/bin/java'\n" + c.script, true);
    std::unique_ptr<JVMMatch> match(verify(home));
    EXPECT_EQ(match != nullptr, c.matches) << m_log.text();
    if (c.logged) {
      EXPECT_TRUE(logged(c.logged)) << m_log.text();
    }
  }
}

TEST_F(RealJVMTest, MissingExecutable) {
  describe("  java.specification.version=" + g_specVersion + "\n");
  // Nothing creates this directory. The expected log line shows the path that was tried: the home,
  // a slash and JVM_EXE.
  EXPECT_EQ(verify(m_dir.path("no-jvm")), nullptr);
  EXPECT_TRUE(logged(m_dir.path("no-jvm/bin/java does not exist")));
}

// One jlink for every case below: it is the slow part.
TEST_F(RealJVMTest, ALinkedRuntimeInAHostileDirectory) {
  // Blanks, quotes, "$", backticks and the backslash mean something to the shell; "%", "@" and "#"
  // delimit macros. If "@DESC@" were expanded here, the path would hold "Real JVM" and name no
  // directory.
  const std::string linked = m_dir.path("run time \"q\" $HOME `false` \\x %CP% @DESC@ #PATH#");
  // jlink is started without a shell, so the name reaches it unchanged. The blocks below need the
  // runtime, so a failure here ends the test.
  ASSERT_EQ(run({std::string(TEST_JDK_HOME) + "/bin/jlink", "--add-modules", "java.base", "--no-header-files",
                 "--no-man-pages", "--output", linked}),
            0);

  {
    SCOPED_TRACE("the linked runtime is told apart from the JDK by its home");
    describe("  java.home=" + linked + "\n");
    std::unique_ptr<JVMMatch> match(verify(linked));
    ASSERT_TRUE(match) << m_log.text();
    EXPECT_EQ(str(match->getHome()), linked);
    // The JDK has the same java binary layout but reports another java.home, so the description
    // that accepted the linked runtime rejects it.
    EXPECT_EQ(verify(g_jdk), nullptr);
  }
  {
    SCOPED_TRACE("path hints in order: the first existing runtime that matches wins");
    const std::string hints =
        "PATH_HINT:\n  " + m_dir.path("missing") + "\n  " + linked + "\n  " + g_jdk + "\n/:\n";
    describe("  java.specification.version=" + g_specVersion + "\n", hints);
    m_log.clear();
    std::unique_ptr<JVMMatch> match(m_jvm->verifyWithPathHints(classPath(), SString("\"Verify\"")));
    ASSERT_TRUE(match) << m_log.text();
    EXPECT_EQ(str(match->getHome()), linked);
    EXPECT_TRUE(logged("Checking path hint " + m_dir.path("missing")));
    EXPECT_TRUE(logged("Checking path hint " + linked));
    // The second of the three hints matches, so the third is never tried; the missing first one is
    // logged and passed over.
    EXPECT_FALSE(logged("Checking path hint " + g_jdk));

    // The same two runtimes in the opposite order: now the JDK wins, so the order decides and not
    // something about the linked runtime.
    describe("  java.specification.version=" + g_specVersion + "\n",
             "PATH_HINT:\n  " + g_jdk + "\n  " + linked + "\n/:\n");
    match.reset(m_jvm->verifyWithPathHints(classPath(), SString("\"Verify\"")));
    ASSERT_TRUE(match);
    EXPECT_EQ(str(match->getHome()), g_jdk);
  }
}

}  // namespace
