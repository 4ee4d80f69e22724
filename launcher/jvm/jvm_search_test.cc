// The candidates that the walk of the file system collects for the description files, and the
// description files written for matches. No JVM runs here.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "jvm/jvm_file.h"
#include "jvm/jvm_files.h"
#include "jvm/jvm_match.h"
#include "launch/test_support.h"
#include "platform/platform_impl.h"
#include "support/scratch_directory.h"
#include "tagfile/tag_file.h"

using test_support::ScratchDirectory;

namespace {

std::vector<std::string> homesOf(const UnverifiedJVMMatch& candidates) {
  std::vector<std::string> homes;
  for (long i = 0; i < candidates.getJVMHomes().count; ++i)
    homes.push_back(str(candidates.getJVMHomes().at(i)));
  return homes;
}

// Description files with the given executables, owned by the test.
class Descriptions {
 public:
  explicit Descriptions(const std::vector<std::string>& executables) {
    for (const std::string& exe : executables) {
      m_tagFiles.emplace_back(new TagFile());
      m_tagFiles.back()->setTagValue("JVM_EXE", SString(exe.c_str()));
      // The set deletes the JVMFile; the pointer kept here only lets a test name a description by
      // its index.
      m_files.push_back(new JVMFile(*m_tagFiles.back()));
      m_set.addJVMFile(m_files.back());
    }
  }
  JVMFiles& set() { return m_set; }
  JVMFile* file(size_t i) { return m_files[i]; }

 private:
  std::vector<std::unique_ptr<TagFile>> m_tagFiles;  // outlive the set, declared first
  std::vector<JVMFile*> m_files;                     // owned by the set
  JVMFiles m_set;
};

// The set is never told to stop at the first match, so foundFile collects the homes of all
// descriptions, the first one included, and verifies none of them.
TEST(JVMSearchCandidates, FoundFilesBecomeHomesOfEveryDescriptionTheyEndWith) {
  struct Case {
    const char* name;
    std::vector<std::string> executables;
    std::vector<std::string> found;
    // Per entry of the unverified list: the description's index and its homes.
    std::vector<std::pair<size_t, std::vector<std::string>>> expected;
  };
  // In the case about first discovery, /opt/a/bin/java ends only with bin/java, so description 1
  // gets the first entry. /opt/b/jre/bin/java ends with both executables and gives /opt/b/jre to
  // description 1 and /opt/b to description 0. In the case about short paths, bin/java has the
  // executable's own 8 characters and in/java has 7, so no home is left over.
  const std::vector<Case> cases = {
      {"the executable and the separator before it are cut off",
       {"bin/java"},
       {"/opt/jdk/bin/java"},
       {{0, {"/opt/jdk"}}}},
      {"a path seen twice adds its home once",
       {"bin/java"},
       {"/opt/jdk/bin/java", "/usr/java/bin/java", "/opt/jdk/bin/java"},
       {{0, {"/opt/jdk", "/usr/java"}}}},
      {"two descriptions with the same executable both get the home",
       {"bin/java", "bin/java"},
       {"/opt/jdk/bin/java"},
       {{0, {"/opt/jdk"}}, {1, {"/opt/jdk"}}}},
      {"entries in order of first discovery",
       {"jre/bin/java", "bin/java"},
       {"/opt/a/bin/java", "/opt/b/jre/bin/java"},
       {{1, {"/opt/a", "/opt/b/jre"}}, {0, {"/opt/b"}}}},
      {"a path no longer than the executable is no candidate",
       {"bin/java"},
       {"bin/java", "in/java"},
       {}},
      {"a description without executable takes nothing", {""}, {"/opt/jdk/bin/java"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a set of its own, so no homes carry over from the case before.
    Descriptions descriptions(c.executables);
    // False lets the walk go on; collecting a home does not decide anything.
    for (const std::string& path : c.found)
      EXPECT_FALSE(descriptions.set().foundFile(SString(path.c_str())));
    const UnverifiedJVMMatchPtrDeque& unverified = descriptions.set().getUnverifiedMatches();
    // An assertion that ends the test, since the loop below would otherwise index past the end of
    // a shorter list.
    ASSERT_EQ(unverified.count, static_cast<long>(c.expected.size()));
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_TRUE(unverified.at(static_cast<long>(i))->equals(*descriptions.file(c.expected[i].first)));
      EXPECT_EQ(homesOf(*unverified.at(static_cast<long>(i))), c.expected[i].second);
    }
  }
}

// Entries follow the first recorded home, not the order of the descriptions: description 1 is
// recorded first and so comes first. Its second /b1 is dropped, which leaves /b1 and /b2.
TEST(JVMSearchCandidates, ARecordedCandidateJoinsTheEntryOfItsDescription) {
  Descriptions descriptions({"bin/java", "bin/java"});
  JVMFiles& set = descriptions.set();
  set.addUnverifiedMatch(descriptions.file(1), SString("/b1"));
  set.addUnverifiedMatch(descriptions.file(0), SString("/a1"));
  set.addUnverifiedMatch(descriptions.file(1), SString("/b2"));
  set.addUnverifiedMatch(descriptions.file(1), SString("/b1"));
  const UnverifiedJVMMatchPtrDeque& unverified = set.getUnverifiedMatches();
  ASSERT_EQ(unverified.count, 2);
  EXPECT_TRUE(unverified.at(0)->equals(*descriptions.file(1)));
  EXPECT_EQ(homesOf(*unverified.at(0)), (std::vector<std::string>{"/b1", "/b2"}));
  EXPECT_EQ(homesOf(*unverified.at(1)), (std::vector<std::string>{"/a1"}));
}

// Both matches share one TagFile, which holds the values of the latest write. Each file still has
// its own home, because writeNewJVMFile sets the tags and writes them out in the same call.
TEST(JVMMatchTest, EachWrittenDescriptionHoldsItsOwnHome) {
  ScratchDirectory temp{"launch-test-"};
  // Set before the first match is written, so that both files land in the scratch directory.
  PlatformImpl::setSystemTempDir(SString(temp.path().c_str()));
  TagFile description;
  description.setTagValue("DESC", SString("Shared"));
  description.setTagValue("JVM_EXE", SString("bin/java"));
  JVMMatch first(SString("/opt/one"), description);
  JVMMatch second(SString("/opt/two"), description);
  const SString firstPath = first.writeNewJVMFile();
  const SString secondPath = second.writeNewJVMFile();
  EXPECT_NE(str(firstPath), str(secondPath));
  // Searching backwards from position 0 can only succeed at the very start, which makes this a
  // test for the prefix.
  EXPECT_EQ(str(firstPath).rfind(temp.path() + "/twj", 0), 0u) << str(firstPath);
  // The files are read back only after both have been written, so a second write that disturbed
  // the first file would show here.
  for (const auto& written : {std::make_pair(firstPath, "/opt/one"), std::make_pair(secondPath, "/opt/two")}) {
    TagFile read(written.first);
    EXPECT_EQ(str(read.getTagValue("JVM_HOME")), written.second);
    EXPECT_EQ(str(read.getTagValue("JVM_FILE")), str(written.first));
    EXPECT_EQ(str(read.getTagValue("JVM_TEMP")), "0");
    EXPECT_EQ(str(read.getTagValue("DESC")), "Shared");
  }
  // Both are temporary files of the run.
  PlatformImpl::cleanup();
  EXPECT_FALSE(PlatformImpl::fileExists(firstPath));
  EXPECT_FALSE(PlatformImpl::fileExists(secondPath));
}

}  // namespace
