// The simulated Workplace Shell, checked through the shell calls and the profile records that
// a reader of the user profile sees.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "host/file_store.h"
#include "host/test_machine.h"
#include "host/workplace_records.h"
#include "os2/os2.h"

namespace os2host {
namespace {

// Reads the profile as an outside program would. titleInRecord and content take the raw bytes
// apart themselves instead of calling decodeAbstractRecord, so a mistake made alike in encoder and
// decoder would still show.
class WorkplaceTest : public TestMachine {
 protected:
  std::string value(const char* app, const std::string& key) {
    ULONG size = 0;
    // Failures come back as marker strings, so a failed comparison prints the reason; a missing
    // key and an unreadable one stay distinct.
    if (!PrfQueryProfileSize(HINI_USERPROFILE, app, key.c_str(), &size)) return "<missing>";
    std::string data(size, '\0');
    if (size && !PrfQueryProfileData(HINI_USERPROFILE, app, key.c_str(), &data[0], &size)) return "<unreadable>";
    return data;
  }

  HOBJECT desktop() { return WinQueryObject("<WP_DESKTOP>"); }

  // The title as a reader of "PM_Abstract:Objects" finds it: within L, after the class name
  // and 16 bytes, in the block named "WPAbstract", 17 bytes after the block name.
  std::string titleInRecord(HOBJECT object) {
    // The low 16 bits of the handle are the object's number: handle 0x2012A is looked up under
    // "12A".
    std::string record = value(kObjectsApp, objectKey(static_cast<USHORT>(object & 0xFFFF)));
    if (record.size() < 2) return "<no record>";
    size_t limit = static_cast<unsigned char>(record[0]) | static_cast<unsigned char>(record[1]) << 8;
    if (limit != record.size()) return "<bad length>";
    // Skips the 4 header bytes, the class name with its zero and 16 unused bytes. For "WPProgram"
    // the first block is at 4 + 9 + 1 + 16 = 30.
    size_t at = 4 + std::strlen(record.c_str() + 4) + 1 + 16;
    while (at + 4 <= limit) {
      size_t a = static_cast<unsigned char>(record[at]) | static_cast<unsigned char>(record[at + 1]) << 8;
      size_t b = static_cast<unsigned char>(record[at + 2]) | static_cast<unsigned char>(record[at + 3]) << 8;
      // 17 is the 11 bytes of "WPAbstract" with its zero, plus the 6 unused bytes before the
      // title.
      if (std::string(record.c_str() + at + 4) == "WPAbstract") return std::string(record.c_str() + at + 4 + 17);
      // `a` already counts the zero of the name, so 4 + a + b is the whole block.
      at += 4 + a + b;
    }
    return "<no WPAbstract>";
  }

