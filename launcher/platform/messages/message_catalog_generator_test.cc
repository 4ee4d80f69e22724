/*
 * Runs the message catalog generator as a child process on scratch copies of the translation
 * sources. Sound sources must give exit status 0 and a finished out.cc; each spoiled source must
 * give status 1, a complaint that names its place, and no out.cc. The fixture copies the sources,
 * a case spoils one of them, and generate leaves the status and m_error to be checked.
 */
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/messages/catalog_rows.h"
#include "platform/test_support/platform_fixtures.h"
#include "support/scratch_directory.h"

using test_support::ScratchDirectory;

namespace {

// A copy of the real translation sources that a test may spoil, and the generator run on it.
class GeneratorTest : public ::testing::Test {
 public:
  void SetUp() override {
    for (const CatalogRow& row : kCatalogRows) {
      std::string name = std::string(row.code) + ".txt";
      m_tree.write("src/" + name,
                  readFile(std::string(MESSAGE_TRANSLATIONS_DIR) + "/" + name));
    }
  }
  // Runs the generator; returns its exit status and leaves its complaint in m_error.
  int generate() {
    // The quotes keep a path with blanks in one piece for the shell; the paths themselves must
    // hold no single quote.
    std::string command = std::string("'") + MESSAGE_CATALOG_GENERATOR + "' '" +
                          m_tree.path("src") + "' '" + m_tree.path("out.cc") + "' 2> '" +
                          m_tree.path("error") + "'";
    int status = std::system(command.c_str());
    m_error = readFile(m_tree.path("error"));
    // system returns a wait status, not the exit code. The -1 for a shell that did not exit
    // normally matches neither expected status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Lines count from 1, and the source must have at least that many. The line feed stays, so the
  // lines behind keep their numbers.
  void replaceLine(const std::string& code, int number, const std::string& line) {
    std::string path = m_tree.path("src/" + code + ".txt");
    std::string text = readFile(path);
    size_t start = 0;
    for (int i = 1; i < number; ++i) start = text.find('\n', start) + 1;
    size_t end = text.find('\n', start);
    m_tree.write("src/" + code + ".txt", text.replace(start, end - start, line));
  }

  ScratchDirectory m_tree{"platform-test-", true};
  std::string m_error;
};

TEST_F(GeneratorTest, GoodSourcesGiveTheCatalog) {
  EXPECT_EQ(generate(), 0) << m_error;
  std::string source = readFile(m_tree.path("out.cc"));
  EXPECT_NE(source.find("unixlauncher_msg_zh_TW"), std::string::npos);
  EXPECT_NE(source.find("msg_locale_table"), std::string::npos);
  EXPECT_FALSE(m_tree.exists("out.cc.partial"));
}

TEST_F(GeneratorTest, FaultySourcesStopTheBuildAndNameTheirPlace) {
  const std::string kTooManyLines = "it.txt:" + std::to_string(kCatalogMessageCount + 1) +
                                    ": more than " + std::to_string(kCatalogMessageCount) +
                                    " lines";
  struct FaultCase {
    const char* name;
    void (*spoil)(GeneratorTest&);
    const char* complaint;
  };
  const FaultCase cases[] = {
      {"missing file", [](GeneratorTest& t) { std::remove(t.m_tree.path("src/fi.txt").c_str()); },
       "fi.txt: cannot open"},
      {"wrong id", [](GeneratorTest& t) { t.replaceLine("de", 4, "5\tText"); },
       "de.txt:4: the line must begin with its id 4 and a tab"},
      {"empty message", [](GeneratorTest& t) { t.replaceLine("sv", 2, "2\t"); },
       "sv.txt:2: empty message"},
      {"character the encoding lacks",
       [](GeneratorTest& t) { t.replaceLine("fr", 36, "36\tErreur \xe2\x82\xac "); },
       "fr.txt:36: cannot encode in ISO-8859-1"},
      {"line too many",
       [](GeneratorTest& t) {
         // The temporary stream closes at the end of the statement, so the line is in the file
         // before the generator runs.
         std::ofstream(t.m_tree.path("src/it.txt"), std::ios::app)
             << kCatalogMessageCount + 1 << "\textra\n";
       },
       kTooManyLines.c_str()},
  };
  for (const FaultCase& c : cases) {
    // All cases share m_tree; this also brings back the fi.txt that the first case removes.
    SetUp();  // fresh sources
    c.spoil(*this);
    EXPECT_EQ(generate(), 1) << c.name;
    EXPECT_NE(m_error.find(c.complaint), std::string::npos) << c.name << ": " << m_error;
    EXPECT_FALSE(m_tree.exists("out.cc")) << c.name;
  }
}

}  // namespace
