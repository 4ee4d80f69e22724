#include <dirent.h>
#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/launcher.h"
#include "platform/directory_read_ahead.h"
#include "platform/file_navigator.h"
#include "platform/mount_table.h"
#include "platform/platform_impl.h"
#include "platform/test_support/platform_fixtures.h"
#include "support/log_capture.h"
#include "support/own_root.h"
#include "support/scoped_env.h"
#include "support/scratch_directory.h"
#include "support/solaris_mount_table.h"

using test_support::LogCapture;
using test_support::ScopedEnv;
using test_support::ScratchDirectory;

namespace {

using Events = std::vector<std::string>;

// Records what the walk shows it: "D <dir>" when a directory is about to be listed, "F <path>"
// for every other entry. onFile, when set, acts on each file (its number counts from 1) and
// gives the answer of processFile.
class Recorder : public FileNavigator {
 public:
  explicit Recorder(unsigned readers = 0) : FileNavigator(true, readers) {}
  bool processFile(const SString& path) override { return file(path.c_str()); }
  bool skipDirectory(const SString& dir) override {
    events.push_back(std::string("D ") + dir.c_str());
    return false;
  }
  bool file(const std::string& path) {
    events.push_back("F " + path);
    ++files;
    return onFile ? onFile(path, files) : false;
  }
  std::function<bool(const std::string&, long)> onFile;
  Events events;
  long files = 0;
};

// The walk as it ran before directories were read ahead: each directory opened and read
// when the walk takes it from the stack, reporting to the same recorder.
bool plainWalk(const std::string& root, Recorder& recorder) {
  std::vector<std::string> pending{root};
  bool stop = false;
  while (!pending.empty() && !stop) {
    std::string current = pending.back();
    pending.pop_back();
    recorder.skipDirectory(current.c_str());
    DIR* listing = opendir(current.c_str());
    if (listing == nullptr) continue;
    std::string prefix = current.back() == '/' ? current : current + "/";
    while (!stop) {
      struct dirent* entry = readdir(listing);
      if (entry == nullptr) break;
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      // The listing's type where it gives one, as the walk always took it.
      bool isDirectory = entry->d_type != DT_UNKNOWN
                             ? entry->d_type == DT_DIR
                             : FileNavigator::isDirectory((prefix + name).c_str());
      if (isDirectory) {
        pending.push_back(prefix + name);
      } else {
        stop = recorder.file(prefix + name);
      }
    }
    closedir(listing);
  }
  return stop;
}

std::string joined(const Events& events) {
  std::string text;
  for (const std::string& e : events) text += e + "\n";
  return text;
}

// The entries of a directory in the order the system lists them, as (name, is directory).
std::vector<std::pair<std::string, bool>> listing(const std::string& dir) {
  std::vector<std::pair<std::string, bool>> entries;
  DIR* d = opendir(dir.c_str());
  while (struct dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat info;
    lstat((dir + "/" + name).c_str(), &info);
    entries.emplace_back(name, S_ISDIR(info.st_mode));
  }
  closedir(d);
  return entries;
}

// What the walk must show for dir: its files in listing order, then each subdirectory, the
// last listed first, each walked whole before the next.
void expectedWalk(const std::string& dir, Events& events) {
  events.push_back("D " + dir);
  auto entries = listing(dir);
  for (const auto& e : entries) {
    if (!e.second) events.push_back("F " + dir + "/" + e.first);
  }
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (it->second) expectedWalk(dir + "/" + it->first, events);
  }
}

class WalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetConsole();
    PlatformImpl::m_canceled = false;
    PlatformImpl::m_tempDir = "";
  }
  void TearDown() override {
    resetConsole();
    PlatformImpl::m_canceled = false;
    PlatformImpl::m_tempDir = "";
  }
  ScratchDirectory m_tree{"platform-test-", true};
};

TEST_F(WalkTest, FilesComeBeforeSubdirectoriesWhichComeInReverseListingOrder) {
  for (const char* f : {"a.txt", "b.txt", "c.txt", "d1/x", "d1/e/y", "d1/e/z", "d2/w", "d3/v",
                        "d3/f/g/h/deep"}) {
    m_tree.write(f);
  }
  m_tree.directory("empty");
  Events expected;
  expectedWalk(m_tree.path(), expected);
  for (unsigned readers : {0u, 1u, 8u}) {
    Recorder walker(readers);
    EXPECT_FALSE(walker.process(m_tree.path().c_str()));
    EXPECT_EQ(walker.events, expected) << readers << " readers";
  }
}

