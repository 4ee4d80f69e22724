// The profile calls of the simulated machine.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "host/test_machine.h"
#include "os2/os2.h"

namespace os2host {
namespace {

class ProfilesTest : public TestMachine {
 protected:
  // Sizes the value first, then reads it into a string of exactly that size. Null names pass
  // straight through, so a null key lists the key names of an application and two nulls list the
  // applications. The two marker strings keep a missing value and a failed read apart from real
  // contents.
  std::string query(HINI hini, const char* app, const char* key) {
    ULONG size = 0;
    if (!PrfQueryProfileSize(hini, app, key, &size)) return "<missing>";
    std::string value(size, '\0');
    ULONG got = size;
    // A zero-length value skips the data call and comes back as an empty string, distinct from
    // "<missing>". On entry `got` holds the capacity of the buffer.
    if (size && !PrfQueryProfileData(hini, app, key, &value[0], &got)) return "<unreadable>";
    return value;
  }

  // Counts entries whose names do not start with a dot, which also leaves out "." and "..". A
  // directory that cannot be opened counts as 0.
  size_t filesIn(const std::string& dir) {
    size_t count = 0;
    if (DIR* handle = opendir(dir.c_str())) {
      while (struct dirent* entry = readdir(handle))
        if (entry->d_name[0] != '.') ++count;
      closedir(handle);
    }
    return count;
  }
};

TEST_F(ProfilesTest, OpenWriteQueryDeleteClose) {
  HAB hab = WinInitialize(0);
  ASSERT_NE(hab, 0u);
  HINI hini = PrfOpenProfile(hab, "C:\\App.ini");
  ASSERT_NE(hini, 0u);
  // Nothing has been written yet, so opening alone must create the file.
  EXPECT_TRUE(hostExists(m_cDir + "/App.ini"));
  ASSERT_TRUE(PrfWriteProfileString(hini, "Tarnwick", "Version", "1.2.3"));
  ASSERT_TRUE(PrfWriteProfileString(hini, "Tarnwick", "Path", "C:\\TW"));
  ASSERT_TRUE(PrfWriteProfileString(hini, "Other", "Key", "v"));

  ULONG size = 0;
  ASSERT_TRUE(PrfQueryProfileSize(hini, "Tarnwick", "Version", &size));
  EXPECT_EQ(size, 6u);  // the terminator is stored
  char buffer[32];
  EXPECT_EQ(PrfQueryProfileString(hini, "Tarnwick", "Version", nullptr, buffer, sizeof buffer), 6u);
  EXPECT_STREQ(buffer, "1.2.3");
  // A buffer of 4 takes three characters and the zero. The returned count includes that zero, just
  // as the full read above gives 5 + 1 = 6.
  EXPECT_EQ(PrfQueryProfileString(hini, "Tarnwick", "Version", nullptr, buffer, 4), 4u);
  EXPECT_STREQ(buffer, "1.2");
  // With no default a missing key yields 0; with "dflt" the default is copied and counted like a
  // stored string, 4 + 1 = 5.
  EXPECT_EQ(PrfQueryProfileString(hini, "Tarnwick", "None", nullptr, buffer, sizeof buffer), 0u);
  EXPECT_EQ(PrfQueryProfileString(hini, "Tarnwick", "None", "dflt", buffer, sizeof buffer), 5u);
  EXPECT_STREQ(buffer, "dflt");
  // Each name ends with its own zero and one more zero ends the list: 8 + 5 + 1 = 14 bytes here
  // and 9 + 6 + 1 = 16 below. Names come in the order they were first written.
  EXPECT_EQ(query(hini, "Tarnwick", nullptr), std::string("Version\0Path\0\0", 14));
  EXPECT_EQ(query(hini, nullptr, nullptr), std::string("Tarnwick\0Other\0\0", 16));

  EXPECT_TRUE(PrfWriteProfileString(hini, "Tarnwick", "Version", nullptr));  // deletes the key
  EXPECT_EQ(query(hini, "Tarnwick", "Version"), "<missing>");
  EXPECT_FALSE(PrfWriteProfileString(hini, "Tarnwick", "Version", nullptr)) << "nothing to delete";
  // "Path" is still stored, so the application outlived the loss of "Version" and there is
  // something left to delete.
  EXPECT_TRUE(PrfWriteProfileString(hini, "Tarnwick", nullptr, nullptr));  // deletes the application
  EXPECT_EQ(query(hini, "Tarnwick", "Path"), "<missing>");
  EXPECT_EQ(query(hini, "Other", "Key"), std::string("v\0", 2));
  EXPECT_FALSE(PrfWriteProfileString(hini, nullptr, "Key", "v"));

  EXPECT_TRUE(PrfCloseProfile(hini));
  // Closing ends the handle, so a second close and a later write through it must both fail.
  EXPECT_FALSE(PrfCloseProfile(hini));
  EXPECT_FALSE(PrfWriteProfileString(hini, "A", "B", "C"));
  EXPECT_EQ(PrfOpenProfile(hab, "Q:\\x.ini"), 0u);
  // Opening a profile does not make missing directories, unlike the first write to the user or
  // system profile.
  EXPECT_EQ(PrfOpenProfile(hab, "C:\\nodir\\x.ini"), 0u);
  EXPECT_TRUE(WinTerminate(hab));
}

TEST_F(ProfilesTest, ValuesAreBinarySafeAndPersistAcrossProcesses) {
  // The explicit length is needed because the first byte is zero: without it the string would be
  // empty.
  std::string binary("\x00\x01\xFF\x00\x7F", 5);
  // The write happens in another process, so the value read by the parent can only have come from
  // the file, not from state kept in memory.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HINI hini = PrfOpenProfile(1, "C:\\BIN.INI");
    bool ok = hini && PrfWriteProfileData(hini, "App", "Key", binary.data(), static_cast<ULONG>(binary.size()));
    // _exit skips the exit handlers and the flushing of output buffers that the child copied from
    // the test process.
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  // The other letter case must lead to the file the child created as BIN.INI.
  HINI hini = PrfOpenProfile(1, "c:\\bin.ini");
  ASSERT_NE(hini, 0u);
  EXPECT_EQ(query(hini, "App", "Key"), binary);
  char buffer[8] = {};
  // Room for 5 means four raw bytes (00 01 FF 00) and the closing zero; the zeros inside the value
  // do not stop the copy.
  EXPECT_EQ(PrfQueryProfileString(hini, "App", "Key", nullptr, buffer, 5), 5u);
  EXPECT_EQ(std::memcmp(buffer, binary.data(), 4), 0);  // raw bytes, terminated within the buffer
  EXPECT_EQ(filesIn(m_cDir), 1u) << "no temporary file is left behind";
  PrfCloseProfile(hini);
}

TEST_F(ProfilesTest, TheUserProfileComesBeforeTheSystemProfile) {
  ASSERT_TRUE(PrfWriteProfileString(HINI_SYSTEMPROFILE, "App", "Both", "system"));
  ASSERT_TRUE(PrfWriteProfileString(HINI_SYSTEMPROFILE, "App", "SystemOnly", "system"));
  ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "App", "Both", "user"));
  // The test makes neither the files nor their directory; the writes above had to create them.
  EXPECT_TRUE(hostExists(m_cDir + "/OS2/OS2.INI"));
  EXPECT_TRUE(hostExists(m_cDir + "/OS2/OS2SYS.INI"));
  char buffer[32];
  ASSERT_NE(PrfQueryProfileString(HINI_PROFILE, "App", "Both", nullptr, buffer, sizeof buffer), 0u);
  EXPECT_STREQ(buffer, "user");
  ASSERT_NE(PrfQueryProfileString(HINI_PROFILE, "App", "SystemOnly", nullptr, buffer, sizeof buffer), 0u);
  EXPECT_STREQ(buffer, "system");
  // Only the combined handle HINI_PROFILE falls back to the system profile; asking the user
  // profile directly does not.
  EXPECT_EQ(PrfQueryProfileString(HINI_USERPROFILE, "App", "SystemOnly", nullptr, buffer, sizeof buffer), 0u);

