// The JVM search with real JVMs: the user's home, the hints and the walk of the file system,
// the walk kept to a tree of the test's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "driver/launcher.h"
#include "jvm/jvm_file.h"
#include "jvm/jvm_files.h"
#include "jvm/jvm_match.h"
#include "launch/test_support.h"
#include "platform/platform_impl.h"
#include "support/log_capture.h"
#include "support/scratch_directory.h"
#include "tagfile/tag_file.h"

using test_support::LogCapture;
using test_support::ScratchDirectory;

namespace {

const std::string kJdk = TEST_JAVA_HOME;
const std::string kVerifyJar = VERIFY_JAR;
const std::string kSpecVersion = TEST_JAVA_SPEC_VERSION;

// A file named by the executable below the home that runs this machine's java.
void layOutCandidate(const ScratchDirectory& tree, const std::string& home,
                     const std::string& exe) {
  // The link carries the name that the description looks for, while its target is a working java.
  // The home that gets verified is therefore the directory in the tree, not the JDK's own.
  tree.symlink(home + "/" + exe, kJdk + "/bin/java");
}

class JVMSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Launcher::m_launcherFileName = SString(m_tree.path("launcher").c_str());
    PlatformImpl::setSystemTempDir(SString(m_temp.path().c_str()));
    // With the class set here, writeVerifyJar returns at once and the tests need no archive. No
    // environment is set either, so JAVA_HOME and PATH offer no candidates.
    m_set.setVerifyClass(SString(("\"" + kVerifyJar + "\"").c_str()), SString("\"Verify\""));
    StringDeque roots;
    // Only this subdirectory is walked, which keeps the result independent of the JVMs installed
    // on the machine.
    roots.push_back(SString(m_tree.path("search").c_str()));
    m_set.setSearchRoots(roots);
    // Made for every test, so that the root exists even where nothing is laid out below it.
    m_tree.directory("search");
  }

  // Adds a description; version empty: the JDK's own.
  TagFile& describe(const std::string& desc, const std::string& exe,
                    const std::vector<std::string>& hints, bool searchAll,
                    const std::string& version = "") {
    // Held by pointer, so a TagFile keeps its address when the vector grows; the JVMFile and the
    // returned reference both rely on that.
    m_tagFiles.emplace_back(new TagFile());
    TagFile& tags = *m_tagFiles.back();
    tags.setTagValue("DESC", SString(desc.c_str()));
    tags.setTagValue("JVM_EXE", SString(exe.c_str()));
    tags.setTagValue("JVM_PROPERTIES",
                     SString(("java.specification.version=" +
                              (version.empty() ? kSpecVersion : version)).c_str()));
    tags.setTagValue("CLASSPATH", SString("-classpath "));
    for (const std::string& hint : hints) tags.appendTagValue("PATH_HINT", SString(hint.c_str()));
    tags.setBoolTagValue("SEARCH_ALL", searchAll);
    m_set.addJVMFile(new JVMFile(tags));
    return tags;
  }

  static std::vector<std::string> homes(const JVMMatchPtrDeque& matches) {
    std::vector<std::string> result;
    for (long i = 0; i < matches.count; ++i) result.push_back(str(matches.at(i)->getHome()));
    return result;
  }

  ScratchDirectory m_tree{"launch-test-"};
  ScratchDirectory m_temp{"launch-test-"};
  LogCapture m_log;
  WorkingDirectoryGuard m_cwd;
  std::vector<std::unique_ptr<TagFile>> m_tagFiles;  // outlive the set, declared before it
  JVMFiles m_set;
};

// The first description's only hint leads nowhere, and its SEARCH_ALL ends the loop over the
// hints. The second description's hint names a real JDK and would match if it were tried, so the
// match in the tree shows that it was passed over.
TEST_F(JVMSearchTest, TheWalkFindsWhatNoHintNamesAndLaterDescriptionsAreNotTried) {
  const std::string exe = "bin/walked-java";
  layOutCandidate(m_tree, "search/found", exe);
  TagFile& first = describe("Walked", exe, {m_tree.path("nowhere")}, true);
  TagFile& second = describe("By hint", "bin/java", {kJdk}, false);
  JVMMatchPtrDeque matches;
  m_set.search(matches);
  EXPECT_EQ(homes(matches), (std::vector<std::string>{m_tree.path("search/found")}));
  ASSERT_EQ(matches.count, 1);
  EXPECT_EQ(&matches.at(0)->getTagFile(), &first);
  // An attempt leaves its home in the tag file even when it fails, as the next test checks for a
  // broken candidate. An empty value therefore means that there was no attempt.
  EXPECT_EQ(str(second.getTagValue("JVM_HOME")), "") << "the second description was tried";
  const std::string log = m_log.text();
  EXPECT_NE(log.find("Beginning exhaustive search\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Processing unverified matches."), std::string::npos)
      << "the first description's candidate is verified during the walk";
}

