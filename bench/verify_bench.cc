// Verifying one candidate JVM against running the same JVM with the verification class
// directly. The two should take about the same time: the launcher adds a shell and the
// comparison of a few lines, and no pause after the JVM has ended.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "jvm/jvm_file.h"
#include "jvm/jvm_match.h"
#include "launch/test_support.h"
#include "platform/platform_impl.h"
#include "support/scratch_directory.h"
#include "tagfile/tag_file.h"

extern char** environ;

using test_support::ScratchDirectory;

namespace {

#ifdef TEST_JAVA_HOME
const std::string g_javaHome = TEST_JAVA_HOME;
const std::string g_verifyJar = VERIFY_JAR;
#else
const std::string g_javaHome = "/usr/lib/jvm/java-17-openjdk-amd64";
const std::string g_verifyJar;
#endif
const char* const g_property = "java.specification.version";

// Why the JVM benchmarks cannot run here, or null when they can.
const char* missingJVM() {
  if (access((g_javaHome + "/bin/java").c_str(), X_OK) != 0) return "no JDK at the JDK's home";
  if (g_verifyJar.empty() || access(g_verifyJar.c_str(), R_OK) != 0) {
    return "no verification jar in this build";
  }
  return nullptr;
}

void BM_VerifyCandidate(benchmark::State& state) {
  if (const char* why = missingJVM()) {
    state.SkipWithError(why);
    return;
  }
  ScratchDirectory dir{"launch-test-"};
  WorkingDirectoryGuard workingDirectory;
  Launcher::m_launcherFileName = SString(dir.path("launcher").c_str());
  PlatformImpl::hideUI(0);
  // A description that every runtime matches: the property may hold any value.
  const std::string path =
      dir.write("jdk.jvm",
                "DESC: Bench JVM\nJVM_EXE: bin/java\nCLASSPATH: \"-classpath \"\n"
                "CLASSPATH_SEPARATOR: :\nJVM_PROPERTIES:\n  " +
                    std::string(g_property) + "=...\n/:\n");
  TagFile tags{SString(path.c_str())};
  JVMFile jvm(tags);
  const SString classPath(("\"" + g_verifyJar + "\"").c_str());
  for (auto _ : state) {
    std::unique_ptr<JVMMatch> match(
        jvm.verify(SString(g_javaHome.c_str()), classPath, SString("\"Verify\"")));
    if (!match) {
      state.SkipWithError("the JDK did not verify");
      break;
    }
  }
  PlatformImpl::cleanup();
  Launcher::m_launcherFileName = SString();
}
BENCHMARK(BM_VerifyCandidate)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RunJVMDirectly(benchmark::State& state) {
  if (const char* why = missingJVM()) {
    state.SkipWithError(why);
    return;
  }
  const std::string java = g_javaHome + "/bin/java";
  std::vector<std::string> args = {java, "-cp", g_verifyJar, "Verify", g_property};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t pid;
    int status = 0;
    if (posix_spawn(&pid, java.c_str(), &actions, nullptr, argv.data(), environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the JVM did not run");
      break;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(BM_RunJVMDirectly)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
