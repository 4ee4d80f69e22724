// The exhaustive search against GNU find, side by side in one run: the walk that SEARCH_ALL
// makes for an executable that exists nowhere, against `find <root> -path '*/x/bin/java'`.
//
//   1. On a made tree of directories (groups of 1,000 empty subdirectories, like a build
//      server's object trees or a home directory full of node_modules), grown to each size of
//      --dirs in turn: the search (in a process of its own, so that its peak memory is its
//      own), the same search without read-ahead threads, and find; medians of --runs runs, the
//      ratio (goal: at most 0.5), the search's peak memory (goal: at most 32 MB) and how the
//      time grows from one size to the next (goal: doubling the directories at most doubles
//      the time).
//   2. With the largest tree in place, the launcher itself (SEARCH_ALL of an input file, the
//      whole machine) against `find /`: time and the launcher's peak memory.
// With --cold, each side also runs once after the page, dentry and inode caches have been
// dropped (root only; says so when the system refuses).
//
//   walk_bench [--dirs N,N,...] [--runs N] [--cold] [--no-root] [--scratch DIR]
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench_process.h"
#include "core/string_deque.h"
#include "platform/directory_read_ahead.h"
#include "platform/file_navigator.h"
#include "platform/platform_impl.h"

namespace {

const char kMissingExecutable[] = "x/bin/java";
const long kSubdirectoriesPerGroup = 1000;

class CountingListener : public FileFindListener {
 public:
  bool foundFile(const SString&) override {
    ++found;
    return false;
  }
  long found = 0;
};

// The same search without read-ahead, to show what the threads bring.
class SequentialFind : public FileNavigator {
 public:
  explicit SequentialFind(const char* name) : FileNavigator(true, 0), m_name(name) {}
  bool processFile(const SString& path) override {
    size_t length = std::strlen(m_name);
    if (path.length() > length &&
        std::memcmp(path.c_str() + path.length() - length, m_name, length) == 0 &&
        path[path.length() - length - 1] == '/') {
      ++found;
    }
    return false;
  }
  long found = 0;