// Trees of the shapes that matter to the read-ahead, each built under its own directory.
void buildDeep(ScratchDirectory& tree, const std::string& top) {
  std::string dir = top;
  for (int depth = 0; depth < 300; ++depth) {
    dir += "/d";
    tree.write(dir + "/f" + std::to_string(depth));
    if (depth % 7 == 0) tree.write(dir + "-side/s/x");
    if (depth % 50 == 0) tree.directory(dir + "-empty");
  }
}

void buildWide(ScratchDirectory& tree, const std::string& top) {
  tree.directory(top);
  for (int i = 0; i < 2500; ++i) tree.write(top + "/file" + std::to_string(i));
  for (int i = 0; i < 300; ++i) {
    std::string sub = top + "/dir" + std::to_string(i);
    for (int k = 0; k < i % 4; ++k) tree.write(sub + "/f" + std::to_string(k));
    if (i % 10 == 0) tree.write(sub + "/inner/g");
    if (i % 13 == 0) tree.directory(sub);
  }
}

void buildWithLinks(ScratchDirectory& tree, const std::string& top) {
  tree.write(top + "/real/a/b/file");
  tree.write(top + "/real/c");
  for (int i = 0; i < 40; ++i) {
    std::string d = top + "/walk/d" + std::to_string(i);
    tree.write(d + "/plain");
    tree.symlink(d + "/to-real", tree.path(top + "/real"));
    tree.symlink(d + "/to-file", tree.path(top + "/real/c"));
    tree.symlink(d + "/dangling", tree.path(top + "/nothing"));
    tree.symlink(d + "/loop", tree.path(top + "/walk"));
    tree.symlink(d + "/relative", "../d0");
  }
}

// Many directories on several levels, some of them to be made unreadable or removed.
void buildBranching(ScratchDirectory& tree, const std::string& top) {
  for (int a = 0; a < 12; ++a) {
    for (int b = 0; b < 12; ++b) {
      std::string dir = top + "/a" + std::to_string(a) + "/b" + std::to_string(b);
      for (int f = 0; f < (a + b) % 6; ++f) tree.write(dir + "/f" + std::to_string(f));
      if ((a * 12 + b) % 9 == 0) {
        tree.write(dir + "/doomed/x/y");
        tree.write(dir + "/doomed/z");
      }
      if ((a * 12 + b) % 11 == 0) tree.write(dir + "/closed/secret/f");
      if ((a * 12 + b) % 17 == 0) tree.write(dir + "/unsearchable/inner/f");
    }
  }
}

TEST_F(WalkTest, ReadAheadReportsWhatThePlainWalkReportsInTheSameOrder) {
  PlatformImpl::hideUI(0);  // progress is counted, no dots printed
  struct ShapeCase {
    const char* name;
    std::function<void(ScratchDirectory&, const std::string&)> build;
  };
  const ShapeCase cases[] = {
      {"deep", buildDeep}, {"wide", buildWide}, {"links", buildWithLinks},
      {"branching", buildBranching}};
  for (const ShapeCase& c : cases) {
    c.build(m_tree, c.name);
    const std::string root = m_tree.path(c.name);
    Recorder plain;
    EXPECT_FALSE(plainWalk(root, plain));
    for (unsigned readers : {0u, 2u, 8u}) {
      Recorder walker(readers);
      EXPECT_FALSE(walker.process(root.c_str()));
      EXPECT_EQ(walker.events, plain.events) << c.name << ", " << readers << " readers";
    }
    // A root given with a separator, as the search gives it.
    Recorder plainWithSeparator;
    plainWalk(root + "/", plainWithSeparator);
    Recorder walker(8);
    walker.process((root + "/").c_str());
    EXPECT_EQ(walker.events, plainWithSeparator.events) << c.name;
  }
}

TEST_F(WalkTest, ReadAheadPassesOverUnreadableDirectoriesLikeThePlainWalk) {
  buildBranching(m_tree, "t");
  // Not readable at all; readable but not searchable (the entries are listed, nothing below
  // them can be reached); searchable but not readable.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(m_tree.path("t"))) {
    const std::string name = entry.path().filename().string();
    if (name == "closed") chmod(entry.path().c_str(), 0);
    if (name == "unsearchable") chmod(entry.path().c_str(), 0444);
    if (name == "b5") chmod(entry.path().c_str(), 0111);
  }
  const std::string root = m_tree.path("t");
  std::string seen = runUnprivileged([&] {
    Recorder plain;
    plainWalk(root, plain);
    Recorder walker(8);
    walker.process(root.c_str());
    return joined(plain.events) + "====\n" + joined(walker.events);
  });
  const size_t split = seen.find("====\n");
  ASSERT_NE(split, std::string::npos) << seen;
  const std::string plain = seen.substr(0, split);
  EXPECT_EQ(seen.substr(split + 5), plain);
  // The walk did meet each kind and got nothing from behind it.
  EXPECT_NE(plain.find("/closed\n"), std::string::npos);
  EXPECT_EQ(plain.find("/closed/secret"), std::string::npos);
  EXPECT_NE(plain.find("/unsearchable/inner\n"), std::string::npos);
  EXPECT_EQ(plain.find("/unsearchable/inner/f"), std::string::npos);
  EXPECT_EQ(plain.find("/b5/"), std::string::npos);
}

