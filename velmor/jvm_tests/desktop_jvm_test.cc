// Desktop objects through the exports, on the simulated shell that keeps its objects in the
// user profile.
#include <cstring>

#include "desktop_records.h"
#include "export_test.h"
#include "os2_calls.h"

namespace velmor_test {
namespace {

// Creates, queries and removes shell objects through the Java exports of the pack and desktop
// services, then checks each outcome from up to three sides: the returned value, the code of the
// raised ServiceException, and the machine's trace. The fixture's helpers turn C strings into Java
// strings, make the call and at once store the code in lastCode, so a test must read lastCode
// before its next helper call. What the exports did is also confirmed past them, with direct
// WinQueryObject and Prf calls or a look at the simulated drive. Two tests go the other way and
// damage the user profile's records before they call an export.
const int kFailIfExists = 10;     // OS2PlatformPackService.CO_FAILIFEXISTS
const int kReplaceIfExists = 11;  // OS2PlatformPackService.CO_REPLACEIFEXISTS
// Equals neither 10 nor 11. CreationModes shows the mapping: 10 reaches WinCreateObject as 0,
// while 99 reaches it as 2 and updates an existing object.
const int kAnyOtherFlag = 99;

// Object IDs and titles can repeat between tests because each test gets its own machine member.
class Desktop : public ExportTest {
 protected:
  // The base part runs first because it checks the JVM and pushes the local frame that holds the
  // Java strings made by the helpers.
  void SetUp() override {
    ExportTest::SetUp();
    standardMachine();
  }
  // A null C string is passed on as a Java null, which is how tests leave an argument out; an
  // empty string stays an empty Java string. A failed creation returns 0, with the reason in
  // lastCode.
  jint createObject(const char* className, const char* title, const char* setup,
                    const char* location, int flag) {
    const jint handle = callInt(
        packService(), "createObject",
        "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)I",
        className ? javaString(className) : nullptr, title ? javaString(title) : nullptr,
        setup ? javaString(setup) : nullptr, location ? javaString(location) : nullptr, flag);
    lastCode = code();
    return handle;
  }
  // The id carries its own angle brackets: "<TOOL>" gives "OBJECTID=<TOOL>;EXENAME=C:\APP.EXE".
  // Tests later find the object by that id with WinQueryObject. An id already in use would update
  // the existing object, so distinct programs need distinct ids.
  jint createProgram(const char* title, const std::string& id, const char* folder) {
    const std::string setup = "OBJECTID=" + id + ";EXENAME=C:\\APP.EXE";
    return createObject("WPProgram", title, setup.c_str(), folder, kAnyOtherFlag);
  }
  // False stands both for a folder without content and for a failed call; lastCode is empty in the
  // first case only.
  bool isIconInFolder(const char* folder) {
    const jboolean result = callBoolean(desktopService(), "isIconInFolder",
                                        "(Ljava/lang/String;)Z",
                                        folder ? javaString(folder) : nullptr);
    lastCode = code();
    return result == JNI_TRUE;
  }
  // Returns false for a missing title as well as for bad arguments, so tests tell the reasons
  // apart by lastCode.
  bool removeIcon(const char* folder, const char* title) {
    const jboolean result = callBoolean(
        desktopService(), "removeIcon", "(Ljava/lang/String;Ljava/lang/String;)Z",
        folder ? javaString(folder) : nullptr, title ? javaString(title) : nullptr);
    lastCode = code();
    return result == JNI_TRUE;
  }
  // Serves void exports that take one string. With no return value, lastCode is the one direct
  // result; the service is a parameter because removeFolder and destroyObject belong to different
  // services.
  void stringCall(jobject service, const char* method, const char* argument) {
    callVoid(service, method, "(Ljava/lang/String;)V",
             argument ? javaString(argument) : nullptr);
    lastCode = code();
  }
  // The returned string is a JNI local reference: it lasts until TearDown pops the frame. It is
  // null when the handle has no path.
  jstring queryObjectPath(jint handle) {
    jstring path = static_cast<jstring>(
        callObject(packService(), "queryObjectPath", "(I)Ljava/lang/String;", handle));
    lastCode = code();
    return path;
  }
  // Empty when the last helper call raised nothing. The next helper call overwrites it, also with
  // empty, so an earlier failure is lost unless it was checked.
  std::optional<int> lastCode;
};

// The steps build on each other: one object ID is created, refused, updated and then replaced, so
// their order matters.
TEST_F(Desktop, CreationModes) {
  createProgram("Keeper", "<KEEPER>", "<WP_DESKTOP>");  // keeps the desktop's content
  const jint first = createProgram("My App", "<MY_APP>", "<WP_DESKTOP>");
  EXPECT_EQ(std::nullopt, lastCode);
  // The upper 16 bits of a handle tell the kind of object and the lower 16 its number: 0x20001
  // masked with 0xFFFF0000 leaves 0x20000.
  EXPECT_EQ(0x20000u, static_cast<ULONG>(first) & 0xFFFF0000u) << "an abstract object";
  EXPECT_EQ(static_cast<ULONG>(first), WinQueryObject("<MY_APP>"));

  // Drops the trace of the first two creations, so the searches below can match only the calls
  // that follow.
  machine.clearTrace();
  // The id is taken, so the call must fail with 0 and leave the object alone; the update below
  // still finds the first handle.
  EXPECT_EQ(0, createObject("WPProgram", "My App", "OBJECTID=<MY_APP>", "<WP_DESKTOP>",
                            kFailIfExists));
  EXPECT_EQ(-10000, lastCode);
  EXPECT_NE(std::string::npos,
            machine.trace().find("WinCreateObject(WPProgram, My App, OBJECTID=<MY_APP>, "
                                 "<WP_DESKTOP>, 0) failed\n"))
      << machine.trace();

  // Same id with a new setup string: the unchanged handle proves that no second object was made.
  const jint updated = createObject("WPProgram", "My App", "OBJECTID=<MY_APP>;PARAMETERS=-x",
                                    "<WP_DESKTOP>", kAnyOtherFlag);
  EXPECT_EQ(std::nullopt, lastCode);
  EXPECT_EQ(first, updated) << "any other flag updates the object in place";
  EXPECT_NE(std::string::npos, machine.trace().find(", <WP_DESKTOP>, 2)\n"));

  // Nothing is claimed about whether the handle changes; the test asks only that the id now leads
  // to the returned object.
  const jint replaced = createObject("WPProgram", "My New App", "OBJECTID=<MY_APP>",
                                     "<WP_DESKTOP>", kReplaceIfExists);
  EXPECT_EQ(std::nullopt, lastCode);
  EXPECT_NE(0, replaced);
  EXPECT_EQ(static_cast<ULONG>(replaced), WinQueryObject("<MY_APP>"));
  EXPECT_TRUE(removeIcon("<WP_DESKTOP>", "My New App")) << "the replacement has the new title";
  // The first removal took the replacement, yet Keeper still fills the desktop. The search
  // therefore runs through and ends with -35006, title not found; a folder without content would
  // give -10000.
  EXPECT_FALSE(removeIcon("<WP_DESKTOP>", "My App")) << "the replaced object is gone";
  EXPECT_EQ(-35006, lastCode);
}

// Of the four strings only the setup may be null. The other three are left out one at a time.
TEST_F(Desktop, NullSetupAndMissingArguments) {
  const jint folder = createObject("WPFolder", "Stuff", nullptr, "<WP_DESKTOP>", kAnyOtherFlag);
  EXPECT_EQ(std::nullopt, lastCode);
  // The kind in the upper half is 3 here, against 2 for the program objects, because a folder is
  // backed by a real directory.
  EXPECT_EQ(0x30000u, static_cast<ULONG>(folder) & 0xFFFF0000u) << "a file-system object";
  EXPECT_TRUE(machine.isDirectory("C:\\DESKTOP\\Stuff"));
  // The null setup has to show up as "(null)" in the trace and travel on to WinCreateObject.
  EXPECT_NE(std::string::npos, machine.trace().find(" pszSetupString = (null)\n"
                                                    "about to call WinCreateObject(WPFolder, "
                                                    "Stuff, (null), <WP_DESKTOP>, 2)\n"));
  EXPECT_EQ("C:\\DESKTOP\\Stuff", nativeText(queryObjectPath(folder)));
  EXPECT_EQ(std::nullopt, lastCode);

  const char* missing = "invalid parameter, classname, title, and location cannot be NULL\n";
  // The counter picks which argument is null: 0 the class name, 1 the title, 2 the location. The
  // setup is an empty string, so it cannot be the cause of the failure.
  for (int which = 0; which < 3; ++which) {
    machine.clearTrace();
    createObject(which == 0 ? nullptr : "WPFolder", which == 1 ? nullptr : "T", "",
                 which == 2 ? nullptr : "<WP_DESKTOP>", kAnyOtherFlag);
    EXPECT_EQ(-10000, lastCode) << which;
    // Comparing the whole trace, not a part of it, shows that the check comes before any
    // WinCreateObject call is announced.
    EXPECT_EQ(std::string("<_createObject\n") + missing, machine.trace()) << which;
  }
}

TEST_F(Desktop, IconsInFolders) {
  createObject("WPFolder", "Empty", "OBJECTID=<EMPTY_FOLDER>", "<WP_DESKTOP>", kAnyOtherFlag);
  createObject("WPFolder", "Full", "OBJECTID=<FULL_FOLDER>", "<WP_DESKTOP>", kAnyOtherFlag);
  createProgram("Tool", "<TOOL>", "<FULL_FOLDER>");
  ASSERT_EQ(std::nullopt, lastCode);
  // The code is optional because an empty folder is an ordinary false answer that raises nothing.
  struct Case {
    const char* name;
    const char* folder;
    bool holds;
    std::optional<int> raised;
  };
  // A folder may be named by its id or by its path; the path follows from the title Full below
  // C:\DESKTOP. An unknown folder and a null one raise different codes.
  const Case cases[] = {
      {"empty folder", "<EMPTY_FOLDER>", false, std::nullopt},
      {"folder holding a program", "<FULL_FOLDER>", true, std::nullopt},
      {"folder by its path", "C:\\DESKTOP\\Full", true, std::nullopt},
      {"unknown folder", "<NO_SUCH_FOLDER>", false, -35002},
      {"null", nullptr, false, -35004},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.holds, isIconInFolder(c.folder)) << c.name;
    EXPECT_EQ(c.raised, lastCode) << c.name;
  }
}

// Two programs share a title but not an id, so the ids reveal which of them a removal took.
TEST_F(Desktop, RemoveIconTakesTheFirstExactTitle) {
  createObject("WPFolder", "Apps", "OBJECTID=<APPS>", "<WP_DESKTOP>", kAnyOtherFlag);
  createProgram("Twin", "<TWIN_1>", "<APPS>");
  createProgram("Twin", "<TWIN_2>", "<APPS>");
  createProgram("Other", "<OTHER>", "<APPS>");
  ASSERT_EQ(std::nullopt, lastCode);

  // This failing call comes first, while all three programs are present, so the later count of 3
  // also shows that it removed nothing.
  EXPECT_FALSE(removeIcon("<APPS>", "twin")) << "titles compare with case";
  EXPECT_EQ(-35006, lastCode);
  EXPECT_NE(std::string::npos,
            machine.trace().find("Icon twin not found in folder Desktop\\ <APPS>\n_removeicon>\n"));

  machine.clearTrace();
  EXPECT_TRUE(removeIcon("<APPS>", "Twin"));
  EXPECT_EQ(std::nullopt, lastCode);
  // The twin created first goes; the second twin and the program with another title stay.
  EXPECT_EQ(0u, WinQueryObject("<TWIN_1>"));
  EXPECT_NE(0u, WinQueryObject("<TWIN_2>"));
  EXPECT_NE(0u, WinQueryObject("<OTHER>"));
  const std::string trace = machine.trace();
  EXPECT_NE(std::string::npos, trace.find("Number of Objects in Folder is 3\n")) << trace;
  EXPECT_NE(std::string::npos, trace.find("Found Object with title Twin\nDestroying icon Twin\n"
                                          "Freeing up szFolderContent\n_removeIcon>\n"));

  // The same call again now reaches the second twin, since the first no longer stands before it.
  EXPECT_TRUE(removeIcon("<APPS>", "Twin"));
  EXPECT_EQ(0u, WinQueryObject("<TWIN_2>"));
}

TEST_F(Desktop, RemoveIconArguments) {
  // This folder stays empty throughout, which the last row relies on.
  createObject("WPFolder", "Apps", "OBJECTID=<APPS>", "<WP_DESKTOP>", kAnyOtherFlag);
  struct Case {
    const char* name;
    const char* folder;
    const char* title;
    int raised;
  };
  // Null arguments raise -35004 and an unknown folder -35002, while an empty title and a folder
  // without content share -10000.
  const Case cases[] = {
      {"null folder", nullptr, "T", -35004},
      {"null title", "<APPS>", nullptr, -35004},
      {"empty title", "<APPS>", "", -10000},
      {"unknown folder", "<NOWHERE>", "T", -35002},
      {"folder without content", "<APPS>", "T", -10000},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(removeIcon(c.folder, c.title)) << c.name;
    EXPECT_EQ(c.raised, lastCode) << c.name;
  }
}

// Overwrites the profile record of one program with damaged copies and puts the good one back at
// the end.
TEST_F(Desktop, CorruptRecordsEndTheSearchWithoutHarm) {
  createObject("WPFolder", "Apps", "OBJECTID=<APPS>", "<WP_DESKTOP>", kAnyOtherFlag);
  const jint program = createProgram("Victim", "<VICTIM>", "<APPS>");
  ASSERT_EQ(std::nullopt, lastCode);
  char key[16];
  // Builds the profile key from the low 16 bits of the handle, the high byte without a leading
  // zero and the low byte with two digits: 0x20001 gives "001" and 0x21A2B gives "1A2B".
  std::snprintf(key, sizeof key, "%X%02X", (program >> 8) & 0xFF, program & 0xFF);
  ULONG size = 0;
  // The first query yields only the size, so that the vector can be made large enough before the
  // second one reads the data.
  ASSERT_TRUE(PrfQueryProfileSize(HINI_USERPROFILE, "PM_Abstract:Objects", key, &size));
  std::vector<unsigned char> record(size);
  ASSERT_TRUE(PrfQueryProfileData(HINI_USERPROFILE, "PM_Abstract:Objects", key, record.data(),
                                  &size));
  struct Case {
    const char* name;
    std::vector<unsigned char> record;
  };
  // Both bytes at 0xFF make the record claim 65535 bytes, whatever its real size is.
  std::vector<unsigned char> lying = record;
  lying[0] = 0xFF;  // parsed length far past the end
  lying[1] = 0xFF;
  std::vector<unsigned char> hugeBlock = record;
  // Comes to 4 + 9 + 1 + 16 = 30 from the start of the record, so the next two writes hit bytes 32
  // and 33. Read low byte first, they say 0xFFF0, or 65520 bytes.
  const std::size_t firstBlock = 4 + std::strlen("WPProgram") + 1 + 16;
  hugeBlock[firstBlock + 2] = 0xF0;  // the first block's data length past the end
  hugeBlock[firstBlock + 3] = 0xFF;
  hugeBlock[0] = 0xFF;
  hugeBlock[1] = 0xFF;
  // Sixteen bytes keep the class name whole, as it ends with its terminator at byte 14. The second
  // row drops the last ten bytes but still claims 65535; the last row is a length of 64 with
  // nothing behind it.
  const Case cases[] = {
      {"cut after the class name", std::vector<unsigned char>(record.begin(), record.begin() + 16)},
      {"length past the end, record cut", std::vector<unsigned char>(lying.begin(), lying.end() - 10)},
      {"block length past the end", hugeBlock},
      {"only two bytes", {0x40, 0x00}},
  };
  for (const Case& c : cases) {
    // Writing under the same key replaces the record of the previous row, so each row starts from
    // its own damage alone.
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "PM_Abstract:Objects", key,
                                    c.record.data(), static_cast<ULONG>(c.record.size())))
        << c.name;
    machine.clearTrace();
    EXPECT_FALSE(removeIcon("<APPS>", "Victim")) << c.name;
    // An unreadable title ends the search with -10000. It is not treated as a title that differs,
    // which would end in -35006.
    EXPECT_EQ(-10000, lastCode) << c.name;
    EXPECT_NE(std::string::npos, machine.trace().find("Could not get Object Title\n")) << c.name;
  }
  // Restoring the record and finding the icon shows that the failed calls deleted neither the
  // object nor its entry in the folder.
  ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "PM_Abstract:Objects", key, record.data(),
                                  static_cast<ULONG>(record.size())));
  EXPECT_TRUE(removeIcon("<APPS>", "Victim")) << "the intact record is found again";
}