 private:
  const char* m_name;
};

// The child's side of a measured search: walks the root and ends.
int childWalk(const std::string& root, bool readAhead) {
  PlatformImpl::hideUI(0);  // progress is counted, no dots printed
  if (readAhead) {
    StringDeque roots;
    roots.push_back(root.c_str());
    StringDeque names;
    names.push_back(kMissingExecutable);
    CountingListener listener;
    findFilesUnder(roots, names, listener);
  } else {
    SequentialFind walker(kMissingExecutable);
    std::string withSeparator = root.back() == '/' ? root : root + "/";
    walker.process(withSeparator.c_str());
  }
  return 0;
}

using bench::median;
using bench::Run;

// Runs the program with its output thrown away; wall time and the peak memory of the
// process (ru_maxrss of the child that ended).
Run measure(const std::vector<std::string>& args) {
  Run run = bench::runProcess(args);
  if (run.exitStatus() != 0 && run.exitStatus() != 1) {
    std::fprintf(stderr, "walk_bench: %s ended with status %d\n", args[0].c_str(),
                 run.waitStatus);
    std::exit(1);
  }
  return run;
}

std::vector<std::string> searchCommand(const std::string& root, bool readAhead) {
  return {bench::ownExecutable("walk_bench"),
          readAhead ? "--child-walk" : "--child-walk-sequential", root};
}

std::vector<std::string> findCommand(const std::string& root) {
  return {"find", root, "-path", std::string("*/") + kMissingExecutable};
}

bool dropCaches() {
  sync();
  int file = open("/proc/sys/vm/drop_caches", O_WRONLY);
  if (file < 0) return false;
  bool done = write(file, "3\n", 2) == 2;
  close(file);
  return done;
}

// Grows the tree to the given number of directories below root: groups g0, g1, ... of
// kSubdirectoriesPerGroup empty directories each. Returns the number of directories made.
long growTree(const std::string& root, long wanted, long made) {
  mkdir(root.c_str(), 0755);
  for (long group = made / (kSubdirectoriesPerGroup + 1); made < wanted; ++group) {
    std::string top = root + "/g" + std::to_string(group);
    if (mkdir(top.c_str(), 0755) == 0) ++made;
    for (long sub = 0; sub < kSubdirectoriesPerGroup && made < wanted; ++sub) {
      std::string dir = top + "/d" + std::to_string(sub);
      if (mkdir(dir.c_str(), 0755) == 0) ++made;
    }
  }
  return made;
}

void removeTree(const std::string& root) {
  pid_t child = fork();
  if (child == 0) {
    execlp("rm", "rm", "-rf", root.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
}

struct Comparison {
  double search = 0;
  double find = 0;
  double peak = 0;
};

Comparison compare(const char* what, const std::vector<std::string>& ours,
                   const std::vector<std::string>& peer, const std::vector<std::string>* plain,
                   int runs, bool cold) {
  measure(ours);  // warm the caches
  measure(peer);
  std::vector<double> o, f, s, peaks;
  for (int i = 0; i < runs; ++i) {
    Run run = measure(ours);
    o.push_back(run.seconds);
    peaks.push_back(run.peakMegabytes());
    f.push_back(measure(peer).seconds);
    if (plain) s.push_back(measure(*plain).seconds);
  }
  Comparison result{median(o), median(f), *std::max_element(peaks.begin(), peaks.end())};
  std::printf("%-22s warm: search %.3f s, GNU find %.3f s, ratio %.2f (goal <= 0.5), "
              "peak %.1f MB (goal <= 32)",
              what, result.search, result.find, result.search / result.find, result.peak);
  if (plain) {
    double sequential = median(s);
    std::printf("; without read-ahead %.3f s, ratio %.2f", sequential, sequential / result.find);
  }
  std::printf("\n");
  if (!cold) return result;
  if (!dropCaches()) {
    std::printf("%-22s cold: the system does not allow dropping the caches\n", what);
    return result;
  }
  Run co = measure(ours);
  dropCaches();
  Run cf = measure(peer);
  std::printf("%-22s cold: search %.3f s, GNU find %.3f s, ratio %.2f, peak %.1f MB\n", what,
              co.seconds, cf.seconds, co.seconds / cf.seconds, co.peakMegabytes());
  return result;
}

std::string scratchDefault() {
  std::string dir = bench::ownExecutable("walk_bench");
  return dir.substr(0, dir.rfind('/')) + "/walk-bench-tree";
}

std::vector<long> sizesFrom(const std::string& text) {
  std::vector<long> sizes;
  size_t start = 0;
  while (start < text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    long size = std::atol(text.substr(start, comma - start).c_str());
    if (size > 0) sizes.push_back(size);
    start = comma + 1;
  }
  std::sort(sizes.begin(), sizes.end());
  return sizes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--child-walk") == 0) return childWalk(argv[2], true);
  if (argc == 3 && std::strcmp(argv[1], "--child-walk-sequential") == 0) {
    return childWalk(argv[2], false);
  }
  std::vector<long> sizes = {100000, 200000, 400000};
  int runs = 5;
  bool root = true;
  bool cold = false;
  // Not below the temporary directories: the search skips them.
  std::string scratch = scratchDefault();
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--dirs" && i + 1 < argc) {
      sizes = sizesFrom(argv[++i]);
    } else if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--no-root") {
      root = false;
    } else if (arg == "--cold") {
      cold = true;
    } else if (arg == "--scratch" && i + 1 < argc) {
      scratch = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: walk_bench [--dirs N,N,...] [--runs N] [--cold] [--no-root] "
                   "[--scratch DIR]\n");
      return 2;
    }
  }
  if (sizes.empty()) sizes.push_back(100000);
  std::printf("read-ahead threads: %u\n", DirectoryReadAhead::defaultReaders());
  removeTree(scratch);
  mkdir(scratch.c_str(), 0755);
  const std::string tree = scratch + "/tree";
  long made = 0;
  std::vector<Comparison> bySize;
  for (long size : sizes) {
    made = growTree(tree, size, made);
    sync();  // the new directories reach the disk before the clock runs
    std::string what = "tree of " + std::to_string(made) + " dirs";
    std::vector<std::string> plain = searchCommand(tree, false);
    bySize.push_back(
        compare(what.c_str(), searchCommand(tree, true), findCommand(tree), &plain, runs, cold));
  }
  for (size_t i = 1; i < sizes.size(); ++i) {
    std::printf("%ld -> %ld dirs (x%.2f): search time x%.2f, GNU find x%.2f (goal: search at most "
                "x%.2f)\n",
                sizes[i - 1], sizes[i], double(sizes[i]) / sizes[i - 1],
                bySize[i].search / bySize[i - 1].search, bySize[i].find / bySize[i - 1].find,
                double(sizes[i]) / sizes[i - 1]);
  }
  if (root) {
    // The launcher's own SEARCH_ALL of the whole machine, the tree included, for an
    // executable that exists nowhere: its peak memory is the launcher's alone, since no
    // candidate is ever run.
    const std::string description = scratch + "/nowhere.jvm";
    const std::string input = scratch + "/search-all.tag";
    std::ofstream(description) << "DESC: Nowhere\nJVM_EXE: " << kMissingExecutable
                               << "\nJVM_PROPERTIES: java.version=1...\nSEARCH_ALL: 1\n";
    std::ofstream(input) << "ACTION: SEARCH_ALL\nJVM: " << description << "\n";
    std::string what = "launcher, \"/\" + " + std::to_string(made);
    compare(what.c_str(), {LAUNCHER_BINARY, "-tw:silent", "-tw:in", input}, findCommand("/"),
            nullptr, runs, cold);
  }
  removeTree(scratch);
  return 0;
}
