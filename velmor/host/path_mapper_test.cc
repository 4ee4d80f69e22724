/*
 * Runs the path mapper against real directories and files below a temporary machine's drives. The
 * fixture builds a small mixed-case tree on C:, and the tests compare host paths, OS/2 paths and
 * error codes with it. Tests that need another drive, code page or program path change m_config,
 * and must call reconfigure() before they take a snapshot with currentMachine(), since a snapshot
 * already taken does not change.
 */
#include "host/path_mapper.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "host/test_machine.h"

namespace os2host {
namespace {

class PathMapperTest : public TestMachine {
 protected:
  // The base class goes first because the directories are made below the C: directory that it
  // provides. Mixed-case names let the tests tell the stored spelling from the requested one.
  void SetUp() override {
    TestMachine::SetUp();
    ASSERT_EQ(mkdir((m_cDir + "/Program Files").c_str(), 0777), 0);
    ASSERT_EQ(mkdir((m_cDir + "/Program Files/Tarnwick").c_str(), 0777), 0);
    writeHostFile("Program Files/Tarnwick/ReadMe.TXT", "x");
    writeHostFile("plain", "x");
  }
};

TEST_F(PathMapperTest, ResolvesWithoutRegardToCase) {
  struct Case {
    const char* name;
    const char* path;
    const char* host;  // relative to the C: directory
    const char* os2;
    bool exists;
  } cases[] = {
      {"exact", "C:\\Program Files\\Tarnwick\\ReadMe.TXT", "/Program Files/Tarnwick/ReadMe.TXT",
       "C:\\Program Files\\Tarnwick\\ReadMe.TXT", true},
      {"other case", "c:\\PROGRAM FILES\\tarnwick\\readme.txt", "/Program Files/Tarnwick/ReadMe.TXT",
       "C:\\Program Files\\Tarnwick\\ReadMe.TXT", true},
      {"forward slashes", "C:/program files/TARNWICK", "/Program Files/Tarnwick", "C:\\Program Files\\Tarnwick", true},
      {"dots", "C:\\Program Files\\.\\Tarnwick\\..\\..\\plain", "/plain", "C:\\plain", true},
      {"dot-dot stops at the root", "C:\\..\\..\\plain", "/plain", "C:\\plain", true},
      {"no drive is the boot drive", "\\PLAIN", "/plain", "C:\\plain", true},
      {"missing last component keeps its case", "C:\\Program Files\\New.Dat", "/Program Files/New.Dat",
       "C:\\Program Files\\New.Dat", false},
      {"root", "C:\\", "", "C:\\", true},
      {"drive only", "c:", "", "C:\\", true},
  };
  // The snapshot is held for the whole loop, since ResolvedPath::drive points into it.
  auto machine = currentMachine();
  for (const Case& c : cases) {
    ResolvedPath path = resolvePath(*machine, c.path);
    ASSERT_EQ(path.rc, NO_ERROR) << c.name;
    // For the root the expected host part is empty: the path is the drive's directory without a
    // trailing slash, while the OS/2 form keeps its backslash.
    EXPECT_EQ(path.hostPath, m_cDir + c.host) << c.name;
    EXPECT_EQ(path.os2Path, c.os2) << c.name;
    EXPECT_EQ(path.exists, c.exists) << c.name;
  }
}

TEST_F(PathMapperTest, ReportsOs2Errors) {
  struct Case {
    const char* name;
    const char* path;
    APIRET rc;
  } cases[] = {
      {"unknown drive", "Q:\\x", ERROR_INVALID_DRIVE},
      {"not a letter", "1:\\x", ERROR_INVALID_DRIVE},
      {"drive without medium", "A:\\x", ERROR_NOT_READY},
      {"missing directory", "C:\\nothere\\x", ERROR_PATH_NOT_FOUND},
      {"file used as directory", "C:\\plain\\x", ERROR_PATH_NOT_FOUND},
      {"wildcard", "C:\\*.txt", ERROR_INVALID_NAME},
      {"pipe character", "C:\\a|b", ERROR_INVALID_NAME},
      {"network name", "\\\\server\\share", ERROR_BAD_NETPATH},
      {"too long", nullptr, ERROR_FILENAME_EXCED_RANGE},
      {"empty", "", ERROR_PATH_NOT_FOUND},
  };
  // With "C:\" this makes 303 bytes, beyond CCHMAXPATH. The table marks the case with a null path
  // because the text is built at run time.
  std::string longPath = "C:\\" + std::string(300, 'x');
  auto machine = currentMachine();
  for (const Case& c : cases) {
    ResolvedPath path = resolvePath(*machine, c.path ? c.path : longPath.c_str());
    EXPECT_EQ(path.rc, c.rc) << c.name;
  }
}

TEST_F(PathMapperTest, DriveWhoseDirectoryIsGoneIsNotReady) {
  // This drive has a host directory configured, but the directory does not exist. It must report
  // the same error as a drive without medium.
  m_config.drives.push_back(drive('E', m_root + "/gone", "HPFS", false));
  reconfigure();
  EXPECT_EQ(resolvePath(*currentMachine(), "E:\\x").rc, ERROR_NOT_READY);
}

TEST_F(PathMapperTest, ParentResolutionKeepsThePattern) {
  ResolvedPath dir = resolveParent(*currentMachine(), "c:\\program files\\TARNWICK\\*.txt");
  ASSERT_EQ(dir.rc, NO_ERROR);
  EXPECT_EQ(dir.hostPath, m_cDir + "/Program Files/Tarnwick");
  // The "*" would be refused by resolvePath(); here it must come back unchanged, while the
  // directories before it take their stored case.
  EXPECT_EQ(dir.name, "*.txt");
}

TEST_F(PathMapperTest, NamesCompareInTheCodePage) {
  m_config.codePage = "IBM850";
  reconfigure();
  auto machine = currentMachine();
  // 0x81 is u-umlaut and 0x9A U-umlaut in code page 850.
  EXPECT_TRUE(sameNameIgnoringCase(*machine, "gr\x81n", "GR\x9AN"));
  // Case folding must not drop the accent: u-umlaut and "U" are different letters.
  EXPECT_FALSE(sameNameIgnoringCase(*machine, "gr\x81n", "GRUN"));
  // The host file name holds the raw code page byte 0x81. The path asks for 0x9A, so no exact
  // match exists and the directory scan has to find it.
  writeHostFile("gr\x81n", "x");
  ResolvedPath path = resolvePath(*machine, "C:\\GR\x9AN");
  ASSERT_EQ(path.rc, NO_ERROR);
  EXPECT_TRUE(path.exists);
  EXPECT_EQ(path.hostPath, m_cDir + "/gr\x81n");
}

// In a double-byte code page the second byte of a character may be 0x5C (the backslash) or
// 0x7C ("|"); it belongs to its character and neither separates nor spoils a name.
TEST_F(PathMapperTest, DoubleByteCharactersKeepTheirSecondByte) {
  m_config.codePage = "IBM-943";
  reconfigure();
  auto machine = currentMachine();
  ASSERT_EQ(mkdir((m_cDir + "/\x95\x5C").c_str(), 0777), 0);  // U+8868
  struct Case {
    const char* name;
    const char* path;
    APIRET rc;
    std::string hostPath;
  };
  // Files need not exist for NO_ERROR, as only the last component may be missing. In the final
  // case the name "x" plus 0x95 ends at the "/", and ".." then removes it, leaving the directory
  // made above.
  const Case cases[] = {
      {"0x5C second byte in a directory", "C:\\\x95\x5C\\file.txt", NO_ERROR,
       m_cDir + "/\x95\x5C/file.txt"},
      {"0x5C second byte ending the path", "C:\\\x95\x5C", NO_ERROR, m_cDir + "/\x95\x5C"},
      {"0x7C second byte in a name", "C:\\\x83\x7C.txt", NO_ERROR, m_cDir + "/\x83\x7C.txt"},
      {"a single-byte | still refused", "C:\\a|b.txt", ERROR_INVALID_NAME, ""},
      {"a lead byte at the end", "C:\\name\x95", NO_ERROR, m_cDir + "/name\x95"},
      // "/" is no second byte: it separates, and no host name ever holds it.
      {"a lead byte before /", "C:\\\x95/file.txt", ERROR_PATH_NOT_FOUND, ""},
      {"a lead byte before / and ..", "C:\\\x95\x5C\\x\x95/..", NO_ERROR, m_cDir + "/\x95\x5C"},
  };
  for (const Case& c : cases) {
    ResolvedPath path = resolvePath(*machine, c.path);
    EXPECT_EQ(path.rc, c.rc) << c.name;
    // After an error the path fields may be unset or partly filled, so only the code is compared.
    if (c.rc == NO_ERROR) {
      EXPECT_EQ(path.hostPath, c.hostPath) << c.name;
    }
  }

  // A name that does not convert (0x85 0x40 is no character) is upper-cased in its ASCII
  // characters only: the second byte "b" of 0x84 0x62 stays, as the character it belongs to
  // differs from 0x84 0x42.
  EXPECT_EQ(upperCaseName(*machine, "\x84" "b\x85\x40x"), "\x84" "b\x85\x40X");
  // Both names hold 0x85 0x40 and so fall back to the ASCII rule. Folding bytes blindly would turn
  // 0x62 into 0x42 and make two different characters equal.
  EXPECT_FALSE(sameNameIgnoringCase(*machine, "\x84" "b\x85\x40", "\x84" "B\x85\x40"));
}

TEST_F(PathMapperTest, FindsProgramsAndModulesByTheirHostNames) {
  std::string bin = m_root + "/bin";
  ASSERT_EQ(mkdir(bin.c_str(), 0777), 0);
  std::string tool = bin + "/eautil";
  // writeHostFile() takes names relative to the C: directory, so "../bin" reaches the directory
  // beside it, outside the simulated drive.
  writeHostFile("../bin/eautil", "#!/bin/sh\n");
  ASSERT_EQ(chmod(tool.c_str(), 0755), 0);
  // Neither this module nor "notexec" is given execute permission: the module must be found all
  // the same, the program must not.
  writeHostFile("../bin/wpinstal.so", "");
  writeHostFile("../bin/notexec", "");
  // The first directory does not exist, which shows that the search passes over it and goes on to
  // the next.
  m_config.programPath = {m_root + "/missing", bin};
  reconfigure();
  auto machine = currentMachine();
  APIRET rc = 0;
  EXPECT_EQ(findProgram(*machine, "EAUTIL.EXE", rc), tool);
  EXPECT_EQ(rc, NO_ERROR);
  EXPECT_EQ(findProgram(*machine, "eautil", rc), tool);
  EXPECT_EQ(findModule(*machine, "WPINSTAL.DLL", rc), bin + "/wpinstal.so");
  EXPECT_EQ(findProgram(*machine, "NOTEXEC.EXE", rc), "");
  EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);
  // No file of that name was made, so the search runs through both directories and fails.
  EXPECT_EQ(findModule(*machine, "NETAPI32.DLL", rc), "");
  EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);
  writeHostFile("tool.exe", "#!/bin/sh\n");
  ASSERT_EQ(chmod((m_cDir + "/tool.exe").c_str(), 0755), 0);
  // A name with a path keeps its extension and is matched on the drive without regard to case; the
  // program path plays no part.
  EXPECT_EQ(findProgram(*machine, "C:\\TOOL.EXE", rc), m_cDir + "/tool.exe");
}

}  // namespace
}  // namespace os2host