TEST_F(JVMSearchTest, CandidatesOfLaterDescriptionsWaitForTheEndOfTheWalk) {
  // The first description's candidate fails at once and is not kept; the second
  // description's candidate is verified once the walk is over.
  m_tree.write("search/broken/bin/first-java", "not a JVM\n", true);
  layOutCandidate(m_tree, "search/later", "bin/second-java");
  TagFile& first = describe("First", "bin/first-java", {}, true);
  TagFile& second = describe("Second", "bin/second-java", {}, false);
  JVMMatchPtrDeque matches;
  m_set.search(matches);
  EXPECT_EQ(homes(matches), (std::vector<std::string>{m_tree.path("search/later")}));
  ASSERT_EQ(matches.count, 1);
  EXPECT_EQ(&matches.at(0)->getTagFile(), &second);
  // The value shows that the broken home was tried, not that it matched.
  EXPECT_EQ(str(first.getTagValue("JVM_HOME")), m_tree.path("search/broken"));
  const std::string log = m_log.text();
  const size_t walk = log.find("Beginning exhaustive search\n");
  const size_t broken = log.find("Verifying JVM at " + m_tree.path("search/broken/bin/first-java"));
  // The message ends with a line break of its own and the log adds another, hence two.
  const size_t after = log.find("Processing unverified matches.\n\n");
  const size_t later = log.find("Verifying JVM at " + m_tree.path("search/later/bin/second-java"));
  ASSERT_NE(walk, std::string::npos) << log;
  ASSERT_NE(after, std::string::npos) << log;
  // The broken candidate is tried between the start of the walk and its end, the later
  // description's candidate only after it.
  EXPECT_TRUE(walk < broken && broken < after && after < later) << log;
  // The search for a second attempt starts one character past the first, so it can only find a
  // repeated one.
  const std::string again = "Verifying JVM at " + m_tree.path("search/broken");
  EXPECT_EQ(log.find(again, broken + 1), std::string::npos)
      << "the failed candidate is tried once\n" << log;
}

TEST_F(JVMSearchTest, WithoutSearchAllNothingIsWalked) {
  // A home that would match lies below the search root, so an empty result means that no walk took
  // place, not that a walk found nothing.
  layOutCandidate(m_tree, "search/found", "bin/java");
  describe("Nowhere", "bin/java", {m_tree.path("nowhere")}, false);
  JVMMatchPtrDeque matches;
  m_set.search(matches);
  EXPECT_EQ(matches.count, 0);
  const std::string log = m_log.text();
  EXPECT_NE(log.find("Initiating JVM search based on hints...\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Beginning exhaustive search"), std::string::npos) << log;
}

TEST_F(JVMSearchTest, TheUsersHomeComesFirstAndMayMatchALaterDescription) {
  m_set.setUserJavaHome(SString(kJdk.c_str()));
  // The description asks for a version other than the JDK's, so the user's home fails against it
  // and goes to the second description. Its hint names the same JDK but is not reached.
  describe("Old", "bin/java", {kJdk}, false, "1.3...");
  TagFile& second = describe("Current", "bin/java", {}, false);
  JVMMatchPtrDeque matches;
  m_set.search(matches);
  EXPECT_EQ(homes(matches), (std::vector<std::string>{kJdk}));
  ASSERT_EQ(matches.count, 1);
  EXPECT_EQ(&matches.at(0)->getTagFile(), &second);
  const std::string log = m_log.text();
  EXPECT_NE(log.find("Checking user specified Java home directory => " + kJdk + "\n"),
            std::string::npos) << log;
  // The missing line shows that the search ended with the user's home, before any hints.
  EXPECT_EQ(log.find("Initiating JVM search based on hints..."), std::string::npos) << log;
}

TEST_F(JVMSearchTest, SearchAllVerifiesEveryCandidateOrStopsAtTheFirst) {
  const std::string exe = "bin/all-java";
  layOutCandidate(m_tree, "search/one", exe);
  layOutCandidate(m_tree, "search/two", exe);
  m_tree.write("search/broken/" + exe, "not a JVM\n", true);
  // SEARCH_ALL is false on purpose: searchAll walks whatever the tag says, while search would not.
  describe("All", exe, {}, false);

  JVMMatchPtrDeque all;
  m_set.searchAll(all, false);
  std::vector<std::string> found = homes(all);
  // The order in which the walk visits directories is not fixed, so the homes are sorted before
  // they are compared. The broken candidate must be absent.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found,
            (std::vector<std::string>{m_tree.path("search/one"), m_tree.path("search/two")}));
  EXPECT_NE(m_log.text().find("Processing unverified matches.\n"), std::string::npos);

  // Stopping at the first: the match made during the walk reaches the caller.
  JVMMatchPtrDeque first;
  // The same set is searched again, which also relies on exhaustiveSearch clearing the homes that
  // the first walk collected.
  m_set.searchAll(first, true);
  ASSERT_EQ(first.count, 1);
  // Either home will do, depending on which the walk meets first; a broken candidate met before
  // them must not end the search.
  EXPECT_TRUE(str(first.at(0)->getHome()) == m_tree.path("search/one") ||
              str(first.at(0)->getHome()) == m_tree.path("search/two"))
      << str(first.at(0)->getHome());
}

}  // namespace
