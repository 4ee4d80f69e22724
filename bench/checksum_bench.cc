// What the checksum list costs, measured against its peers side by side in one run:
//
//   check     the check that a normal run makes before anything runs, of an installer with
//             one 400 MB member and checksums (its script ends at once with EXIT), and
//             "-tw:check" of it, against `cat FILE > /dev/null` reading the same file once,
//             page cache warm. Goal: at most 1.2 times cat's time. Also the peak memory of
//             each, against that of "-tw:extract": no more.
//   extract   "-tw:extract" of an installer with one 400 MB member and checksums, against
//             `dd bs=61439` copying the same bytes out of the same file (the launcher's own
//             chunk size). Goal: the launcher's rate at least 0.8 of dd's.
//   sample    the sample installer run on this machine's JVM, packed with and without
//             checksums. Goal: the run with checksums within 5 % of the run without.
//
// Both sides run alternately, several rounds, real processes on real files; the best and
// the median time of each side and their ratio are printed.
//
//   build/bench/checksum_bench [check|extract|sample] [MEGABYTES]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_process.h"

namespace fs = std::filesystem;

namespace {

using bench::Run;

// Runs the program in the directory with its output thrown away, and ends the benchmark
// unless the program succeeded.
Run succeeded(const std::vector<std::string>& args, const std::string& directory) {
  Run run = bench::runProcess(args, directory);
  if (run.exitStatus() != 0) {
    std::fprintf(stderr, "checksum_bench: %s failed with status %d\n", args[0].c_str(),
                 run.exitStatus());
    std::exit(1);
  }
  return run;
}

// The times of a side's runs, and its peak memory: the largest of its runs.
struct Timing {
  std::vector<double> runs;
  long peakKilobytes = 0;
  void add(const Run& run) {
    runs.push_back(run.seconds);
    peakKilobytes = std::max(peakKilobytes, run.peakKilobytes);
  }
  double best() const { return *std::min_element(runs.begin(), runs.end()); }
  double median() const { return bench::median(runs); }
};

void report(const char* what, const char* left, const Timing& a, const char* right,
            const Timing& b, double megabytes) {
  std::printf("%s\n", what);
  for (const auto& side : {std::make_pair(left, &a), std::make_pair(right, &b)}) {
    std::printf("  %-34s best %8.3f s  median %8.3f s", side.first, side.second->best(),
                side.second->median());
    if (megabytes > 0) std::printf("  %7.0f MB/s", megabytes / side.second->best());
    std::printf("\n");
  }
}

// A launcher archive with one member, written with launcher-pack; returns the member's offset.
// With a script, the member comes after it.
long packMember(const fs::path& work, long megabytes, fs::path& installer,
                const std::string& script = std::string()) {
  fs::path member = work / "member.bin";
  {
    std::ofstream out(member, std::ios::binary);
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + 7);
    for (long i = 0; i < megabytes; ++i) {
      block[0] = static_cast<char>(i);
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }
  installer = work / "installer";
  std::vector<std::string> args = {LAUNCHER_PACK, "create", "-o", installer.string(),
                                   LAUNCHER_BINARY};
  if (!script.empty()) {
    std::ofstream(work / "script.tag") << script;
    args.push_back("instructions:2:" + (work / "script.tag").string());
  }
  args.push_back("application-archive:1:" + member.string());
  if (bench::runProcess(args, work.string()).exitStatus() != 0) {
    std::fprintf(stderr, "checksum_bench: launcher-pack failed\n");
    std::exit(1);
  }
  fs::remove(member);
  return static_cast<long>(fs::file_size(LAUNCHER_BINARY)) +
         (script.empty() ? 0L : static_cast<long>(script.size()));
}

void benchCheck(const fs::path& work, long megabytes, int rounds) {
  fs::path installer;
  packMember(work, megabytes, installer, "INSTRUCTIONS:\n  EXIT 0\n/:\n");
  const std::vector<std::string> normal = {installer.string(), "-tw:silent"};
  const std::vector<std::string> check = {installer.string(), "-tw:check"};
  const std::vector<std::string> extract = {installer.string(), "-tw:silent", "-tw:extract"};
  // cat's own output goes to /dev/null, as in `cat FILE > /dev/null`.
  const std::vector<std::string> cat = {"/bin/cat", installer.string()};
  Timing a, b, c;
  succeeded(cat, work.string());  // warms the page cache
  for (int i = 0; i < rounds; ++i) {
    for (int side = 0; side < 3; ++side) {
      switch ((side + i) % 3) {
        case 0:
          a.add(succeeded(normal, work.string()));
          break;
        case 1:
          b.add(succeeded(check, work.string()));
          break;
        default:
          c.add(succeeded(cat, work.string()));
          break;
      }
    }
  }
  fs::remove_all(work / "extract-out");
  fs::create_directories(work / "extract-out");
  const long extractPeakKilobytes =
      succeeded(extract, (work / "extract-out").string()).peakKilobytes;
  char what[160];
  std::snprintf(what, sizeof what,
                "check: an installer with a %ld MB member, checked before its script runs, "
                "%d rounds",
                megabytes, rounds);
  report(what, "normal run (check, then EXIT 0)", a, "cat FILE > /dev/null", c,
         static_cast<double>(megabytes));
  std::printf("  %-34s best %8.3f s  median %8.3f s  %7.0f MB/s\n", "-tw:check", b.best(),
              b.median(), static_cast<double>(megabytes) / b.best());
  std::printf("  normal run / cat: best %.2f, median %.2f (goal <= 1.20)\n", a.best() / c.best(),
              a.median() / c.median());
  std::printf("  -tw:check / cat:  best %.2f, median %.2f (goal <= 1.20)\n", b.best() / c.best(),
              b.median() / c.median());
  std::printf("  peak memory: normal run %ld kB, -tw:check %ld kB, -tw:extract %ld kB "
              "(goal: no more than -tw:extract)\n",
              a.peakKilobytes, b.peakKilobytes, extractPeakKilobytes);
}

void benchExtract(const fs::path& work, long megabytes, int rounds) {
  fs::path installer;
  const long offset = packMember(work, megabytes, installer);
  const long length = megabytes << 20;
  fs::create_directories(work / "launcher-out");
  fs::create_directories(work / "dd-out");
  const std::vector<std::string> launcher = {installer.string(), "-tw:silent", "-tw:extract"};
  const std::vector<std::string> dd = {
      "/bin/dd", "if=" + installer.string(), "of=" + (work / "dd-out/member.bin").string(),
      "bs=61439", "iflag=skip_bytes,count_bytes", "skip=" + std::to_string(offset),
      "count=" + std::to_string(length), "status=none"};
  Timing a, b;
  succeeded(launcher, (work / "launcher-out").string());  // warms the page cache
  succeeded(dd, (work / "dd-out").string());
  for (int i = 0; i < rounds; ++i) {
    // Each side writes a new file, as an installer does; the old one goes first, and the
    // sides take turns at running first.
    for (int side = 0; side < 2; ++side) {
      if ((side + i) % 2 == 0) {
        // -tw:extract writes nothing over what the last run left (the member, the checksum
        // list and the input file), so each run starts in an empty directory.
        fs::remove_all(work / "launcher-out");
        fs::create_directories(work / "launcher-out");
        sync();
        a.add(succeeded(launcher, (work / "launcher-out").string()));
      } else {
        fs::remove(work / "dd-out/member.bin");
        sync();
        b.add(succeeded(dd, (work / "dd-out").string()));
      }
    }
  }
  if (fs::file_size(work / "launcher-out/member.bin") !=
      fs::file_size(work / "dd-out/member.bin")) {
    std::fprintf(stderr, "checksum_bench: the two copies differ in size\n");
    std::exit(1);
  }
  char what[128];
  std::snprintf(what, sizeof what, "extract: a %ld MB member, %d rounds", megabytes, rounds);
  report(what, "-tw:extract, with checksums", a, "dd bs=61439", b, static_cast<double>(megabytes));
  std::printf("  rate of -tw:extract / rate of dd: best %.2f, median %.2f (goal >= 0.80)\n",
              b.best() / a.best(), b.median() / a.median());
}

void benchSample(const fs::path& work, int rounds) {
  const fs::path sample = fs::path(EXAMPLES_DIR) / "sample-installer";
  std::vector<std::string> files = {
      "instructions:1:" + (sample / "instructions.tag").string(),
      "jvm:10:" + (sample / "jvm-debian.tag").string(),
      "jvm:11:" + (sample / "jvm-solaris.tag").string(),
      "jvm:12:" + (sample / "jvm-any.tag").string(),
      "launch-script:20:" + (sample / "launch.tag").string(),
      std::string("classpath-jar:30:") + SAMPLE_JAR, std::string("verify-jar:40:") + VERIFY_JAR};
  for (const char* variant : {"with", "without"}) {
    std::vector<std::string> args = {LAUNCHER_PACK, "create", "-o",
                                     (work / variant).string(), LAUNCHER_BINARY};
    if (std::string(variant) == "without") args.push_back("--no-checksums");
    args.insert(args.end(), files.begin(), files.end());
    if (bench::runProcess(args, work.string()).exitStatus() != 0) std::exit(1);
  }
  Timing a, b;
  succeeded({(work / "with").string()}, work.string());
  for (int i = 0; i < rounds; ++i) {
    a.add(succeeded({(work / "with").string(), "hello"}, work.string()));
    b.add(succeeded({(work / "without").string(), "hello"}, work.string()));
  }
  char what[128];
  std::snprintf(what, sizeof what, "sample: the sample installer on this machine's JVM, %d rounds",
                rounds);
  report(what, "with checksums", a, "without checksums (--no-checksums)", b, 0);
  std::printf("  with / without: %.3f (goal <= 1.05)\n", a.median() / b.median());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string which = argc > 1 ? argv[1] : "all";
  const long megabytes = argc > 2 ? std::atol(argv[2]) : 400;
  char pattern[] = "/tmp/checksum-bench-XXXXXX";
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/checksum-bench-XXXXXX";
  std::vector<char> name(templ.begin(), templ.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) {
    std::perror(pattern);
    return 1;
  }
  const fs::path work = name.data();
  // The launcher's own temporary files go here too, so the machine's /var/tmp stays out of it.
  setenv("TMPDIR", work.c_str(), 1);
  setenv("LANG", "C", 1);
  if (which == "all" || which == "check") benchCheck(work, megabytes, 15);
  if (which == "all" || which == "extract") benchExtract(work, megabytes, 7);
  if (which == "all" || which == "sample") benchSample(work, 21);
  fs::remove_all(work);
  return 0;
}