TEST_F(Desktop, CorruptFolderContent) {
  const jint folder =
      createObject("WPFolder", "Apps", "OBJECTID=<APPS>", "<WP_DESKTOP>", kAnyOtherFlag);
  createProgram("Victim", "<VICTIM>", "<APPS>");
  ASSERT_EQ(std::nullopt, lastCode);
  // The folder's list of objects has its own profile key, derived from the handle by the function
  // declared for the exports' record code.
  const std::string folderKey = velmor::folderContentKey(static_cast<std::uint32_t>(folder));
  struct Case {
    const char* name;
    std::string content;
    int raised;
  };
  // An entry takes four bytes. Three bytes hold no entry, so the title is simply not found; five
  // hold one entry, and the odd byte changes nothing. The explicit lengths are needed because a
  // plain C string would end at the first zero byte.
  const Case cases[] = {
      {"fewer bytes than one entry", std::string("\x01\x00\x00", 3), -35006},
      {"an entry naming no object", std::string("\xEE\xEE\x00\x00", 4), -10000},
      {"a remainder after the entries", std::string("\xEE\xEE\x00\x00\x01", 5), -10000},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "PM_Abstract:FldrContent",
                                    folderKey.c_str(), c.content.data(),
                                    static_cast<ULONG>(c.content.size())))
        << c.name;
    EXPECT_FALSE(removeIcon("<APPS>", "Victim")) << c.name;
    EXPECT_EQ(c.raised, lastCode) << c.name;
    // Even three bytes count as content here, although removeIcon finds no entry in them. This
    // call overwrites lastCode, so the code of removeIcon has to be checked before it.
    EXPECT_TRUE(isIconInFolder("<APPS>")) << c.name;
  }
}

