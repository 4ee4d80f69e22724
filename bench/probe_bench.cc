// The verification of candidates side by side, against one after the other, and the whole
// installer run against the JVM runs it makes, measured in one run:
//
//   real      SEARCH_ALL over this machine's real JVMs (the walk of "/" included), with the
//             probes side by side and one at a time: the same homes, and the two times.
//   slow      SEARCH_ALL over 12 stand-in candidates whose probes take 0.6 s each (goal: at
//             most 2.5 s on 8 or more processors), side by side and one at a time, instant,
//             slow and slow in reverse order: the same output every time.
//   memory    the peak memory of a process that verifies 8 candidates at once, each of which
//             writes far more than its bound (goal: under 32 MB).
//   launch    the sample installer (verify one JVM, then launch the program) against running
//             that JVM twice directly (the verification class, then the program), pairwise
//             by round; the median of the ratios (goal: at most 1.05).
//
// With --other-launcher, the launch part measures an installer packed with that launcher (an
// earlier build, say) in the same rounds.
//
//   build/bench/probe_bench [real|slow|memory|launch|all] [--rounds N] [--other-launcher FILE]
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_process.h"
#include "driver/launcher.h"
#include "jvm/candidate_verification.h"
#include "jvm/jvm_file.h"
#include "jvm/jvm_files.h"
#include "jvm/jvm_match.h"
#include "jvm/verify_marker.h"
#include "platform/platform_impl.h"
#include "tagfile/tag_file.h"

namespace fs = std::filesystem;

namespace {

using bench::median;
using bench::Run;
using bench::runProcess;

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void writeFile(const fs::path& path, const std::string& text, bool executable = false) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
  if (executable) chmod(path.c_str(), 0755);
}

// Descriptions owned beside the set that uses them.
struct Search {
  std::vector<std::unique_ptr<TagFile>> tags;
  JVMFiles set;

  void describe(const std::string& desc, const std::string& exe, const std::string& property) {
    tags.emplace_back(new TagFile());
    TagFile& t = *tags.back();
    t.setTagValue("DESC", SString(desc.c_str()));
    t.setTagValue("JVM_EXE", SString(exe.c_str()));
    t.setTagValue("JVM_PROPERTIES", SString(property.c_str()));
    t.setTagValue("CLASSPATH", SString("-classpath "));
    t.setTagValue("VERIFY_TIMEOUT", SString("20"));
    set.addJVMFile(new JVMFile(t));
  }
  // The homes found, in order; the time the search took.
  std::vector<std::string> searchAll(unsigned parallel, double& seconds) {
    set.setParallelProbes(parallel);
    JVMMatchPtrDeque matches;
    const double start = now();
    set.searchAll(matches, false);
    seconds = now() - start;
    std::vector<std::string> homes;
    for (long i = 0; i < matches.count; ++i) {
      homes.push_back(std::string(matches.at(i)->getHome().c_str()) + " (" +
                      matches.at(i)->getTagFile().getTagValue("DESC", 0).c_str() + ")");
    }
    return homes;
  }
};

void setUp(const fs::path& work) {
  Launcher::m_launcherFileName = SString((work / "launcher").c_str());
  PlatformImpl::setSystemTempDir(SString(work.c_str()));
  PlatformImpl::hideUI(0);
}

void benchReal(const fs::path& work) {
  setUp(work);
  Search search;
  search.describe("any Java runtime", "bin/java", "java.version=...");
  search.set.setVerifyClass(SString(("\"" + std::string(VERIFY_JAR) + "\"").c_str()),
                            SString("\"Verify\""));
  std::printf("real: SEARCH_ALL of this machine (the walk of \"/\" and every bin/java on it)\n");
  double oneByOne = 0, sideBySide = 0;
  search.searchAll(1, oneByOne);  // warms the caches
  const std::vector<std::string> sequential = search.searchAll(1, oneByOne);
  const std::vector<std::string> parallel =
      search.searchAll(CandidateVerification::defaultParallel(), sideBySide);
  for (const std::string& home : parallel) std::printf("  %s\n", home.c_str());
  std::printf("  one at a time: %.3f s; side by side (%u at once): %.3f s; %zu JVMs, %s\n",
              oneByOne, CandidateVerification::defaultParallel(), sideBySide, parallel.size(),
              parallel == sequential ? "the same homes in the same order" : "DIFFERENT homes");
}