TEST_F(WalkTest, ReadAheadOfDirectoriesRemovedDuringTheWalkReportsWhatThePlainWalkReports) {
  // Two equal trees: the plain walk removes the doomed directories of one, the read-ahead
  // walk those of the other, at the same point of each walk. By then the readers have read
  // most of the tree, the doomed directories with it.
  for (const char* top : {"plain", "ahead"}) buildBranching(m_tree, top);
  auto removeDoomed = [](const std::string& top) {
    std::vector<std::filesystem::path> doomed;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
      if (entry.path().filename() == "doomed") doomed.push_back(entry.path());
    }
    for (const auto& path : doomed) std::filesystem::remove_all(path);
  };
  for (long removeAt : {1L, 40L, 200L}) {
    for (const char* top : {"plain", "ahead"}) {
      std::filesystem::remove_all(m_tree.path(top));
      buildBranching(m_tree, top);
    }
    Recorder plain;
    plain.onFile = [&](const std::string&, long n) {
      if (n == removeAt) removeDoomed(m_tree.path("plain"));
      return false;
    };
    plainWalk(m_tree.path("plain"), plain);
    Recorder walker(8);
    walker.onFile = [&](const std::string&, long n) {
      if (n == removeAt) removeDoomed(m_tree.path("ahead"));
      return false;
    };
    walker.process(m_tree.path("ahead").c_str());
    // The same files, in the same order. A directory read ahead lists what it held then: a
    // subdirectory removed after that is still taken from the stack, and yields nothing,
    // where the plain walk, listing later, never met it. Such visits are left out.
    auto withoutVanished = [](const Events& events, const std::string& from,
                              const std::string& to) {
      Events kept;
      for (std::string e : events) {
        if (!from.empty()) e.replace(e.find(from), from.size(), to);
        struct stat info;
        if (e[0] == 'D' && lstat(e.c_str() + 2, &info) != 0) continue;
        kept.push_back(e);
      }
      return kept;
    };
    Events expected = withoutVanished(plain.events, "/plain", "/ahead");
    Events seen = withoutVanished(walker.events, "", "");
    EXPECT_EQ(joined(seen), joined(expected)) << "removed at file " << removeAt;
    long doomedFiles = std::count_if(expected.begin(), expected.end(), [](const std::string& e) {
      return e[0] == 'F' && e.find("/doomed/") != std::string::npos;
    });
    EXPECT_LT(doomedFiles, 32) << "the removal hid files from both walks, at file " << removeAt;

  }
}

TEST_F(WalkTest, AStopFromTheWalkEndsItWithoutLaterCalls) {
  PlatformImpl::hideUI(0);  // progress is counted, no dots printed
  buildWide(m_tree, "t/wide");
  buildBranching(m_tree, "t/branching");
  const std::string root = m_tree.path("t");
  for (long stopAt : {1L, 700L, 2600L, 2900L}) {
    Recorder plain;
    plain.onFile = [&](const std::string&, long n) { return n == stopAt; };
    EXPECT_TRUE(plainWalk(root, plain));
    Recorder walker(8);
    walker.onFile = [&](const std::string&, long n) {
      EXPECT_LE(n, stopAt) << "a call after the stop";
      return n == stopAt;
    };
    EXPECT_TRUE(walker.process(root.c_str()));
    EXPECT_EQ(walker.events, plain.events) << "stop at file " << stopAt;
    EXPECT_EQ(walker.files, stopAt);

    // A cancel request that arrives during the walk ends it at the same point, as a
    // signal's handler would set it.
    Recorder canceled(8);
    canceled.onFile = [&](const std::string&, long n) {
      if (n == stopAt) PlatformImpl::m_canceled = true;
      return false;
    };
    EXPECT_FALSE(canceled.process(root.c_str()));
    PlatformImpl::m_canceled = false;
    EXPECT_EQ(canceled.events, plain.events) << "canceled at file " << stopAt;
  }
}