  // The abstract objects of a folder's content record, in order.
  std::vector<HOBJECT> content(HOBJECT folder) {
    std::vector<HOBJECT> objects;
    std::string record = value(kFolderContentApp, folderContentKey(folder));
    if (record == "<missing>") return objects;
    // Low byte first: the entry 2A 01 00 00 becomes handle 0x2012A.
    for (size_t at = 0; at + 4 <= record.size(); at += 4)
      objects.push_back(0x20000 + static_cast<unsigned char>(record[at + 1]) * 256u +
                        static_cast<unsigned char>(record[at]));
    return objects;
  }
};

// The folder cases cover one leading zero dropped (0x30ABC) and just one of two dropped (0x300AB).
// In the object cases 0x0034 keeps a "0" for its high byte.
TEST(WorkplaceKeys, DeriveAsTheShellDoes) {
  struct FolderCase {
    ULONG handle;
    const char* key;
  } folders[] = {{0x3ABCD, "ABCD"}, {0x30ABC, "ABC"}, {0x300AB, "0AB"}, {0x30182, "182"}};
  for (const FolderCase& c : folders) EXPECT_EQ(folderContentKey(c.handle), c.key) << std::hex << c.handle;
  struct ObjectCase {
    USHORT number;
    const char* key;
  } objects[] = {{0x0105, "105"}, {0x12AB, "12AB"}, {0x0034, "034"}, {0x012A, "12A"}};
  for (const ObjectCase& c : objects) EXPECT_EQ(objectKey(c.number), c.key) << std::hex << c.number;
}

TEST(WorkplaceRecords, ReadOnlyWithinTheirLengths) {
  AbstractRecord record{"WPProgram", {{"WPObject", "x"}, abstractBlock("Title")}};
  std::string data;
  ASSERT_TRUE(encodeAbstractRecord(record, data));
  AbstractRecord back;
  ASSERT_TRUE(decodeAbstractRecord(data, back));
  std::string title;
  ASSERT_TRUE(titleOf(back, title));
  EXPECT_EQ(title, "Title");
  // Three bytes are gone while the stored length still counts them, so it points past the end of
  // the string.
  std::string cut = data.substr(0, data.size() - 3);
  EXPECT_FALSE(decodeAbstractRecord(cut, back)) << "L points past the end";
  // Two bytes cannot even hold the header, so the record is refused before its length is believed.
  EXPECT_FALSE(decodeAbstractRecord(std::string(2, '\xFF'), back));
}

TEST_F(WorkplaceTest, TheDesktopIsAFolderMadeOnFirstUse) {
  char path[261];
  ASSERT_TRUE(WinQueryActiveDesktopPathname(path, sizeof path));
  EXPECT_STREQ(path, "C:\\DESKTOP");
  EXPECT_TRUE(hostExists(m_cDir + "/DESKTOP"));
  HOBJECT handle = desktop();
  EXPECT_EQ(handle & 0xFFFF0000u, 0x30000u);
  // The path is found in lower case too, and gives the same handle as the object id.
  EXPECT_EQ(WinQueryObject("C:\\desktop"), handle);
  ASSERT_TRUE(WinQueryObjectPath(handle, path, sizeof path));
  EXPECT_STREQ(path, "C:\\DESKTOP");
  // "C:\DESKTOP" needs 11 bytes with its zero, so a buffer of 5 must fail rather than receive a
  // cut path.
  EXPECT_FALSE(WinQueryObjectPath(handle, path, 5));
  EXPECT_FALSE(WinDestroyObject(handle));
  EXPECT_FALSE(WinQueryActiveDesktopPathname(path, 4));
}

TEST_F(WorkplaceTest, ProgramObjectsAreAbstractObjectsInTheirFolder) {
  HOBJECT first = WinCreateObject("WPProgram", "Tarnwick Setup", "EXENAME=C:\\TW\\SETUP.EXE;OBJECTID=<TW_SETUP>;",
                                  "<WP_DESKTOP>", CO_FAILIFEXISTS);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(first & 0xFFFF0000u, 0x20000u);
  // Same title, no object id, and still CO_FAILIFEXISTS does not refuse it: a matching title alone
  // does not count as an existing object.
  HOBJECT second = WinCreateObject("WPProgram", "Tarnwick Setup", nullptr, "<WP_DESKTOP>", CO_FAILIFEXISTS);
  ASSERT_NE(second, 0u);
  EXPECT_NE(second, first);
  EXPECT_EQ(content(desktop()), (std::vector<HOBJECT>{first, second}));
  EXPECT_EQ(titleInRecord(first), "Tarnwick Setup");
  EXPECT_EQ(WinQueryObject("<TW_SETUP>"), first);
  char path[260];
  EXPECT_FALSE(WinQueryObjectPath(first, path, sizeof path)) << "abstract objects have no path";

  // Destroying removes the object, its id and its entry in the folder; the second attempt shows
  // that the handle is dead.
  EXPECT_TRUE(WinDestroyObject(first));
  EXPECT_FALSE(WinDestroyObject(first));
  EXPECT_EQ(WinQueryObject("<TW_SETUP>"), 0u);
  EXPECT_EQ(content(desktop()), (std::vector<HOBJECT>{second}));
  EXPECT_TRUE(WinDestroyObject(second));
  // Checked through value(), because content() returns an empty list both for a missing entry and
  // for an empty one.
  EXPECT_EQ(value(kFolderContentApp, folderContentKey(desktop())), "<missing>") << "an empty folder has no entry";
}

TEST_F(WorkplaceTest, CreationModesFailReplaceOrUpdate) {
  HOBJECT original = WinCreateObject("WPProgram", "Old", "OBJECTID=<TW_APP>;PARAMETERS=-a;", "<WP_DESKTOP>", 0);
  ASSERT_NE(original, 0u);
  // The id is taken, so creation fails, and the next check shows that the existing title was not
  // touched on the way.
  EXPECT_EQ(WinCreateObject("WPProgram", "New", "OBJECTID=<TW_APP>;", "<WP_DESKTOP>", CO_FAILIFEXISTS), 0u);
  EXPECT_EQ(titleInRecord(original), "Old");

  HOBJECT updated = WinCreateObject("WPProgram", "Updated", "OBJECTID=<TW_APP>;", "<WP_DESKTOP>", CO_UPDATEIFEXISTS);
  // Updating keeps the handle, so references to the object stay good while its title changes, and
  // the folder does not gain a second entry.
  EXPECT_EQ(updated, original);
  EXPECT_EQ(titleInRecord(original), "Updated");
  EXPECT_EQ(content(desktop()).size(), 1u);

  HOBJECT replaced = WinCreateObject("WPProgram", "Replaced", "OBJECTID=<TW_APP>;", "<WP_DESKTOP>", CO_REPLACEIFEXISTS);
  ASSERT_NE(replaced, 0u);
  EXPECT_EQ(WinQueryObject("<TW_APP>"), replaced);
  EXPECT_EQ(titleInRecord(replaced), "Replaced");
  // Replacing leaves one object: the folder lists the new handle alone, and the id now leads to
  // it.
  EXPECT_EQ(content(desktop()), (std::vector<HOBJECT>{replaced}));
}

TEST_F(WorkplaceTest, FoldersAreDirectories) {
  HOBJECT folder = WinCreateObject("WPFolder", "Tarnwick: Tools", "OBJECTID=<TW_FOLDER>;", "<WP_DESKTOP>", 0);
  ASSERT_NE(folder, 0u);
  EXPECT_EQ(folder & 0xFFFF0000u, 0x30000u);
  // A colon cannot stand in a file name, so the directory gets "!" in its place and the real title
  // goes into the .LONGNAME attribute.
  std::string dir = m_cDir + "/DESKTOP/Tarnwick! Tools";
  EXPECT_TRUE(hostExists(dir));
  ExtendedAttribute longName;
  bool found = false;
  ASSERT_EQ(readExtendedAttribute(HostFile{-1, dir}, ".LONGNAME", found, longName), NO_ERROR);
  ASSERT_TRUE(found);
  // Two 16-bit words, low byte first, precede the text; the second is 0x000F, the 15 bytes of
  // "Tarnwick: Tools".
  EXPECT_EQ(longName.value, std::string("\xFD\xFF\x0F\x00", 4) + "Tarnwick: Tools");
  char path[260];
  ASSERT_TRUE(WinQueryObjectPath(folder, path, sizeof path));
  EXPECT_STREQ(path, "C:\\DESKTOP\\Tarnwick! Tools");
  EXPECT_EQ(WinQueryObject("<TW_FOLDER>"), folder);
  EXPECT_EQ(WinCreateObject("WPFolder", "Tarnwick: Tools", "OBJECTID=<TW_FOLDER>;", "<WP_DESKTOP>", CO_FAILIFEXISTS), 0u);
  // An update under a different title still returns the folder that owns the id.
  EXPECT_EQ(WinCreateObject("WPFolder", "Again", "OBJECTID=<TW_FOLDER>;", "<WP_DESKTOP>", CO_UPDATEIFEXISTS), folder);

  HOBJECT program = WinCreateObject("WPProgram", "Inside", nullptr, "<TW_FOLDER>", 0);
  ASSERT_NE(program, 0u);
  EXPECT_EQ(content(folder), (std::vector<HOBJECT>{program}));
  HOBJECT shadow = WinCreateObject("WPShadow", "Link", "SHADOWID=<TW_FOLDER>;", "C:\\DESKTOP", 0);
  EXPECT_NE(shadow, 0u);
  // A shadow needs a target that exists; the same call with a known id succeeded just above.
  EXPECT_EQ(WinCreateObject("WPShadow", "Link", "SHADOWID=<NOTHING>;", "C:\\DESKTOP", 0), 0u);

  // Destroying a folder takes its contents along: the directory, the id and the data record of the
  // program inside all have to go.
  EXPECT_TRUE(WinDestroyObject(folder));
  EXPECT_FALSE(hostExists(dir));
  EXPECT_EQ(WinQueryObject("<TW_FOLDER>"), 0u);
  EXPECT_EQ(value(kObjectsApp, objectKey(static_cast<USHORT>(program & 0xFFFF))), "<missing>");
  EXPECT_FALSE(WinDestroyObject(folder));
}

// A double-byte title whose second bytes are 0x5C and 0x7C names its directory as it is.
TEST_F(WorkplaceTest, DoubleByteTitlesNameTheirDirectoryWhole) {
  m_config.codePage = "IBM-943";
  reconfigure();
  const std::string title = "\x95\x5C\x83\x7C";  // U+8868 U+30DD
  HOBJECT folder = WinCreateObject("WPFolder", title.c_str(), nullptr, "<WP_DESKTOP>", 0);
  ASSERT_NE(folder, 0u);
  const std::string dir = m_cDir + "/DESKTOP/" + title;
  EXPECT_TRUE(hostExists(dir));
  ExtendedAttribute longName;
  // Starts as true, so the check below proves that the call itself set it to false.
  bool found = true;
  ASSERT_EQ(readExtendedAttribute(HostFile{-1, dir}, ".LONGNAME", found, longName), NO_ERROR);
  EXPECT_FALSE(found) << "the name holds the title";
  char path[260];
  ASSERT_TRUE(WinQueryObjectPath(folder, path, sizeof path));
  EXPECT_EQ(std::string(path), "C:\\DESKTOP\\" + title);
  // A folder inside it is below it, not beside it.
  const std::string inner = "\x95\x5C";  // U+8868
  HOBJECT outer = WinCreateObject("WPFolder", inner.c_str(), "OBJECTID=<OUTER>", "<WP_DESKTOP>", 0);
  ASSERT_NE(outer, 0u);
  HOBJECT nested = WinCreateObject("WPFolder", "Nested", nullptr, "<OUTER>", 0);
  ASSERT_NE(nested, 0u);
  ASSERT_TRUE(WinQueryObjectPath(nested, path, sizeof path));
  // The outer name ends in the byte 0x5C. Code that took this for a separator would leave out the
  // backslash before "Nested".
  EXPECT_EQ(std::string(path), "C:\\DESKTOP\\" + inner + "\\Nested");
  EXPECT_TRUE(hostExists(m_cDir + "/DESKTOP/" + inner + "/Nested"));
}

TEST_F(WorkplaceTest, ShellsInSeveralProcessesKeepEachOthersObjects) {
  // Makes the desktop before the fork, so the children compete over adding objects and not over
  // creating the folder.
  ASSERT_NE(desktop(), 0u);
  const int kChildren = 4;
  pid_t children[kChildren];
  for (int i = 0; i < kChildren; ++i) {
    children[i] = fork();
    ASSERT_GE(children[i], 0);
    if (children[i] == 0) {
      std::string setup = "OBJECTID=<TW_CHILD" + std::to_string(i) + ">;";
      // _exit ends the child without running the fixture's TearDown, which would remove the
      // directory the other processes are still using.
      _exit(WinCreateObject("WPProgram", "Child", setup.c_str(), "<WP_DESKTOP>", 0) ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  for (int i = 0; i < kChildren; ++i)
    EXPECT_NE(WinQueryObject(("<TW_CHILD" + std::to_string(i) + ">").c_str()), 0u) << i;
  // Had one process written back a stale copy of the folder's record, entries of the others would
  // be lost and the count would fall below 4.
  EXPECT_EQ(content(desktop()).size(), static_cast<size_t>(kChildren));
}

TEST_F(WorkplaceTest, AWriteProtectedBootDriveChangesNothing) {
  // SetUp lists the drives as A, C, D, so index 1 is C:. The change takes effect through
  // reconfigure().
  m_config.drives[1].readOnly = true;  // C:
  reconfigure();
  char path[261];
  EXPECT_FALSE(WinQueryActiveDesktopPathname(path, sizeof path));
  EXPECT_EQ(WinCreateObject("WPProgram", "T", nullptr, "<WP_DESKTOP>", 0), 0u);
  // The refusal must come before anything is written; not even the OS2 directory may appear.
  EXPECT_FALSE(hostExists(m_cDir + "/OS2"));
}

TEST_F(WorkplaceTest, BadRequestsCreateNothing) {
  struct Case {
    const char* name;
    const char* className;
    const char* title;
    const char* setup;
    const char* location;
  } cases[] = {
      {"no class", nullptr, "T", nullptr, "<WP_DESKTOP>"},
      {"unknown class", "WPNothing", "T", nullptr, "<WP_DESKTOP>"},
      {"no title", "WPProgram", nullptr, nullptr, "<WP_DESKTOP>"},
      {"no location", "WPProgram", "T", nullptr, nullptr},
      {"unknown location", "WPProgram", "T", nullptr, "<NO_SUCH_FOLDER>"},
      {"location is a file", "WPProgram", "T", nullptr, "C:\\OS2\\OS2.INI"},
      {"object id without brackets", "WPProgram", "T", "OBJECTID=PLAIN;", "<WP_DESKTOP>"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WinCreateObject(c.className, c.title, c.setup, c.location, 0), 0u) << c.name;
  // Checked after all cases, so an object left behind by a call that returned 0 would be noticed.
  EXPECT_EQ(content(desktop()).size(), 0u);
  EXPECT_EQ(WinQueryObject(nullptr), 0u);
  EXPECT_EQ(WinQueryObject("C:\\missing"), 0u);
  EXPECT_FALSE(WinDestroyObject(0));
}

}  // namespace
}  // namespace os2host