TEST_F(Desktop, RemoveFolderAndDestroyObject) {
  createObject("WPFolder", "Gone", "OBJECTID=<GONE>", "<WP_DESKTOP>", kAnyOtherFlag);
  createProgram("Prog", "<PROG>", "<WP_DESKTOP>");
  ASSERT_TRUE(machine.isDirectory("C:\\DESKTOP\\Gone"));
  // The folder is named by its id, and its directory on the simulated drive must go with it.
  stringCall(desktopService(), "removeFolder", "<GONE>");
  EXPECT_EQ(std::nullopt, lastCode);
  EXPECT_FALSE(machine.exists("C:\\DESKTOP\\Gone"));
  // A folder that is already gone raises the same -35004 as null, unlike isIconInFolder, where an
  // unknown folder gives -35002.
  stringCall(desktopService(), "removeFolder", "<GONE>");
  EXPECT_EQ(-35004, lastCode);
  stringCall(desktopService(), "removeFolder", nullptr);
  EXPECT_EQ(-35004, lastCode);

  stringCall(packService(), "destroyObject", "<PROG>");
  EXPECT_EQ(std::nullopt, lastCode);
  EXPECT_EQ(0u, WinQueryObject("<PROG>"));
  // The next check compares the whole trace, so the earlier calls must be cleared out.
  machine.clearTrace();
  stringCall(packService(), "destroyObject", "<PROG>");
  EXPECT_EQ(-10000, lastCode);
  EXPECT_EQ("<_destroyObject\n There is no such object with ID: <PROG>  to delete\n"
            "_destroyObject>\n",
            machine.trace());
  // The cast gives both list elements the type const char*; a bare nullptr beside "" would leave
  // the list's type undeducible.
  for (const char* id : {static_cast<const char*>(nullptr), ""}) {
    stringCall(packService(), "destroyObject", id);
    EXPECT_EQ(-10000, lastCode);
  }
}