TEST_F(WalkTest, SymbolicLinksAreReportedAsFilesAndNeverFollowed) {
  m_tree.write("real/inside.txt");
  m_tree.symlink("walk/to-dir", m_tree.path("real"));
  m_tree.symlink("walk/to-file", m_tree.path("real/inside.txt"));
  m_tree.symlink("walk/dangling", m_tree.path("nothing"));
  m_tree.symlink("walk/loop", m_tree.path("walk"));
  Recorder walker;
  walker.process(m_tree.path("walk").c_str());
  std::sort(walker.events.begin(), walker.events.end());
  const std::string w = m_tree.path("walk");
  EXPECT_EQ(walker.events, (Events{"D " + w, "F " + w + "/dangling", "F " + w + "/loop",
                                   "F " + w + "/to-dir", "F " + w + "/to-file"}));
  EXPECT_FALSE(FileNavigator::isDirectory(m_tree.path("walk/to-dir").c_str()));
  EXPECT_TRUE(FileNavigator::isDirectory(m_tree.path("real").c_str()));
  EXPECT_FALSE(FileNavigator::isDirectory(m_tree.path("real/inside.txt").c_str()));
  EXPECT_FALSE(FileNavigator::isDirectory(m_tree.path("nothing").c_str()));
}

TEST_F(WalkTest, RootWithTrailingSeparatorGivesSinglePaths) {
  m_tree.write("sub/file");
  Recorder walker;
  walker.process((m_tree.path() + "/").c_str());
  EXPECT_EQ(walker.events, (Events{"D " + m_tree.path() + "/", "D " + m_tree.path("sub"),
                                   "F " + m_tree.path("sub/file")}));
}

TEST_F(WalkTest, ProgressAdvancesOncePerThousandFiles) {
  for (int i = 0; i < 2500; ++i)
    m_tree.write("many/" + std::to_string(i % 3) + "/f" + std::to_string(i));
  PlatformImpl::hideUI(0);
  Recorder walker;
  walker.process(m_tree.path("many").c_str());
  EXPECT_EQ(ui_progress, 2);
}