// Twelve stand-in candidates under a tree of their own: each probe waits, then answers.
void layOutSlow(const fs::path& tree, const std::string& exe) {
  for (int i = 0; i < 12; ++i) {
    const fs::path home = tree / ("h" + std::to_string(i));
    writeFile(home / exe,
              "#!/bin/sh\nd=\"${0%/" + exe +
                  "}\"\nsleep \"$(cat \"$d/delay\")\"\necho " VERIFY_MARKER "\necho " +
                  (i % 3 == 0 ? "no" : "yes") + "\n",
              true);
  }
}

void benchSlow(const fs::path& work) {
  setUp(work);
  const fs::path tree = work / "slow-tree";
  const std::string exe = "bin/slow-java";
  layOutSlow(tree, exe);
  Search search;
  search.describe("Slow", exe, "bench.answer=yes");
  search.set.setVerifyClass(SString("\"/nowhere.jar\""), SString("\"Verify\""));
  StringDeque roots;
  roots.push_back(SString(tree.c_str()));
  search.set.setSearchRoots(roots);
  auto delays = [&](std::function<double(int)> seconds) {
    for (int i = 0; i < 12; ++i) {
      writeFile(tree / ("h" + std::to_string(i)) / "delay", std::to_string(seconds(i)) + "\n");
    }
  };
  std::printf("slow: SEARCH_ALL over 12 candidates whose probes take 0.6 s (%u processors)\n",
              std::thread::hardware_concurrency());
  delays([](int) { return 0.0; });
  double instant = 0;
  const std::vector<std::string> reference = search.searchAll(1, instant);
  struct Variant {
    const char* name;
    std::function<double(int)> seconds;
  };
  const Variant variants[] = {{"slow", [](int) { return 0.6; }},
                              {"slow in reverse order", [](int i) { return 0.05 * (12 - i); }}};
  for (const Variant& v : variants) {
    delays(v.seconds);
    double sequential = 0, parallel = 0;
    const std::vector<std::string> one = search.searchAll(1, sequential);
    const std::vector<std::string> side =
        search.searchAll(CandidateVerification::defaultParallel(), parallel);
    std::printf("  %-22s one at a time %.2f s, side by side %.2f s%s; output %s\n", v.name,
                sequential, parallel, std::string(v.name) == "slow" ? " (goal <= 2.5)" : "",
                one == reference && side == reference ? "the same as with instant probes"
                                                      : "DIFFERENT");
  }
}

// The child of the memory benchmark: 8 candidates that flood both streams, verified at once.
int childFlood(const std::string& treeText) {
  const fs::path tree = treeText;
  setUp(tree.parent_path());
  Search search;
  search.describe("Flood", "bin/flood-java", "bench.answer=yes");
  search.set.setVerifyClass(SString("\"/nowhere.jar\""), SString("\"Verify\""));
  StringDeque roots;
  roots.push_back(SString(tree.c_str()));
  search.set.setSearchRoots(roots);
  double seconds = 0;
  search.searchAll(8, seconds);
  return 0;
}

void benchMemory(const fs::path& work) {
  const fs::path tree = work / "flood-tree";
  for (int i = 0; i < 8; ++i) {
    writeFile(tree / ("h" + std::to_string(i)) / "bin/flood-java",
              "#!/bin/sh\nyes >&2 & exec yes\n", true);
  }
  Run run = runProcess({bench::ownExecutable("probe_bench"), "--child-flood", tree.string()});
  std::printf("memory: 8 probes at once, each flooding both streams: peak %.1f MB (goal < 32), "
              "%.2f s\n",
              run.peakMegabytes(), run.seconds);
}

