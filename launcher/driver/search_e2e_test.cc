// The search end to end, through the built launcher: the JVMs that the user points at
// (JAVA_HOME, the java on PATH), homes that a description file cannot hold, and probes that
// leave nothing behind once they have answered.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "driver/operations_test_support.h"
#include "jvm/verify_marker.h"

namespace fs = std::filesystem;
using namespace ops_test;
using test_support::pidsIn;
using test_support::running;

namespace {

// Runs a Java program with the JVM of the description it is launched with (the verification
// class, which prints a marker line and the property asked for), then prints the home.
std::string homeLaunchScript() {
  return "DESC: Search test\nDISPLAY_CONSOLE: 1\nCOMMAND: env \"@JVM_HOME@/bin/java\" -cp \"" +
         kVerifyJar.string() + "\" Verify java.specification.version && echo \"home=@JVM_HOME@\"\n";
}

class Search : public LauncherRunTest {
 protected:
  static void SetUpTestSuite() { makeSuiteDirectory("search-e2e-"); }
  static void TearDownTestSuite() { removeSuiteDirectory(); }

  // Runs a launcher with its temporary directory and log in this test's directory, and the
  // environment changed as given (a null value removes the variable).
  ProcessResult launch(const fs::path& program, const std::vector<std::string>& args,
                       std::vector<std::pair<std::string, const char*>> environment = {}) {
    std::vector<std::string> argv = {program.string(), "-tw:tempdir", m_temp.string(),
                                     "-tw:log", m_log.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    environment.emplace_back("LANG", "C");
    environment.emplace_back("TMPDIR", m_temp.c_str());
    return runProcess(program.string(), argv, environmentWith(environment));
  }

  // A home outside every hint whose bin/java is a link to the JDK's.
  fs::path linkedHome(const std::string& name) {
    const fs::path home = m_dir / name;
    fs::create_directories(home / "bin");
    fs::create_symlink(kJdk / "bin" / "java", home / "bin" / "java");
    return home;
  }

  // An installer that finds a JVM with the description given and runs the program there.
  fs::path installer(const std::string& jvmDescription) {
    pack(kPackTool, kLauncher,
         {{"instructions", 1,
           file("setup.ins", instructions({"FIND_JVM 0 1", "JMP0 @N1@ END", "LAUNCH \"@S2@\" 0",
                                           "GOTO OUT", ":END", "EXIT 3", ":OUT"}))},
          {"jvm", 5, file("jdk.jvm", jvmDescription)},
          {"launch-script", 2, file("launch.lsc", homeLaunchScript())},
          {"verify-jar", 90, kVerifyJar}},
         m_dir / "setup.bin");
    return m_dir / "setup.bin";
  }
};

// ---- JAVA_HOME and the java on PATH ----

TEST_F(Search, AJdkAtJavaHomeOutsideEveryHintRunsTheProgram) {
  const fs::path home = linkedHome("elsewhere");
  const fs::path setup = installer(description("Test JDK", "bin/java", {(m_dir / "nowhere").string()},
                                               "", "USE_ENVIRONMENT: 1\n"));
  ProcessResult r = launch(setup, {}, {{"JAVA_HOME", home.c_str()}});
  EXPECT_EQ(r.status, 0) << r.out << r.err << log();
  EXPECT_TRUE(contains(r.out, VERIFY_MARKER "\n" + kSpecVersion + "\nhome=" + home.string() + "\n"))
      << r.out;
  EXPECT_TRUE(contains(log(), "Checking JAVA_HOME => " + home.string() + "\n")) << log();
  // JAVA_HOME comes before the hints.
  EXPECT_FALSE(contains(log(), "Initiating JVM search based on hints...")) << log();
}

TEST_F(Search, TheJavaOnPathRunsTheProgramFromTheHomeItLinksTo) {
  // A directory of its own at the front of PATH, holding a link to the JDK's launcher.
  const fs::path bin = m_dir / "path-bin";
  fs::create_directories(bin);
  fs::create_symlink(kJdk / "bin" / "java", bin / "java");
  const std::string searchPath = bin.string() + ":/usr/bin:/bin";
  const fs::path real = fs::canonical(kJdk / "bin" / "java");
  const fs::path home = real.parent_path().parent_path();
  const fs::path setup = installer(description("Test JDK", "bin/java", {(m_dir / "nowhere").string()},
                                               "", "USE_ENVIRONMENT: 1\n"));
  ProcessResult r = launch(setup, {}, {{"JAVA_HOME", nullptr}, {"PATH", searchPath.c_str()}});
  EXPECT_EQ(r.status, 0) << r.out << r.err << log();
  EXPECT_TRUE(contains(r.out, VERIFY_MARKER "\n" + kSpecVersion + "\nhome=" + home.string() + "\n"))
      << r.out;
  EXPECT_TRUE(contains(log(), "Checking the java on PATH => " + (bin / "java").string() + " (" +
                                  real.string() + ")\n"))
      << log();
  // The hints come first.
  EXPECT_LT(log().find("Checking path hint"), log().find("Checking the java on PATH"));
}

TEST_F(Search, UseEnvironmentZeroLooksAtNeither) {
  const fs::path home = linkedHome("elsewhere");
  const fs::path bin = m_dir / "path-bin";
  fs::create_directories(bin);
  fs::create_symlink(kJdk / "bin" / "java", bin / "java");
  const std::string searchPath = bin.string() + ":/usr/bin:/bin";
  const fs::path jvm = file("jdk.jvm", description("Test JDK", "bin/java", {}, "",
                                                   "USE_ENVIRONMENT: 0\n"));
  ProcessResult r = launch(toolLauncher(),
                           {"-tw:in", file("search.tag", "ACTION: SEARCH\nJVM: " + jvm.string() +
                                                             "\n").string()},
                           {{"JAVA_HOME", home.c_str()}, {"PATH", searchPath.c_str()}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "0\n");
  EXPECT_FALSE(contains(log(), "Checking JAVA_HOME")) << log();
  EXPECT_FALSE(contains(log(), "Checking the java on PATH")) << log();
}

// ---- Homes that a description file cannot hold ----

TEST_F(Search, AHomeWithALineFeedIsPassedOverAndTheNextCandidateLaunched) {
  // No line of a description file can name such a home; the user can, and the environment.
  const fs::path good = linkedHome("good");
  const fs::path bad = linkedHome("bad\nhome");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, const char*>> environment;
  };
  const Case cases[] = {
      {"named by -tw:javahome", {"-tw:javahome", bad.string()}, {}},
      {"JAVA_HOME", {}, {{"JAVA_HOME", bad.c_str()}}},
  };
  const fs::path setup =
      installer(description("Test JDK", "bin/java", {good.string()}, "", "USE_ENVIRONMENT: 1\n"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(m_log);
    ProcessResult r = launch(setup, c.args, c.environment);
    EXPECT_EQ(r.status, 0) << r.out << r.err << log();
    EXPECT_EQ(occurrences(r.out, "home="), 1) << r.out;
    EXPECT_TRUE(contains(r.out, "home=" + good.string() + "\n")) << r.out;
    EXPECT_TRUE(contains(log(), "Passing over the JVM home " + (m_dir / "bad\\nhome").string() +
                                    ": a JVM description file cannot hold a line feed, carriage "
                                    "return or zero byte in a path.\n"))
        << log();
    EXPECT_FALSE(contains(log(), "Verifying JVM at " + bad.string())) << "no probe ran for it";
  }
}

// ---- A probe leaves nothing behind ----

TEST_F(Search, AProbeThatAnswersInTimeLeavesNothingOnceSearchEnds) {
  struct Case {
    const char* name;
    std::string leftover;  // what the stand-in JVM starts before it answers
  };
  std::vector<Case> cases = {{"(sleep 40 &)", "(sleep 40 & echo $! >> \"$P\")"}};
#ifdef LAUNCHER_ADOPTS_ORPHANS
  // In a session of its own, outside the probe's group: only the launcher's adoption of
  // orphans finds it.
  cases.push_back({"setsid sleep 40 &",
                   "setsid sh -c 'echo $$ >> \"$0\"; exec sleep 40' \"$P\" &\n"
                   "while [ $(wc -l < \"$P\") -lt 2 ]; do sleep 0.01; done"});
#endif
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const fs::path pids = m_dir / ("pids" + std::to_string(i));
    const fs::path home = m_dir / ("jvm" + std::to_string(i));
    fs::create_directories(home / "bin");
    writeFile(home / "bin" / "java",
              "#!/bin/sh\nP='" + pids.string() + "'\necho $$ > \"$P\"\n" + cases[i].leftover +
                  "\necho " VERIFY_MARKER "\necho " + kSpecVersion + "\n",
              true);
    const fs::path jvm = file("jdk.jvm", description("Stand-in", "bin/java", {home.string()}));
    ProcessResult r = launch(toolLauncher(),
                             {"-tw:in", file("search.tag", "ACTION: SEARCH\nJVM: " +
                                                               jvm.string() + "\n").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> out = lines(r.out);
    ASSERT_EQ(out.size(), 3u) << r.out << log();
    EXPECT_EQ(out[1], home.string());
    fs::remove(out[2]);
    const std::vector<long> started = pidsIn(pids.string());
    EXPECT_EQ(started.size(), 2u);
    for (long pid : started) EXPECT_FALSE(running(pid)) << "process " << pid << " is left";
  }
}

}  // namespace
