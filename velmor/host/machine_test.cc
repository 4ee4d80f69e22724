/*
 * Checks how the simulated machine's configuration is parsed from drive texts and environment
 * variables, which defaults fill the gaps, and what a child process is handed. The parsing tests
 * work on local values only. The environment test changes variables of the process and the child
 * test replaces the running configuration, so both undo their changes before they end.
 */
#include "host/machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace os2host {
namespace {

TEST(ParseDrives, ReadsEveryForm) {
  std::vector<DriveConfig> drives;
  std::string error;
  // The text mixes accepted spellings: a lower-case letter, a blank before ";", an empty directory
  // for a drive without medium, and a free count that needs more than 32 bits.
  ASSERT_TRUE(parseDrives("c=/tmp/c; D=/tmp/d,fat ;A=,FAT,removable;E=/e,CDFS,removable,readonly;"
                          "F=/f,full;G=/g,HPFS,free=5000000000",
                          drives, error))
      << error;
  ASSERT_EQ(drives.size(), 6u);
  EXPECT_EQ(drives[0].letter, 'C');
  EXPECT_EQ(drives[0].hostDir, "/tmp/c");
  EXPECT_EQ(drives[0].fsName, "HPFS");
  EXPECT_EQ(drives[1].fsName, "FAT");
  EXPECT_EQ(drives[2].hostDir, "");
  EXPECT_TRUE(drives[2].removable);
  EXPECT_TRUE(drives[3].readOnly);
  EXPECT_EQ(drives[3].fsName, "CDFS");
  EXPECT_TRUE(drives[4].full);
  EXPECT_TRUE(drives[5].fixedFree);
  EXPECT_EQ(drives[5].freeBytes, 5000000000ull);

  // The round trip compares formatted texts, since DriveConfig declares no equality operator.
  std::vector<DriveConfig> again;
  ASSERT_TRUE(parseDrives(formatDrives(drives), again, error)) << error;
  EXPECT_EQ(formatDrives(again), formatDrives(drives));
}

TEST(ParseDrives, RefusesBadEntriesKeepingThoseBefore) {
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {
      {"no equals sign", "C=/c;D"},
      {"two letters", "C=/c;DE=/d"},
      {"a digit", "C=/c;1=/d"},
      {"relative directory", "C=/c;D=d"},
      {"letter twice", "C=/c;c=/d"},
      {"unknown option", "C=/c;D=/d,HPFS,floppy"},
      {"bad free count", "C=/c;D=/d,free=12k"},
  };
  for (const Case& c : cases) {
    std::vector<DriveConfig> drives;
    std::string error;
    EXPECT_FALSE(parseDrives(c.text, drives, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    // Each text starts with the good entry "C=/c", so exactly one drive must survive. ASSERT stops
    // here, before drives[0] is read from an empty vector.
    ASSERT_EQ(drives.size(), 1u) << c.name;
    EXPECT_EQ(drives[0].letter, 'C') << c.name;
  }
}

TEST(MachineConfig, DefaultsFollowTheBootDrive) {
  MachineConfig config;
  config.bootDrive = 'D';
  EXPECT_EQ(config.userProfilePath(), "D:\\OS2\\OS2.INI");
  EXPECT_EQ(config.systemProfilePath(), "D:\\OS2\\OS2SYS.INI");
  EXPECT_EQ(config.desktopPath(), "D:\\DESKTOP");
  config.userProfile = "C:\\X.INI";
  EXPECT_EQ(config.userProfilePath(), "C:\\X.INI");
}

TEST(MachineConfig, ReadsTheEnvironment) {
  setenv("OS2HOST_DRIVES", "C=/c;Q=/q,FAT", 1);
  setenv("OS2HOST_BOOT", "q:", 1);
  setenv("OS2HOST_CODEPAGE", "IBM-943", 1);
  setenv("OS2HOST_PATH", "/bin1::/bin2", 1);
  MachineConfig config = configFromEnvironment();
  EXPECT_EQ(config.drives.size(), 2u);
  EXPECT_EQ(config.bootDrive, 'Q');
  EXPECT_EQ(config.codePage, "IBM-943");
  // The empty entry between the two colons is dropped and does not become a directory.
  EXPECT_EQ(config.programPath, (std::vector<std::string>{"/bin1", "/bin2"}));
  // "none" is stored as 0, which bootLetter() then reads as 'C'.
  setenv("OS2HOST_BOOT", "none", 1);
  EXPECT_EQ(configFromEnvironment().bootDrive, 0);
  for (const char* name : {"OS2HOST_DRIVES", "OS2HOST_BOOT", "OS2HOST_CODEPAGE", "OS2HOST_PATH"}) unsetenv(name);
  EXPECT_EQ(configFromEnvironment().codePage, "IBM850");
}

TEST(MachineConfig, ChildrenSeeTheRunningConfiguration) {
  MachineConfig config;
  config.drives.push_back(DriveConfig{'C', "/c", "HPFS", false, false, false, false, 0});
  config.bootDrive = 'C';
  configure(config);
  // Inherited values of the machine's own variables must be replaced, while PATH passes through
  // untouched.
  std::vector<std::string> env = childEnvironment({"PATH=/bin", "OS2HOST_DRIVES=stale", "OS2HOST_BOOT=Z"});
  EXPECT_NE(std::find(env.begin(), env.end(), "PATH=/bin"), env.end());
  EXPECT_NE(std::find(env.begin(), env.end(), "OS2HOST_DRIVES=C=/c,HPFS"), env.end());
  EXPECT_NE(std::find(env.begin(), env.end(), "OS2HOST_BOOT=C"), env.end());
  EXPECT_EQ(std::find(env.begin(), env.end(), "OS2HOST_BOOT=Z"), env.end());
  // The configuration is shared by the whole process, so the default one is put back for later
  // tests.
  configure(MachineConfig{});
}

}  // namespace
}  // namespace os2host
