// The exhaustive search against GNU find, side by side in one run: the walk that SEARCH_ALL
// makes for an executable that exists nowhere, against `find <root> -path '*/x/bin/java'`,
// on a tree of generated entries and on "/". Prints the median times and their ratio (the
// goal is at most 0.5). With --cold, also one run of each after the page, dentry and inode
// caches have been dropped (root only; says so when the system refuses).
//
//   walk_bench [--entries N] [--runs N] [--no-root] [--cold] [--scratch DIR]
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/string_deque.h"
#include "platform/directory_read_ahead.h"
#include "platform/file_navigator.h"
#include "platform/platform_impl.h"

namespace {

const char kMissingExecutable[] = "x/bin/java";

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

double seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

double timeSearch(const std::string& root) {
  StringDeque roots;
  roots.push_back(root.c_str());
  StringDeque names;
  names.push_back(kMissingExecutable);
  CountingListener listener;
  auto start = std::chrono::steady_clock::now();
  findFilesUnder(roots, names, listener);
  return seconds(std::chrono::steady_clock::now() - start);
}

double timeSequential(const std::string& root) {
  SequentialFind walker(kMissingExecutable);
  std::string withSeparator = root.back() == '/' ? root : root + "/";
  auto start = std::chrono::steady_clock::now();
  walker.process(withSeparator.c_str());
  return seconds(std::chrono::steady_clock::now() - start);
}

double timeFind(const std::string& root) {
  auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) {
    int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    dup2(devNull, 2);
    std::string pattern = std::string("*/") + kMissingExecutable;
    execlp("find", "find", root.c_str(), "-path", pattern.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return seconds(std::chrono::steady_clock::now() - start);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

bool dropCaches() {
  sync();
  int file = open("/proc/sys/vm/drop_caches", O_WRONLY);
  if (file < 0) return false;
  bool done = write(file, "3\n", 2) == 2;
  close(file);
  return done;
}

// A tree like an installed system's: nested directories of a few to a few hundred entries.
// Returns the number of entries made.
long makeTree(const std::string& root, long wanted) {
  mkdir(root.c_str(), 0755);
  long made = 0;
  char name[64];
  for (int top = 0; made < wanted; ++top) {
    std::string a = root + "/pkg" + std::to_string(top);
    mkdir(a.c_str(), 0755);
    ++made;
    for (int mid = 0; mid < 30 && made < wanted; ++mid) {
      std::string b = a + "/lib" + std::to_string(mid);
      mkdir(b.c_str(), 0755);
      ++made;
      for (int leaf = 0; leaf < 12 && made < wanted; ++leaf) {
        std::string c = b + "/share" + std::to_string(leaf);
        mkdir(c.c_str(), 0755);
        ++made;
        int files = 5 + (top * 7 + mid * 3 + leaf * 11) % 60;
        for (int f = 0; f < files && made < wanted; ++f) {
          std::snprintf(name, sizeof name, "/file-%d.dat", f);
          int fd = open((c + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
          if (fd >= 0) close(fd);
          ++made;
        }
      }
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

void compare(const char* what, const std::string& root, int runs, bool cold) {
  timeSearch(root);  // warm the caches
  timeFind(root);
  std::vector<double> ours, sequential, find;
  for (int i = 0; i < runs; ++i) {
    ours.push_back(timeSearch(root));
    find.push_back(timeFind(root));
    sequential.push_back(timeSequential(root));
  }
  double o = median(ours), f = median(find), s = median(sequential);
  std::printf("%-6s warm: search %.3f s, GNU find %.3f s, ratio %.2f (goal <= 0.5); "
              "without read-ahead %.3f s, ratio %.2f\n",
              what, o, f, o / f, s, s / f);
  if (!cold) return;
  if (!dropCaches()) {
    std::printf("%-6s cold: the system does not allow dropping the caches\n", what);
    return;
  }
  double co = timeSearch(root);
  dropCaches();
  double cf = timeFind(root);
  dropCaches();
  double cs = timeSequential(root);
  std::printf("%-6s cold: search %.3f s, GNU find %.3f s, ratio %.2f; without read-ahead "
              "%.3f s, ratio %.2f\n",
              what, co, cf, co / cf, cs, cs / cf);
}

std::string scratchDefault() {
  char self[4096];
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return "walk-bench-tree";
  self[length] = '\0';
  std::string dir(self);
  return dir.substr(0, dir.rfind('/')) + "/walk-bench-tree";
}

}  // namespace

int main(int argc, char** argv) {
  long entries = 520000;
  int runs = 5;
  bool root = true;
  bool cold = false;
  // Not below the temporary directories: the search skips them.
  std::string scratch = scratchDefault();
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--entries" && i + 1 < argc) {
      entries = std::atol(argv[++i]);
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
                   "usage: walk_bench [--entries N] [--runs N] [--no-root] [--cold] "
                   "[--scratch DIR]\n");
      return 2;
    }
  }
  PlatformImpl::hideUI(0);  // progress is counted, no dots printed
  std::printf("read-ahead threads: %u\n", DirectoryReadAhead::defaultReaders());
  removeTree(scratch);
  long made = makeTree(scratch, entries);
  std::printf("tree: %ld entries in %s\n", made, scratch.c_str());
  compare("tree", scratch, runs, cold);
  removeTree(scratch);
  if (root) compare("/", "/", runs, cold);
  return 0;
}