  char user[260], system[260];
  PRFPROFILE names = {sizeof user, user, sizeof system, system};
  ASSERT_TRUE(PrfQueryProfile(1, &names));
  EXPECT_STREQ(user, "C:\\OS2\\OS2.INI");
  EXPECT_STREQ(system, "C:\\OS2\\OS2SYS.INI");
  // The path needs 14 characters and a zero, 15 bytes, so a size of 5 must fail the call instead
  // of giving a shortened name.
  PRFPROFILE small = {5, user, sizeof system, system};
  EXPECT_FALSE(PrfQueryProfile(1, &small));
}

TEST_F(ProfilesTest, ACorruptProfileIsRefusedAndLeftAlone) {
  // Contents with zero bytes carry an explicit length. Two applications of 21 bytes after the
  // 12-byte header make 54; one application with two 10-byte keys makes 12 + 11 + 20 = 43.
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {
      {"not a profile", "[ini]\nkey=value\n"},
      {"length past the end", std::string("OS2HPRF1\x01\x00\x00\x00\xFF\x00\x00\x00" "App", 15)},
      {"trailing bytes", std::string("OS2HPRF1\x00\x00\x00\x00junk", 16)},
      // Deleting the first copy of a name would bring the second to light.
      {"the same application twice",
       std::string("OS2HPRF1\x02\x00\x00\x00"
                   "\x03\x00\x00\x00" "App" "\x01\x00\x00\x00"
                   "\x01\x00\x00\x00" "k" "\x01\x00\x00\x00" "1"
                   "\x03\x00\x00\x00" "App" "\x01\x00\x00\x00"
                   "\x01\x00\x00\x00" "k" "\x01\x00\x00\x00" "2", 54)},
      {"the same key twice",
       std::string("OS2HPRF1\x01\x00\x00\x00"
                   "\x03\x00\x00\x00" "App" "\x02\x00\x00\x00"
                   "\x01\x00\x00\x00" "k" "\x01\x00\x00\x00" "1"
                   "\x01\x00\x00\x00" "k" "\x01\x00\x00\x00" "2", 43)},
  };
  // No profile call has succeeded yet to create this directory, and the loop writes OS2.INI into
  // it directly.
  ASSERT_EQ(mkdir((m_cDir + "/OS2").c_str(), 0777), 0);
  for (const Case& c : cases) {
    writeHostFile("bad.ini", c.content);
    EXPECT_EQ(PrfOpenProfile(1, "C:\\bad.ini"), 0u) << c.name;
    writeHostFile("OS2/OS2.INI", c.content);
    EXPECT_FALSE(PrfWriteProfileString(HINI_USERPROFILE, "A", "B", "C")) << c.name;
    ULONG size = 0;
    EXPECT_FALSE(PrfQueryProfileSize(HINI_USERPROFILE, "App", nullptr, &size)) << c.name;
    // The write was refused above, so the bytes must be exactly those put there, not a fresh
    // profile holding the new key.
    EXPECT_EQ(readHostFile(m_cDir + "/OS2/OS2.INI"), c.content) << c.name;
  }
}

}  // namespace
}  // namespace os2host