// No object is created, so the trace holds this one call. It prints the handle in decimal: 0x3FFFF
// is 262143.
TEST_F(Desktop, ObjectPathOfAnUnknownHandle) {
  EXPECT_EQ(nullptr, queryObjectPath(0x3FFFF));
  EXPECT_EQ(-10000, lastCode);
  EXPECT_EQ("<_queryObjectPath\n635: WinQueryObjectPath failed, hObject = 262143.\n",
            machine.trace());
}

TEST_F(Desktop, LongNames) {
  machine.writeFile("C:\\LONGNAME.DAT", "x");
  machine.writeFile("C:\\LONG260.DAT", "x");
  machine.writeFile("C:\\PLAIN.DAT", "x");
  const std::string forty = "A long name of exactly forty characters.";
  ASSERT_EQ(40u, forty.size());
  const std::string longest(260, 'L');  // all that the query's value room holds
  ASSERT_EQ(NO_ERROR, setEA("C:\\LONGNAME.DAT", ".LONGNAME", asciiEA(forty)));
  ASSERT_EQ(NO_ERROR, setEA("C:\\LONG260.DAT", ".LONGNAME", asciiEA(longest)));
  // The literal is split before "ab" because a and b are hex digits and would otherwise be read as
  // part of the escape. The length 6 keeps the zero byte.
  ASSERT_EQ(NO_ERROR, setEA("C:\\PLAIN.DAT", ".LONGNAME", std::string("\xFE\xFF\x02\x00" "ab", 6)));
  // Stores its code in lastCode like the fixture's helpers, and passes a null path on as a Java
  // null.
  auto readLongName = [&](const char* path) {
    jstring name = static_cast<jstring>(callObject(packService(), "readLongNameEA",
                                                   "(Ljava/lang/String;)Ljava/lang/String;",
                                                   path ? javaString(path) : nullptr));
    lastCode = code();
    return name;
  };
  struct Found {
    const char* name;
    const char* path;
    std::string text;
  };
  // The lower-case path must reach the file that was written in upper case.
  const Found found[] = {
      {"40 characters", "c:\\longname.dat", forty},
      {"260 characters", "C:\\LONG260.DAT", longest},
  };
  for (const Found& c : found) {
    EXPECT_EQ(c.text, nativeText(readLongName(c.path))) << c.name;
    EXPECT_EQ(std::nullopt, lastCode) << c.name;
  }
  struct Case {
    const char* name;
    const char* path;
  };
  // A missing file, an EA of another type and a null path look alike to the caller: a null name
  // and -10000.
  const Case cases[] = {
      {"no .LONGNAME", "C:\\missing.dat"},
      {"not an ASCII value", "C:\\PLAIN.DAT"},
      {"null", nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nullptr, readLongName(c.path)) << c.name;
    EXPECT_EQ(-10000, lastCode) << c.name;
  }
  // The shell keeps the title of a folder whose name cannot hold it as its long name.
  createObject("WPFolder", "Tools: A/B", "OBJECTID=<TOOLS>", "<WP_DESKTOP>", kAnyOtherFlag);
  // The title holds a colon and a slash, which a file name cannot, so the directory is looked up
  // through the object's handle instead of being guessed from the title.
  const std::string path = nativeText(queryObjectPath(static_cast<jint>(WinQueryObject("<TOOLS>"))));
  EXPECT_EQ("Tools: A/B", nativeText(readLongName(path.c_str())));
}

// Calls the export without a helper, so the code is taken with code() and lastCode stays unused.
TEST_F(Desktop, ActiveDesktop) {
  jstring desktop = static_cast<jstring>(
      callObject(desktopService(), "getActiveDesktop", "()Ljava/lang/String;"));
  EXPECT_EQ(std::nullopt, code());
  EXPECT_EQ("C:\\DESKTOP", nativeText(desktop));
  // The path is traced without a line break, so the closing marker follows it on the same line.
  EXPECT_EQ("<_getActiveDesktop\nC:\\DESKTOP_getActiveDesktop>\n", machine.trace());

  // Only C: and D: exist, so this desktop lies on a drive that the machine lacks. The changed
  // setting is applied before the export is called again.
  machine.config().desktop = "Q:\\DESKTOP";
  machine.apply();
  callObject(desktopService(), "getActiveDesktop", "()Ljava/lang/String;");
  EXPECT_EQ(-35001, code());
}

}  // namespace
}  // namespace velmor_test