TEST_F(WalkTest, UnlistableDirectoryIsPassedOver) {
  m_tree.write("top/open/bin/java");
  m_tree.write("top/closed/bin/java");
  chmod(m_tree.path("top/closed").c_str(), 0);
  std::string seen = runUnprivileged([&] {
    Recorder walker;
    walker.process(m_tree.path("top").c_str());
    std::string text;
    for (const std::string& e : walker.events) text += e + "\n";
    return text;
  });
  const std::string t = m_tree.path("top");
  // The closed directory is taken from the stack but yields nothing.
  EXPECT_NE(seen.find("D " + t + "/closed\n"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("F " + t + "/closed/"), std::string::npos) << seen;
  EXPECT_NE(seen.find("F " + t + "/open/bin/java\n"), std::string::npos) << seen;
}

// Collects what the search reports; answers true from the stopAt-th report on.
class Listener : public FileFindListener {
 public:
  explicit Listener(size_t stopAt = 0) : m_stopAt(stopAt) {}
  bool foundFile(const SString& path) override {
    found.push_back(path.c_str());
    return m_stopAt != 0 && found.size() >= m_stopAt;
  }
  std::vector<std::string> found;

 private:
  size_t m_stopAt;
};

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST_F(WalkTest, SearchMatchesWholeTrailingPathComponents) {
  for (const char* f : {"opt/jdk/bin/java", "opt/jdk/xbin/java", "opt/jdk/bin/javac",
                        "opt/jre/bin/java", "usr/lib/jvm/jdk17/bin/java", "java"}) {
    m_tree.write(f);
  }
  StringDeque roots;
  roots.push_back(m_tree.path().c_str());
  StringDeque names;
  names.push_back("bin/java");
  Listener listener;
  EXPECT_FALSE(findFilesUnder(roots, names, listener));
  EXPECT_EQ(sorted(listener.found),
            (std::vector<std::string>{m_tree.path("opt/jdk/bin/java"), m_tree.path("opt/jre/bin/java"),
                                      m_tree.path("usr/lib/jvm/jdk17/bin/java")}));

  StringDeque longer;
  longer.push_back("jdk/bin/java");
  longer.push_back(m_tree.path("java").c_str());  // a name as long as the path never matches
  Listener second;
  findFilesUnder(roots, longer, second);
  EXPECT_EQ(second.found, (std::vector<std::string>{m_tree.path("opt/jdk/bin/java")}));
}

TEST_F(WalkTest, SearchSkipsTheTemporaryDirectories) {
  m_tree.write("opt/jdk/bin/java");
  m_tree.write("temp/twjA/bin/java");
  m_tree.write("tempx/bin/java");
  PlatformImpl::setSystemTempDir((m_tree.path("temp") + "/").c_str());
  StringDeque roots;
  roots.push_back(m_tree.path().c_str());
  StringDeque names;
  names.push_back("bin/java");
  Listener listener;
  findFilesUnder(roots, names, listener);
  EXPECT_EQ(sorted(listener.found), (std::vector<std::string>{m_tree.path("opt/jdk/bin/java"),
                                                              m_tree.path("tempx/bin/java")}));

  FindFiles walker(names, listener);
  EXPECT_TRUE(walker.skipDirectory("/var/tmp"));
  EXPECT_TRUE(walker.skipDirectory(m_tree.path("temp").c_str()));
  EXPECT_FALSE(walker.skipDirectory("/var"));
  EXPECT_FALSE(walker.skipDirectory("/var/tmpx"));
}

TEST_F(WalkTest, SearchSkipsTheDirectoryThatTemporaryEntriesGoInto) {
  // The directory the launcher's temporary entries go into is skipped: the one given with
  // -tw:tempdir, else TMPDIR, else /var/tmp/.
  m_tree.write("opt/jdk/bin/java");
  m_tree.write("envtemp/twjB/bin/java");
  m_tree.write("real/twjC/bin/java");
  m_tree.write("own/twjD/bin/java");
  m_tree.symlink("opt/link", m_tree.path("real"));
  struct SkipCase {
    const char* name;
    bool named;          // the temporary directory "own" given with -tw:tempdir
    std::string tmpdir;  // empty: unset
    std::vector<std::string> found;
  };
  const std::string java = "/bin/java";
  const SkipCase cases[] = {
      {"TMPDIR unset: the temporary directory given", true, "",
       {m_tree.path("envtemp/twjB") + java, m_tree.path("opt/jdk") + java,
        m_tree.path("real/twjC") + java}},
      {"the temporary directory given wins over TMPDIR", true, m_tree.path("envtemp"),
       {m_tree.path("envtemp/twjB") + java, m_tree.path("opt/jdk") + java,
        m_tree.path("real/twjC") + java}},
      {"TMPDIR with a trailing separator", false, m_tree.path("envtemp") + "/",
       {m_tree.path("opt/jdk") + java, m_tree.path("own/twjD") + java,
        m_tree.path("real/twjC") + java}},
      {"TMPDIR through a link: the directory it names", false, m_tree.path("opt/link"),
       {m_tree.path("envtemp/twjB") + java, m_tree.path("opt/jdk") + java,
        m_tree.path("own/twjD") + java}},
      {"TMPDIR unusable: /var/tmp/", false, m_tree.path("missing"),
       {m_tree.path("envtemp/twjB") + java, m_tree.path("opt/jdk") + java,
        m_tree.path("own/twjD") + java, m_tree.path("real/twjC") + java}},
  };
  StringDeque roots;
  roots.push_back(m_tree.path().c_str());
  StringDeque names;
  names.push_back("bin/java");
  for (const SkipCase& c : cases) {
    PlatformImpl::m_tempDir = "";
    if (c.named) PlatformImpl::setSystemTempDir(m_tree.path("own").c_str());
    ScopedEnv tmpdir("TMPDIR", c.tmpdir.empty() ? nullptr : c.tmpdir.c_str());
    Listener listener;
    findFilesUnder(roots, names, listener);
    EXPECT_EQ(sorted(listener.found), c.found) << c.name;
  }
  PlatformImpl::m_tempDir = "";
  // A temporary directory at the root does not hide the whole file system.
  ScopedEnv tmpdir("TMPDIR", "/");
  Listener listener;
  FindFiles walker(names, listener);
  EXPECT_FALSE(walker.skipDirectory("/"));
}

TEST_F(WalkTest, ListenerAnsweringTrueEndsTheSearchAtOnce) {
  for (int i = 0; i < 5; ++i) m_tree.write("a/d" + std::to_string(i) + "/bin/java");
  m_tree.write("b/bin/java");
  StringDeque roots;
  roots.push_back(m_tree.path("a").c_str());
  roots.push_back(m_tree.path("b").c_str());
  StringDeque names;
  names.push_back("bin/java");
  Listener listener(1);
  EXPECT_TRUE(findFilesUnder(roots, names, listener));
  EXPECT_EQ(listener.found.size(), 1u);

  Listener third(3);
  EXPECT_TRUE(findFilesUnder(roots, names, third));
  EXPECT_EQ(third.found.size(), 3u);
}

TEST_F(WalkTest, CancelStopsTheSearchButNotTheDeletion) {
  m_tree.write("t/bin/java");
  StringDeque roots;
  roots.push_back(m_tree.path("t").c_str());
  StringDeque names;
  names.push_back("bin/java");
  PlatformImpl::m_canceled = true;
  Listener listener;
  EXPECT_FALSE(findFilesUnder(roots, names, listener));
  EXPECT_TRUE(listener.found.empty());
  PlatformImpl::deleteFile(m_tree.path("t").c_str());
  EXPECT_FALSE(m_tree.exists("t"));
}

TEST_F(WalkTest, DeletionRemovesWholeTreesWithLinksAndEmptyDirectories) {
  m_tree.write("keep/precious.txt", "keep");
  for (const char* f : {"gone/a", "gone/b/c", "gone/b/d/e"}) m_tree.write(f);
  m_tree.directory("gone/empty/emptier");
  m_tree.symlink("gone/link", m_tree.path("keep"));
  DeleteFullDir deleter;
  EXPECT_FALSE(deleter.process(m_tree.path("gone").c_str()));
  EXPECT_FALSE(m_tree.exists("gone"));
  EXPECT_EQ(readFile(m_tree.path("keep/precious.txt")), "keep");
}

}  // namespace

