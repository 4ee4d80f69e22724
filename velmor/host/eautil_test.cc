// The machine's EAUTIL.EXE, run as OS/2 runs it (DosExecPgm, a real process).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/file_store.h"
#include "host/test_machine.h"
#include "os2/os2.h"

namespace os2host {
namespace {

// Checks that splitting a file's EAs into a hold file (/S) and joining them back (/J) loses no
// byte, and that refused calls leave the attributes as they were. The tests that start the program
// create host files under m_cDir, attach EAs with give and run eautil on C: paths. They then read
// the result from the host side with eas and readHostFile, so program and checks meet only in the
// files. The last test covers a program that cannot be found.
class EautilTest : public TestMachine {
 protected:
  // Runs EAUTIL with an argument string; returns its result code (or 1000 + DosExecPgm's).
  ULONG eautil(const std::string& arguments) {
    // The argument block is two zero-terminated strings, program name and arguments, closed by one
    // more zero byte.
    std::string block = std::string("EAUTIL") + '\0' + arguments + '\0' + '\0';
    char failure[260] = {};
    // 99 is not TC_EXIT, so a call that reports success without filling the result still fails the
    // check below.
    RESULTCODES result = {99, 99};
    APIRET rc = DosExecPgm(failure, sizeof failure, EXEC_SYNC, block.data(), nullptr, &result, "EAUTIL.EXE");
    // The offset keeps start failures apart from the program's own codes, which are 0, 1 and 2 in
    // these tests.
    if (rc != NO_ERROR) return 1000 + rc;
    EXPECT_EQ(result.codeTerminate, static_cast<ULONG>(TC_EXIT));
    return result.codeResult;
  }

  std::vector<ExtendedAttribute> eas(const std::string& relative) {
    std::vector<ExtendedAttribute> list;
    EXPECT_EQ(listExtendedAttributes(HostFile{-1, m_cDir + "/" + relative}, list), NO_ERROR);
    return list;
  }

  void give(const std::string& relative, const std::vector<ExtendedAttribute>& list) {
    for (const ExtendedAttribute& ea : list)
      ASSERT_EQ(writeExtendedAttribute(HostFile{-1, m_cDir + "/" + relative}, ea), NO_ERROR);
  }
};

// Compares position by position. listExtendedAttributes sorts by name, so expected lists must be
// written in name order.
bool sameEas(const std::vector<ExtendedAttribute>& a, const std::vector<ExtendedAttribute>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].name != b[i].name || a[i].flags != b[i].flags || a[i].value != b[i].value) return false;
  return true;
}

TEST_F(EautilTest, SplitsAndJoinsByteExact) {
  writeHostFile("source file.txt", "data");
  writeHostFile("target.txt", "data");
  std::string binary;
  for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
  // The first value holds a zero byte, hence the explicit length 9 (4 bytes plus "Hello"), and the
  // second holds every byte value. Code that treated values as C strings would cut both short.
  std::vector<ExtendedAttribute> original = {
      {".LONGNAME", 0, std::string("\xFD\xFF\x05\x00Hello", 9)}, {".TYPE", FEA_NEEDEA, binary}, {"Z", 0, "z"}};
  give("source file.txt", original);
  writeHostFile("hold", "");  // the caller's temporary file exists already

  EXPECT_EQ(eautil("\"C:\\SOURCE FILE.TXT\" \"C:\\hold\" /S /R /P"), 0u);
  EXPECT_TRUE(sameEas(eas("source file.txt"), original)) << "/P keeps the file's EAs";
  std::string hold = readHostFile(m_cDir + "/hold");
  EXPECT_EQ(hold, encodeFea2List(original));

  EXPECT_EQ(eautil("\"C:\\target.txt\" \"C:\\hold\" /J /O /P"), 0u);
  EXPECT_TRUE(sameEas(eas("target.txt"), original));
  EXPECT_EQ(readHostFile(m_cDir + "/hold"), hold) << "/P keeps the hold file";

  writeHostFile("again", "");
  EXPECT_EQ(eautil("\"C:\\target.txt\" \"C:\\again\" /S /R /P"), 0u);
  EXPECT_EQ(readHostFile(m_cDir + "/again"), hold);
}

TEST_F(EautilTest, WithoutKeepOptionsMovesTheAttributes) {
  writeHostFile("f", "x");
  writeHostFile("g", "x");
  give("f", {{"A", 0, "1"}});
  EXPECT_EQ(eautil("C:\\f C:\\h /S"), 0u);
  EXPECT_TRUE(eas("f").empty());
  EXPECT_EQ(eautil("C:\\g C:\\h /J"), 0u);
  EXPECT_EQ(eas("g").size(), 1u);
  EXPECT_FALSE(hostExists(m_cDir + "/h"));
}

TEST_F(EautilTest, RefusesAndChangesNothing) {
  writeHostFile("plain", "x");
  writeHostFile("withea", "x");
  give("withea", {{"A", 0, "old"}});
  writeHostFile("holdfull", encodeFea2List({{"A", 0, "new"}}));
  std::string corrupt = encodeFea2List({{"B", 0, "value"}});
  // Byte 6 lies in the first entry's next-offset field (bytes 4 to 7), which becomes 100 << 16 =
  // 6553600, far past the end of this 19-byte list.
  corrupt[6] = 100;
  writeHostFile("corrupt", corrupt);
  struct Case {
    const char* name;
    const char* arguments;
  } cases[] = {
      {"file without EAs", "C:\\plain C:\\out /S /R /P"},
      {"hold file exists without /R", "C:\\withea C:\\holdfull /S /P"},
      {"EA exists without /O", "C:\\withea C:\\holdfull /J /P"},
      {"corrupt hold file", "C:\\withea C:\\corrupt /J /O /P"},
      {"missing data file", "C:\\none C:\\holdfull /J /O /P"},
      {"missing hold file", "C:\\withea C:\\none /J /O /P"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(eautil(c.arguments), 2u) << c.name;
    // Checked after every case, so a refusal that had already changed the EA shows up under that
    // case's name.
    EXPECT_TRUE(sameEas(eas("withea"), {{"A", 0, "old"}})) << c.name;
  }
  EXPECT_EQ(readHostFile(m_cDir + "/corrupt"), corrupt);
  EXPECT_FALSE(hostExists(m_cDir + "/out"));
  EXPECT_EQ(eautil("C:\\withea"), 1u) << "usage";
}

TEST_F(EautilTest, AMissingProgramIsReported) {
  m_config.programPath = {m_root};
  reconfigure();
  std::string block = std::string("EAUTIL") + '\0' + "a b /S" + '\0' + '\0';
  char failure[260] = {};
  RESULTCODES result = {};
  EXPECT_EQ(DosExecPgm(failure, sizeof failure, EXEC_SYNC, block.data(), nullptr, &result, "EAUTIL.EXE"),
            ERROR_FILE_NOT_FOUND);
  EXPECT_STREQ(failure, "EAUTIL.EXE");
}

}  // namespace
}  // namespace os2host
