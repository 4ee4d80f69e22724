// Profiles and SYSLEVEL files through the exports.
#include <cstring>

#include "export_test.h"
#include "processes.h"

namespace velmor_test {
namespace {

// Passed straight to the profile calls, with no openPrf before it and no closePrf after it.
const int kUserProfile = -1;  // HINI_USERPROFILE

// Calls the profile exports and keeps the code each call left behind. Every helper that makes a
// call stores code() in lastCode straight afterwards, so lastCode describes the latest call only
// and has to be checked before the next one. After a call that succeeds the tests expect
// std::nullopt.
class Profiles : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    standardMachine();
  }
  // A null file goes to the export as a Java null, not as an empty string. OpenFailures relies on
  // that difference, because the two are refused with different texts.
  jint openPrf(const char* file) {
    const jint handle = callInt(packService(), "openPrf", "(Ljava/lang/String;)I",
                                file ? javaString(file) : nullptr);
    lastCode = code();
    return handle;
  }
  void closePrf(jint handle) {
    callVoid(packService(), "closePrf", "(I)V", handle);
    lastCode = code();
  }
  // A null application or key is passed on as a Java null, so a test can tell "no argument" from
  // "empty argument". The result is null when the query failed; lastCode then gives the reason.
  jstring query(jint handle, const char* application, const char* key) {
    jstring value = static_cast<jstring>(callObject(
        packService(), "queryPrfString",
        "(ILjava/lang/String;Ljava/lang/String;)Ljava/lang/String;", handle,
        application ? javaString(application) : nullptr, key ? javaString(key) : nullptr));
    lastCode = code();
    return value;
  }
  // Null and "" stay distinct for all three texts. There is no result, so lastCode and a later
  // query are the only ways to see what the write did.
  void write(jint handle, const char* application, const char* key, const char* value) {
    callVoid(packService(), "writePrfString",
             "(ILjava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", handle,
             application ? javaString(application) : nullptr, key ? javaString(key) : nullptr,
             value ? javaString(value) : nullptr);
    lastCode = code();
  }
  std::optional<int> lastCode;
};

TEST_F(Profiles, OpenWriteQueryClose) {
  const jint handle = openPrf("C:\\APP.INI");
  ASSERT_EQ(std::nullopt, lastCode);
  ASSERT_NE(0, handle);
  write(handle, "Application", "Key", "Value");
  EXPECT_EQ(std::nullopt, lastCode);
  // Not queried through this handle. It is read back only after the profile has been closed and
  // opened again, which shows that the value came from the file.
  write(handle, "Application", "Other", "Second");
  EXPECT_EQ("Value", nativeText(query(handle, "Application", "Key")));
  EXPECT_EQ(std::nullopt, lastCode);
  closePrf(handle);
  EXPECT_EQ(std::nullopt, lastCode);
  closePrf(handle);
  EXPECT_EQ(-10000, lastCode) << "a second close of the same handle";
  EXPECT_TRUE(machine.exists("C:\\APP.INI"));

  // The same file under a lower-case name: the open has to find C:\APP.INI regardless of case, or
  // the query below would find nothing.
  const jint again = openPrf("c:\\app.ini");
  EXPECT_EQ("Second", nativeText(query(again, "Application", "Other"))) << "kept in the file";
  closePrf(again);
  // A find result of 0 means that the trace starts with this text. Whatever the later calls traced
  // is left unchecked.
  EXPECT_EQ(0u, machine.trace().find("<_openPrf\nOpening Profile file: C:\\APP.INI\n_openPrf>\n"));
}