namespace {

// In a child process: a mount namespace of its own, so that its mounts are seen by nobody
// else and go with it. Where that is not allowed, prints the SKIP line and returns false.
bool enterOwnMountNamespace() {
  std::string problem;
  if (!test_support::enterPrivateMountNamespace(&problem)) {
    std::printf("SKIP no mount namespace: %s\n", problem.c_str());
    return false;
  }
  return true;
}

TEST(DirectoryReadAheadTest, ReadersStopAtTheBoundAndTheWalkStillGetsEverything) {
  // Far more directories than the bound, all known after the first listing.
  ScratchDirectory tree{"platform-test-", true};
  const size_t bound = 64;
  for (size_t i = 0; i < bound + bound / 2; ++i) {
    const std::string dir = tree.path("d" + std::to_string(i));
    mkdir(dir.c_str(), 0755);
    mkdir((dir + "/sub").c_str(), 0755);
  }
  MountTable mounts;
  mounts.load();
  std::shared_ptr<DirectoryReadAhead> started = DirectoryReadAhead::start(mounts, {}, 4, bound);
  DirectoryReadAhead& reads = *started;
  DirectoryReadAhead::Node* root = reads.root(tree.path());
  const DirectoryListing& top = reads.take(root);
  ASSERT_EQ(top.count(), bound + bound / 2);
  std::vector<DirectoryReadAhead::Node*> pending;
  for (size_t i = 0; i < top.count(); ++i) pending.push_back(reads.subdirectory(root, i));
  reads.release(root, pending.size());
  const size_t held = reads.settledHeldDirectories();
  EXPECT_LE(held, bound);
  EXPECT_GT(held, bound / 2) << "the readers read ahead";
  // Visiting them all, in the walk's order, frees room for the rest.
  size_t visited = 0;
  while (!pending.empty()) {
    DirectoryReadAhead::Node* node = pending.back();
    pending.pop_back();
    const DirectoryListing& listing = reads.take(node);
    ++visited;
    size_t subdirectories = 0;
    for (size_t i = 0; i < listing.count(); ++i) {
      if (listing.isDirectory(i)) pending.push_back(reads.subdirectory(node, subdirectories++));
    }
    reads.release(node, subdirectories);
  }
  EXPECT_EQ(visited, 2 * (bound + bound / 2));
  EXPECT_EQ(reads.settledHeldDirectories(), 0u);
  reads.stop();
}

#if LAUNCHER_PLATFORM_LINUX
// The kernel's pseudo file systems, which the Linux build's mount table names (the POSIX
// build's table names Solaris' own: mount_table_posix_test.cc).

// Reports every file whose path ends with one of the names, and records every directory
// that the walk takes under /proc or /sys.
class WatchedSearch : public FindFiles {
 public:
  WatchedSearch(const StringDeque& names, FileFindListener& listener)
      : FindFiles(names, listener) {}
  bool skipDirectory(const SString& dir) override {
    const std::string path = dir.c_str();
    if (path.rfind("/proc/", 0) == 0 || path.rfind("/sys/", 0) == 0) inside.push_back(path);
    return FindFiles::skipDirectory(dir);
  }
  std::vector<std::string> inside;
};

TEST_F(WalkTest, TheSearchOfTheWholeFileSystemStaysOutOfProcAndSys) {
  // The whole file system of a root of the test's own, in a child process: a fresh /proc and
  // /sys, /dev, and a file of the test's. Names that /proc and /sys hold, the file too.
  if (!test_support::canHaveOwnRoot()) {
    GTEST_SKIP() << "a root of its own needs a private mount namespace, which needs root";
  }
  const std::string rootDir = m_tree.directory("root");
  std::string seen = runInChildProcess([&] {
    std::string problem;
    if (!test_support::enterOwnRoot(rootDir, {}, &problem, false)) {
      std::printf("no root of its own: %s\n", problem.c_str());
      return;
    }
    struct stat info;
    if (stat("/proc/self/status", &info) != 0 || stat("/sys/kernel", &info) != 0) {
      std::printf("no /proc/self/status or /sys/kernel\n");
      return;
    }
    test_support::writeFile("/plain/status", "");
    ScopedEnv tmpdir("TMPDIR", "/tmp");
    LogCapture log("/tmp/walk.log");
    PlatformImpl::hideUI(0);
    StringDeque names;
    for (const char* name : {"status", "cmdline", "uevent", "self/status"}) {
      names.push_back(name);
    }
    Listener listener;
    WatchedSearch search(names, listener);
    const bool stopped = search.process("/");
    std::printf("stopped=%d\n", stopped);
    for (const std::string& found : listener.found) std::printf("found %s\n", found.c_str());
    for (const std::string& dir : search.inside) std::printf("inside %s\n", dir.c_str());
    std::printf("====\n%s", log.contents().c_str());
  });
  ASSERT_NE(seen.find("stopped=0\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("found /plain/status\n"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("found /proc/"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("found /sys/"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("inside "), std::string::npos) << seen;
  const std::string text = seen.substr(seen.find("====\n"));
  EXPECT_NE(text.find("\nNot searching /proc (proc file system).\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nNot searching /sys (sysfs file system).\n"), std::string::npos) << text;
  size_t first = text.find("Not searching /proc ");
  EXPECT_EQ(text.find("Not searching /proc ", first + 1), std::string::npos) << "logged once";
}

TEST_F(WalkTest, PseudoFileSystemsMountedInTheTreeAreLeftOutAndOthersWalked) {
  // Mounts of our own, in a mount namespace of a child process: nobody else sees them and
  // they go with the child.
  for (const char* dir : {"t/proc", "t/sys", "t/devices", "t/memory"}) m_tree.directory(dir);
  m_tree.write("t/plain/cmdline");
  const std::string root = m_tree.path("t");
  std::string seen = runInChildProcess([&] {
    if (!enterOwnMountNamespace()) return;
    bool mounted = mount("proc", (root + "/proc").c_str(), "proc", 0, nullptr) == 0 &&
                   mount("sysfs", (root + "/sys").c_str(), "sysfs", 0, nullptr) == 0 &&
                   mount("devpts", (root + "/devices").c_str(), "devpts", 0, nullptr) == 0 &&
                   mount("tmpfs", (root + "/memory").c_str(), "tmpfs", 0, "size=64k") == 0;
    if (!mounted) {
      std::printf("SKIP cannot mount: %s\n", std::strerror(errno));
      return;
    }
    std::fclose(std::fopen((root + "/memory/cmdline").c_str(), "w"));
    LogCapture log(root + "/plain/walk.log");
    Recorder walker(8);
    walker.process(root.c_str());
    std::printf("%s====\n%s", joined(walker.events).c_str(), log.contents().c_str());
  });
  if (seen.rfind("SKIP ", 0) == 0) GTEST_SKIP() << seen;
  EXPECT_NE(seen.find("F " + root + "/memory/cmdline\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("F " + root + "/plain/cmdline\n"), std::string::npos) << seen;
  for (const char* pseudo : {"/proc/", "/sys/", "/devices/"}) {
    EXPECT_EQ(seen.find(root + pseudo), std::string::npos) << pseudo << "\n" << seen;
  }
  for (const std::string& line :
       {"Not searching " + root + "/proc (proc file system).",
        "Not searching " + root + "/sys (sysfs file system).",
        "Not searching " + root + "/devices (devpts file system)."}) {
    EXPECT_NE(seen.find("\n" + line + "\n"), std::string::npos) << line << "\n" << seen;
  }
  EXPECT_EQ(seen.find("(tmpfs file system)"), std::string::npos) << seen;
}

#endif  // LAUNCHER_PLATFORM_LINUX

TEST_F(WalkTest, WithoutAMountTableTheSearchSaysSoAndWalksEverything) {
  // In a mount namespace of a child process, an empty file system hides the system's table.
  for (const char* dir : {"t/proc", "t/memory"}) m_tree.directory(dir);
  const std::string root = m_tree.path("t");
  std::string table = MountTable::systemTablePath();
  const std::string tableTop = table.substr(0, table.find('/', 1));
  std::string seen = runInChildProcess([&] {
    if (!enterOwnMountNamespace()) return;
    if (mount("proc", (root + "/proc").c_str(), "proc", 0, nullptr) != 0 ||
        mount("tmpfs", (root + "/memory").c_str(), "tmpfs", 0, "size=64k") != 0 ||
        std::fclose(std::fopen((root + "/memory/cmdline").c_str(), "w")) != 0 ||
        mount("tmpfs", tableTop.c_str(), "tmpfs", 0, "size=64k") != 0) {
      std::printf("cannot mount: %s\n", std::strerror(errno));
      return;
    }
    LogCapture log(root + "/memory/walk.log");
    Recorder walker(8);
    // Into the proc file system: its first file ends the walk.
    walker.onFile = [&](const std::string& path, long) {
      return path.rfind(root + "/proc/", 0) == 0;
    };
    const bool stopped = walker.process(root.c_str());
    std::printf("stopped=%d\n%s====\n%s", stopped, joined(walker.events).c_str(),
                log.contents().c_str());
  });
  EXPECT_NE(seen.find("stopped=1\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("F " + root + "/memory/cmdline\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("\nCannot read the mount table (" + table + ": " + std::strerror(ENOENT) +
                      "); searching every file system.\n"),
            std::string::npos)
      << seen;
  EXPECT_EQ(seen.find("Not searching"), std::string::npos) << seen;
}

// Mounts a FUSE file system at dir that answers its start-up and nothing after it: whatever
// looks into it waits until the descriptor returned is closed. -1 when that cannot be done.
int mountUnansweredFileSystem(const std::string& dir) {
  int device = open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (device < 0) return -1;
  const std::string options =
      "fd=" + std::to_string(device) + ",rootmode=40000,user_id=0,group_id=0";
  if (mount("unanswered", dir.c_str(), "fuse", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    close(device);
    return -1;
  }
  alignas(8) char request[FUSE_MIN_READ_BUFFER];
  ssize_t length = read(device, request, sizeof request);
  fuse_in_header header;
  std::memcpy(&header, request, sizeof header);
  if (length < static_cast<ssize_t>(sizeof header + sizeof(fuse_init_in)) ||
      header.opcode != FUSE_INIT) {
    close(device);
    return -1;
  }
  fuse_init_in init;
  std::memcpy(&init, request + sizeof header, sizeof init);
  struct {
    fuse_out_header header;
    fuse_init_out init;
  } reply = {};
  reply.header.len = sizeof reply;
  reply.header.unique = header.unique;
  reply.init.major = FUSE_KERNEL_VERSION;
  reply.init.minor = std::min<uint32_t>(init.minor, FUSE_KERNEL_MINOR_VERSION);
  reply.init.max_write = 4096;
  reply.init.time_gran = 1;
  if (write(device, &reply, sizeof reply) != static_cast<ssize_t>(sizeof reply)) {
    close(device);
    return -1;
  }
  return device;
}

TEST_F(WalkTest, AStoppedWalkDoesNotWaitForAReaderStuckInADirectory) {
  // A network file system whose server is gone hangs whoever reads it. The walk stops at
  // its first file, while a reader is stuck in such a directory the walk never needed.
  m_tree.write("t/first");
  m_tree.directory("t/hanging");
  const std::string root = m_tree.path("t");
  std::string seen = runInChildProcess([&] {
    if (!enterOwnMountNamespace()) return;
    int device = mountUnansweredFileSystem(root + "/hanging");
    if (device < 0) {
      std::printf("SKIP no FUSE mount: %s\n", std::strerror(errno));
      return;
    }
#if !LAUNCHER_PLATFORM_LINUX
    // The POSIX build knows the mount point from /etc/mnttab: without the listing's types it
    // would have to examine the entry, and wait for the file system with the reader.
    std::string problem;
    if (!test_support::showMnttab(test_support::currentMnttab(), &problem)) {
      std::printf("SKIP no mount table: %s\n", problem.c_str());
      return;
    }
#endif
    alarm(20);  // a walk that waits for the reader ends here, and the test with it
    bool readerStuck = false;
    Recorder walker(8);
    walker.onFile = [&](const std::string&, long) {
      // The reader's request arrives at the file system, and stays unanswered.
      struct pollfd request = {device, POLLIN, 0};
      readerStuck = poll(&request, 1, 10000) == 1;
      return true;
    };
    bool stopped = walker.process(root.c_str());
    std::printf("returned stopped=%d stuck=%d\n%s", stopped, readerStuck,
                joined(walker.events).c_str());
    std::fflush(stdout);
    close(device);  // the stuck reader gets an error and ends
  });
  if (seen.rfind("SKIP ", 0) == 0) GTEST_SKIP() << seen;
  EXPECT_NE(seen.find("returned stopped=1 stuck=1\n"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("hanging"), std::string::npos) << seen;
}

}  // namespace