// The sample installer, packed for the benchmark with one description and one hint: it
// verifies this machine's JDK and launches the sample's program.
void benchLaunch(const fs::path& work, int rounds, const std::string& otherLauncher) {
  const fs::path sample = fs::path(EXAMPLES_DIR) / "sample-installer";
  const std::string java = std::string(TEST_JAVA_HOME) + "/bin/java";
  writeFile(work / "jvm.tag", "DESC: OpenJDK\nJVM_EXE: bin/java\nUSE_ENVIRONMENT: 0\nPATH_HINT: " +
                                  std::string(TEST_JAVA_HOME) +
                                  "\nJVM_PROPERTIES:\n  os.name=Linux\n  java.vm.name=OpenJDK...\n/:\n"
                                  "CLASSPATH: \"-classpath \"\nCLASSPATH_SEPARATOR: :\nSYSTEM: -D\n"
                                  "SYSTEM_SEPARATOR: =\n");
  auto packWith = [&](const std::string& launcher, const fs::path& installer) {
    Run pack = runProcess({LAUNCHER_PACK, "create", "-o", installer.string(), launcher,
                           "instructions:1:" + (sample / "instructions.tag").string(),
                           "jvm:10:" + (work / "jvm.tag").string(),
                           "launch-script:20:" + (sample / "launch.tag").string(),
                           std::string("classpath-jar:30:") + SAMPLE_JAR,
                           std::string("verify-jar:40:") + VERIFY_JAR});
    if (pack.exitStatus() != 0) {
      std::fprintf(stderr, "probe_bench: launcher-pack failed\n");
      std::exit(1);
    }
  };
  const fs::path installer = work / "installer";
  packWith(LAUNCHER_BINARY, installer);
  const std::vector<std::string> run = {installer.string(), "-tw:silent", "hello"};
  const fs::path otherInstaller = work / "other-installer";
  if (!otherLauncher.empty()) packWith(otherLauncher, otherInstaller);
  const std::vector<std::string> other = {otherInstaller.string(), "-tw:silent", "hello"};
  const std::vector<std::string> verify = {java, "-classpath", VERIFY_JAR, "Verify",
                                           "os.name", "java.vm.name"};
  const std::vector<std::string> program = {java, "-Dsample.jvm.desc=OpenJDK",
                                            "-Dsample.jvm.file=" + (work / "jvm.tag").string(),
                                            "-classpath", SAMPLE_JAR,
                                            "com.tarnwick.sample.SampleInstaller", "hello"};
  runProcess(run);  // warms the caches
  runProcess(verify);
  runProcess(program);
  if (!otherLauncher.empty()) runProcess(other);
  auto installerRun = [](const std::vector<std::string>& args) {
    Run r = runProcess(args);
    if (r.exitStatus() != 0) {
      std::fprintf(stderr, "probe_bench: the installer failed (%d)\n", r.exitStatus());
      std::exit(1);
    }
    return r.seconds;
  };
  std::vector<double> installerTimes, otherTimes, directTimes, ratios, otherRatios;
  for (int i = 0; i < rounds; ++i) {
    // The sides take turns at running first.
    double a = 0, b = 0, c = 0;
    const int sides = otherLauncher.empty() ? 2 : 3;
    for (int k = 0; k < sides; ++k) {
      const int side = (k + i) % sides;
      if (side == 0) a = installerRun(run);
      if (side == 1) b = runProcess(verify).seconds + runProcess(program).seconds;
      if (side == 2) c = installerRun(other);
    }
    installerTimes.push_back(a);
    directTimes.push_back(b);
    ratios.push_back(a / b);
    if (sides == 3) {
      otherTimes.push_back(c);
      otherRatios.push_back(c / b);
    }
  }
  std::printf("launch: the installer (verify one JVM, launch the program) against the two JVM "
              "runs, %d rounds\n",
              rounds);
  std::printf("  installer median %.1f ms, two direct runs median %.1f ms, pairwise ratio: "
              "median %.3f, best %.3f (goal <= 1.05)\n",
              1000 * median(installerTimes), 1000 * median(directTimes), median(ratios),
              *std::min_element(ratios.begin(), ratios.end()));
  if (!otherTimes.empty()) {
    std::printf("  the other launcher's installer median %.1f ms, pairwise ratio: median %.3f\n",
                1000 * median(otherTimes), median(otherRatios));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--child-flood") == 0) return childFlood(argv[2]);
  std::string which = "all";
  int rounds = 21;
  std::string otherLauncher;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--other-launcher" && i + 1 < argc) {
      otherLauncher = fs::absolute(argv[++i]).string();
    } else if (arg == "real" || arg == "slow" || arg == "memory" || arg == "launch" ||
               arg == "all") {
      which = arg;
    } else {
      std::fprintf(stderr,
                   "usage: probe_bench [real|slow|memory|launch|all] [--rounds N] "
                   "[--other-launcher FILE]\n");
      return 2;
    }
  }
  // Outside the temporary directories, which the walk of "real" skips.
  const fs::path work =
      fs::path(bench::ownExecutable("probe_bench")).parent_path() / "probe-bench-work";
  fs::remove_all(work);
  fs::create_directories(work);
  setenv("LANG", "C", 1);
  setenv("TMPDIR", work.c_str(), 1);
  if (which == "all" || which == "slow") benchSlow(work);
  if (which == "all" || which == "memory") benchMemory(work);
  if (which == "all" || which == "launch") benchLaunch(work, rounds, otherLauncher);
  if (which == "all" || which == "real") benchReal(work);
  PlatformImpl::cleanup();
  fs::remove_all(work);
  return 0;
}