// Deletion has no export of its own: an empty value removes one key, and an empty or null key
// removes the whole application. Each step also queries something that must have survived.
TEST_F(Profiles, EmptyPartsDelete) {
  const jint handle = openPrf("C:\\APP.INI");
  write(handle, "First", "A", "1");
  write(handle, "First", "B", "2");
  write(handle, "Second", "C", "3");
  ASSERT_EQ(std::nullopt, lastCode);

  write(handle, "First", "A", "");
  EXPECT_EQ(std::nullopt, lastCode);
  EXPECT_EQ(nullptr, query(handle, "First", "A")) << "an empty value deletes the key";
  // This is the code of the query in the line before, not of the write: the write succeeded, and
  // asking for the deleted key fails.
  EXPECT_EQ(-10000, lastCode);
  EXPECT_EQ("2", nativeText(query(handle, "First", "B")));

  // With an empty key the value plays no part. B still held "2" at this point, so its
  // disappearance shows that the whole application went and not just one entry.
  write(handle, "First", "", "ignored");
  EXPECT_EQ(std::nullopt, lastCode);
  EXPECT_EQ(nullptr, query(handle, "First", "B")) << "an empty key deletes the application";
  EXPECT_EQ(-10000, lastCode);
  EXPECT_EQ("3", nativeText(query(handle, "Second", "C")));
  write(handle, "Second", nullptr, nullptr);
  EXPECT_EQ(nullptr, query(handle, "Second", "C")) << "a null key deletes it too";
  closePrf(handle);
}

// The first two cases reach the profile and fail when the size of the value is asked for; the null
// cases are turned away before that. The trace is compared as a whole, so it also shows that a
// failed query writes no closing "_queryPrfString>" line.
TEST_F(Profiles, QueryFailures) {
  const jint handle = openPrf("C:\\APP.INI");
  write(handle, "Application", "Key", "Value");
  struct Case {
    const char* name;
    const char* application;
    const char* key;
    const char* trace;
  };
  const Case cases[] = {
      {"missing key", "Application", "Nothing", "PrfQueryProfileSize failed\n"},
      {"missing application", "Nothing", "Key", "PrfQueryProfileSize failed\n"},
      {"null application", nullptr, "Key", "app and key cannot be null\n"},
      {"null key", "Application", nullptr, "app and key cannot be null\n"},
  };
  for (const Case& c : cases) {
    // Drops the text of the open, the write and the previous case; the exact comparison below
    // would fail with it.
    machine.clearTrace();
    EXPECT_EQ(nullptr, query(handle, c.application, c.key)) << c.name;
    EXPECT_EQ(-10000, lastCode) << c.name;
    EXPECT_EQ(std::string("<_queryPrfString\n") + c.trace, machine.trace()) << c.name;
  }
  closePrf(handle);
}

// Three stages at which an open can fail: a null name, an empty name, and a name that is tried but
// gives no handle. Only the last gets as far as tracing the path. All of them return 0 with code
// -10000.
TEST_F(Profiles, OpenFailures) {
  struct Case {
    const char* name;
    const char* file;
    const char* trace;
  };
  const Case cases[] = {
      {"null", nullptr, "<_openPrf\nfilename cannot be null\n"},
      {"empty", "", "<_openPrf\nNo Ini File specified\n"},
      {"drive that does not exist", "Q:\\X.INI",
       "<_openPrf\nOpening Profile file: Q:\\X.INI\nInvalid handle returned opening Ini File\n"},
  };
  for (const Case& c : cases) {
    machine.clearTrace();
    EXPECT_EQ(0, openPrf(c.file)) << c.name;
    EXPECT_EQ(-10000, lastCode) << c.name;
    EXPECT_EQ(c.trace, machine.trace()) << c.name;
  }
}

TEST_F(Profiles, UserAndSystemProfiles) {
  jobjectArray paths = static_cast<jobjectArray>(
      callObject(packService(), "queryPrfProfile", "()[Ljava/lang/String;"));
  EXPECT_EQ(std::nullopt, code());
  // The order matters: the user profile comes first, the system profile second.
  EXPECT_EQ((std::vector<std::string>{"C:\\OS2\\OS2.INI", "C:\\OS2\\OS2SYS.INI"}),
            stringArray(paths));
  write(kUserProfile, "Installer", "State", "done");
  EXPECT_EQ(std::nullopt, lastCode);
  // Handle 0 was never opened. It finds a value that was written through the user profile's handle
  // alone.
  EXPECT_EQ("done", nativeText(query(0, "Installer", "State"))) << "both profiles, user first";
  EXPECT_TRUE(machine.exists("C:\\OS2\\OS2.INI"));
}

