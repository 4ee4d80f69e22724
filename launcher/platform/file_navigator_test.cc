#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_navigator.h"
#include "platform/platform_impl.h"
#include "platform/test_support/test_tree.h"

namespace {

using Events = std::vector<std::string>;

// Records what the walk shows it: "D <dir>" when a directory is about to be listed, "F <path>"
// for every other entry.
class Recorder : public FileNavigator {
 public:
  Recorder() : FileNavigator(true) {}
  bool processFile(const SString& path) override {
    events.push_back(std::string("F ") + path.c_str());
    return false;
  }
  bool skipDirectory(const SString& dir) override {
    events.push_back(std::string("D ") + dir.c_str());
    return false;
  }
  Events events;
};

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
  TestTree m_tree;
};

TEST_F(WalkTest, FilesComeBeforeSubdirectoriesWhichComeInReverseListingOrder) {
  for (const char* f : {"a.txt", "b.txt", "c.txt", "d1/x", "d1/e/y", "d1/e/z", "d2/w", "d3/v",
                        "d3/f/g/h/deep"}) {
    m_tree.file(f);
  }
  m_tree.dir("empty");
  Recorder walker;
  EXPECT_FALSE(walker.process(m_tree.root().c_str()));
  Events expected;
  expectedWalk(m_tree.root(), expected);
  EXPECT_EQ(walker.events, expected);
}

TEST_F(WalkTest, SymbolicLinksAreReportedAsFilesAndNeverFollowed) {
  m_tree.file("real/inside.txt");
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
  m_tree.file("sub/file");
  Recorder walker;
  walker.process((m_tree.root() + "/").c_str());
  EXPECT_EQ(walker.events, (Events{"D " + m_tree.root() + "/", "D " + m_tree.path("sub"),
                                   "F " + m_tree.path("sub/file")}));
}

TEST_F(WalkTest, ProgressAdvancesOncePerThousandFiles) {
  for (int i = 0; i < 2500; ++i) m_tree.file("many/" + std::to_string(i % 3) + "/f" + std::to_string(i));
  PlatformImpl::hideUI(0);
  Recorder walker;
  walker.process(m_tree.path("many").c_str());
  EXPECT_EQ(ui_progress, 2);
}

TEST_F(WalkTest, UnlistableDirectoryIsPassedOver) {
  m_tree.file("top/open/bin/java");
  m_tree.file("top/closed/bin/java");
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
    m_tree.file(f);
  }
  StringDeque roots;
  roots.push_back(m_tree.root().c_str());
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
  m_tree.file("opt/jdk/bin/java");
  m_tree.file("temp/twjA/bin/java");
  m_tree.file("tempx/bin/java");
  PlatformImpl::setSystemTempDir((m_tree.path("temp") + "/").c_str());
  StringDeque roots;
  roots.push_back(m_tree.root().c_str());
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
  m_tree.file("opt/jdk/bin/java");
  m_tree.file("envtemp/twjB/bin/java");
  m_tree.file("real/twjC/bin/java");
  m_tree.file("own/twjD/bin/java");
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
  roots.push_back(m_tree.root().c_str());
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
  for (int i = 0; i < 5; ++i) m_tree.file("a/d" + std::to_string(i) + "/bin/java");
  m_tree.file("b/bin/java");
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
  m_tree.file("t/bin/java");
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
  m_tree.file("keep/precious.txt", "keep");
  for (const char* f : {"gone/a", "gone/b/c", "gone/b/d/e"}) m_tree.file(f);
  m_tree.dir("gone/empty/emptier");
  m_tree.symlink("gone/link", m_tree.path("keep"));
  DeleteFullDir deleter;
  EXPECT_FALSE(deleter.process(m_tree.path("gone").c_str()));
  EXPECT_FALSE(m_tree.exists("gone"));
  EXPECT_EQ(readWholeFile(m_tree.path("keep/precious.txt")), "keep");
}

}  // namespace