// In a double-byte code page a value takes up to two bytes per character; it is written
// whole, not cut to its character count.
TEST_F(Profiles, DoubleByteValuesAreStoredWhole) {
  // Changes only the stored configuration; apply() in the next line hands it to the host, and has
  // to come before the program is started.
  machine.setCodePage("IBM-943");
  machine.apply();
  std::vector<std::string> argv = {VELMOR_TEST_JAVA, "-cp", VELMOR_TEST_CHECK_CLASS_PATH,
                                   "-Djava.library.path=" VELMOR_TEST_LIBRARY_PATH,
                                   "com.tarnwick.velmortest.VelmorCheck",
                                   "profile:\\u8868\\u793aA\\u6587\\u5b57"};
  const ProgramResult result = runProgram(argv, machineEnvironment());
  EXPECT_EQ(0, result.exitStatus);
  EXPECT_EQ("same\n", result.output);
}

// Builds a SYSLEVEL file: a 37-byte header whose last four bytes give the data record's
// position, then the 128-byte record there.
std::string syslevelFile(const unsigned char (&record)[128], std::uint32_t position = 48) {
  // Filled with zeros, so the gap between header and record is defined. With the default position
  // the file has 48 + 128 = 176 bytes, and bytes 37 to 47 stay zero.
  std::string file(position + 128, '\0');
  // Two 0xFF bytes and eight letters; the literal's terminator is not copied.
  std::memcpy(&file[0], "\xFF\xFFSYSLEVEL", 10);
  // Lowest byte first: 48 is 0x30, so byte 33 becomes 0x30 and bytes 34 to 36 become zero. Byte 36
  // is the highest one, which the damaged files below change.
  for (int i = 0; i < 4; ++i) {
    file[33 + i] = static_cast<char>(position >> (8 * i));
  }
  std::memcpy(&file[position], record, 128);
  return file;
}

// Builds on Profiles for the machine and lastCode; the profile calls themselves are not used here.
class Syslevel : public Profiles {
 protected:
  jobject getSyslevelInfo(const char* file) {
    jobject result = callObject(packService(), "getSyslevelInfo",
                                "(Ljava/lang/String;)Lcom/zyn/wizard/platform/os2/OS2Syslevel;",
                                file ? javaString(file) : nullptr);
    lastCode = code();
    return result;
  }
  std::string text(jobject object, const char* field) {
    return nativeText(static_cast<jstring>(getObjectField(object, field, "Ljava/lang/String;")));
  }
};

// Fills the record at fixed offsets and checks every field it sets. The texts have fixed widths:
// CsdLevel at 7 and CsdPrev at 15 with 8 bytes each, SysName at 23 with 80, CompId at 103 with 9,
// achType at 113 with 15. 113 + 15 = 128 ends the record. A text that fills its field has no
// terminator, so the reader must stop at the width.
TEST_F(Syslevel, FieldsFromTheRecord) {
  unsigned char record[128] = {};
  record[0] = 0x01;  // SysId 0x1001
  record[1] = 0x10;
  record[2] = 200;   // arrives as -56
  record[3] = 0x45;
  record[4] = 0x02;
  record[5] = 0x34;  // SysDate 0x1234, unaligned
  record[6] = 0x12;
  std::memcpy(record + 7, "XR_C006AB", 9);  // the ninth byte starts CsdPrev
  // 30 characters and the terminator, which ends the text well before the field's 80 bytes are
  // used up.
  std::memcpy(record + 23, "IBM OS/2 Base Operating System", 31);
  // Fills the field completely. The byte after it is RefreshLevel, so reading on to a terminator
  // would add a character with the value 3.
  std::memcpy(record + 103, "562260100", 9);
  record[112] = 3;
  std::memcpy(record + 113, "0", 2);
  // writeFile creates no directories, so this has to come first.
  machine.makeDirectory("C:\\OS2");
  machine.writeFile("C:\\OS2\\SYSLEVEL.OS2", syslevelFile(record));
  jobject info = getSyslevelInfo("C:\\os2\\syslevel.os2");
  EXPECT_EQ(std::nullopt, lastCode);
  ASSERT_NE(nullptr, info);
  EXPECT_EQ(0x1001, getShortField(info, "SysId"));
  // A Java byte is signed: 200 - 256 = -56. The trace below prints the same byte as 200.
  EXPECT_EQ(-56, getByteField(info, "SysEdition"));
  EXPECT_EQ(0x45, getByteField(info, "SysVersion"));
  EXPECT_EQ(2, getByteField(info, "SysModify"));
  EXPECT_EQ(0x1234, getShortField(info, "SysDate"));
  EXPECT_EQ("XR_C006A", text(info, "CsdLevel"));
  EXPECT_EQ("B", text(info, "CsdPrev"));
  EXPECT_EQ("IBM OS/2 Base Operating System", text(info, "SysName"));
  EXPECT_EQ("562260100", text(info, "CompId"));
  EXPECT_EQ(3, getByteField(info, "RefreshLevel"));
  EXPECT_EQ("0", text(info, "achType"));
  EXPECT_EQ("<_getSyslevelInfo\nSystem ID 4097\nSysEdition 200\nSysVersion 69\nSysModify 2\n"
            "SysDate 4660\nSuccessful querying first 5 fields \nCSDLevel XR_C006A\n"
            "Previous CSD Level B\nSysName IBM OS/2 Base Operating System\nComp ID 562260100\n"
            "RefreshLevel 3\nType 0\n_getSyslevelInfo>\n",
            machine.trace());
}

// Whatever the file holds, the call must return an object and leave no code. Bytes that cannot be
// read count as zero, so the texts come out empty; a record without any terminator gives texts of
// exactly the field widths.
TEST_F(Syslevel, DamagedFilesGiveZerosWithoutHarm) {
  unsigned char record[128];
  std::memset(record, 'Z', sizeof record);
  struct Case {
    const char* name;
    std::string content;
    const char* sysName;
  };
  std::string farPosition = syslevelFile(record);
  // The highest byte of the position, which becomes 0x7F000030 in a file of 176 bytes.
  farPosition[36] = '\x7F';  // a position far past the end
  std::string beyondSeek = syslevelFile(record);
  // 0xFF000030 is above 0x7FFFFFFF, so it would be negative as a signed 32-bit offset.
  beyondSeek[36] = '\xFF';
  const Case cases[] = {
      {"empty file", "", ""},
      {"header only", std::string(37, '\0'), ""},
      {"position past the end", farPosition, ""},
      {"position beyond any seek", beyondSeek, ""},
      {"no terminators at all", syslevelFile(record), nullptr},
  };
  for (const Case& c : cases) {
    machine.writeFile("C:\\SYSLEVEL.BAD", c.content);
    jobject info = getSyslevelInfo("C:\\SYSLEVEL.BAD");
    EXPECT_EQ(std::nullopt, lastCode) << c.name;
    ASSERT_NE(nullptr, info) << c.name;
    // A null sysName marks the case in which every text field is full.
    if (c.sysName) {
      EXPECT_EQ(c.sysName, text(info, "SysName")) << c.name;
    } else {
      EXPECT_EQ(std::string(80, 'Z'), text(info, "SysName")) << c.name;
      EXPECT_EQ(std::string(8, 'Z'), text(info, "CsdLevel")) << c.name;
      EXPECT_EQ(std::string(15, 'Z'), text(info, "achType")) << c.name;
    }
  }
  // "record cut short": the 30 bytes that are there arrive, the rest is zero.
  machine.writeFile("C:\\SYSLEVEL.BAD", syslevelFile(record).substr(0, 48 + 30));
  // SysName starts at byte 23 of the record, so 30 - 23 = 7 of its characters are in the file.
  jobject cut = getSyslevelInfo("C:\\SYSLEVEL.BAD");
  EXPECT_EQ("ZZZZZZZ", text(cut, "SysName"));
}

// The two failures differ: a file that cannot be opened leaves the code 255, a null name leaves
// -10000. The trace is compared before the second call, while it holds the first call's text
// alone.
TEST_F(Syslevel, MissingFileOrArgument) {
  EXPECT_EQ(nullptr, getSyslevelInfo("C:\\NO\\SYSLEVEL.OS2"));
  EXPECT_EQ(255, lastCode);
  EXPECT_EQ("<_getSyslevelInfo\nCannot Open Syslevel file \n", machine.trace());
  EXPECT_EQ(nullptr, getSyslevelInfo(nullptr));
  EXPECT_EQ(-10000, lastCode);
}

}  // namespace
}  // namespace velmor_test
