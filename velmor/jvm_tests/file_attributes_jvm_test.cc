// Read-only attribute, time stamps, and attribute sets with their EAs through the exports.
#include <sys/stat.h>

#include <algorithm>

#include "export_test.h"
#include "os2_calls.h"
#include "processes.h"

namespace velmor_test {

namespace {

// Reads and changes file attributes, time stamps and extended attributes through the file
// service's exports, and compares the results with what direct OS/2 calls report on the simulated
// drive. The fixture's helpers wrap the exports and leave the raised code in lastCode, while
// others build and inspect the Java attribute object that carries flags and an EA block between a
// read and a write. EA blocks pass through hold files in C:\TEMP, which the EAUTIL program fills
// or consumes, so many tests also inspect that directory and the trace. SetUp has to prepare the
// directory and the Java side's static state before a hold file can be named.
const char kAttributesClass[] = "com/tarnwick/util/FileAttributes";

// Shares its name with the Java class whose objects it handles; the Java one is reached by the
// path in kAttributesClass.
class FileAttributes : public ExportTest {
 protected:
  // The drives come before the directory, since C:\TEMP needs C:. The Java statics belong to the
  // class and not to this fixture, so they are set up afresh for each test; one test relies on the
  // first hold file being hold1.tmp.
  void SetUp() override {
    ExportTest::SetUp();
    standardMachine();
    machine.makeDirectory("C:\\TEMP");
    // Hold files come from FileUtils, in the machine's C:\TEMP.
    setStaticObject("com/tarnwick/util/FileUtils", "directory", "Ljava/lang/String;",
                    javaString("C:\\TEMP"));
    jclass fileUtils = jniEnv()->FindClass("com/tarnwick/util/FileUtils");
    jniEnv()->CallStaticVoidMethod(fileUtils,
                                   jniEnv()->GetStaticMethodID(fileUtils, "reset", "()V"));
    // A failed lookup or reset would leave a Java exception pending, which must not leak into the
    // first call of a test.
    ASSERT_FALSE(jniEnv()->ExceptionCheck());
  }

  // Returns null when the export raises. The object is a local reference of the test's frame, so
  // it can be handed to setFileAttributes later in the same test.
  jobject getFileAttributes(const std::string& path) {
    jobject result = callObject(fileService(), "getFileAttributes",
                                "(Ljava/lang/String;)Lcom/tarnwick/util/FileAttributes;",
                                javaString(path));
    lastCode = code();
    return result;
  }
  // The export returns nothing, so success shows as an empty lastCode and in the state of the
  // file.
  void setFileAttributes(const std::string& path, jobject attributes) {
    callVoid(fileService(), "setFileAttributes",
             "(Ljava/lang/String;Lcom/tarnwick/util/FileAttributes;)V", javaString(path),
             attributes);
    lastCode = code();
  }
  // True means that the attribute was set and has been cleared. False covers both a file that was
  // already writable and a failure, which lastCode tells apart.
  bool unsetFileReadOnly(const char* path) {
    const jboolean result = callBoolean(fileService(), "unsetFileReadOnly",
                                        "(Ljava/lang/String;)Z", path ? javaString(path) : nullptr);
    lastCode = code();
    return result == JNI_TRUE;
  }
  // The method name selects the creation or the last-write stamp. The year counts from 1980 and
  // the last number is in units of two seconds, so 29 means 58 seconds.
  void setTime(const char* method, const char* path, int day, int month, int year, int hours,
               int minutes, int twoSeconds) {
    callVoid(fileService(), method, "(Ljava/lang/String;IIIIII)V",
             path ? javaString(path) : nullptr, day, month, year, hours, minutes, twoSeconds);
    lastCode = code();
  }

  // A FileAttributes object with the given flags (by name) set.
  jobject attributesWith(std::initializer_list<const char*> flags) {
    jclass cls = jniEnv()->FindClass(kAttributesClass);
    jobject object = jniEnv()->NewObject(cls, jniEnv()->GetMethodID(cls, "<init>", "()V"));
    for (const char* flag : flags) {
      const jint index =
          jniEnv()->GetStaticIntField(cls, jniEnv()->GetStaticFieldID(cls, flag, "I"));
      callVoid(object, "setAttributeState", "(IZ)V", index, JNI_TRUE);
    }
    return object;
  }
  // Gives one digit per flag, in the order noted at the table in FlagsOfFilesAndDirectories.
  std::string flags(jobject attributes) {
    return nativeText(static_cast<jstring>(callObject(attributes, "flagString", "()Ljava/lang/String;")));
  }
  // The signature wants a short, but C promotes a short to int in a variable argument list, hence
  // the jint. The result is null when no block is attached.
  jbyteArray extended(jobject attributes) {
    return static_cast<jbyteArray>(
        callObject(attributes, "getExtended", "(S)[B", static_cast<jint>(2)));
  }
  // Must use the same number as extended(), or the block would be stored where the getter does not
  // look.
  void setExtended(jobject attributes, jbyteArray block) {
    callVoid(attributes, "setExtended", "(S[B)V", static_cast<jint>(2), block);
  }
  // Lists all of C:\TEMP, so a file that a test puts there itself is counted too.
  std::vector<std::string> holdFiles() { return machine.listDirectory("C:\\TEMP"); }

  // Holds the code of the latest helper call and is empty if nothing was raised; each helper that
  // calls an export overwrites it.
  std::optional<int> lastCode;
};

// Looks at the owner's write bit of the file behind the simulated one. A failed stat also gives
// false, so a false result alone does not prove that the file exists.
bool hostWritable(const std::string& hostPath) {
  struct stat status;
  return stat(hostPath.c_str(), &status) == 0 && (status.st_mode & S_IWUSR);
}

// Sets the attribute directly, clears it through the export and then asks for the same again, to
// see both return values.
TEST_F(FileAttributes, ReadOnlyRoundTrip) {
  machine.writeFile("C:\\ro.txt", "x");
  ASSERT_EQ(NO_ERROR, setAttributes("C:\\ro.txt", FILE_READONLY));
  // The path differs in case from the one written, so the lookup has to ignore case.
  EXPECT_TRUE(unsetFileReadOnly("c:\\RO.TXT"));
  EXPECT_EQ(std::nullopt, lastCode);
  EXPECT_EQ(0u, pathStatus("C:\\ro.txt").attrFile & FILE_READONLY);
  // The attribute must be cleared on the host file as well, not just in what the simulation
  // reports.
  EXPECT_TRUE(hostWritable(machine.hostPath("C:\\ro.txt")));
  // Nothing is left to clear, which is an ordinary false without an exception.
  EXPECT_FALSE(unsetFileReadOnly("C:\\ro.txt"));
  EXPECT_EQ(std::nullopt, lastCode);
  EXPECT_EQ("<_unsetFileReadOnly\n returning TRUE\n_unsetFileReadOnly>\n"
            "<_unsetFileReadOnly\n returning FALSE\n_unsetFileReadOnly>\n",
            machine.trace());
}

TEST_F(FileAttributes, UnsetReadOnlyOfAMissingFile) {
  EXPECT_FALSE(unsetFileReadOnly("C:\\missing.txt"));
  EXPECT_EQ(-10000, lastCode);
  // The trace stops after the error: a raising call does not write the closing line seen in the
  // successful ones. Code 2 is OS/2's file not found.
  EXPECT_EQ("<_unsetFileReadOnly\n248: ResetReadOnly rc = 2\n", machine.trace());
}

// The file is read-only from the start, so each stamp must be written despite the attribute and
// leave it in place.
TEST_F(FileAttributes, TimeStampsAreMaskedAndKeepReadOnly) {
  machine.writeFile("C:\\stamp.txt", "x");
  ASSERT_EQ(NO_ERROR, setAttributes("C:\\stamp.txt", FILE_READONLY));
  // Day 33 is stored as 1 (low five bits); 2012 is year 32 since 1980.
  setTime("OS2SetFileCreated", "C:\\stamp.txt", 33, 5, 32, 13, 45, 10);
  EXPECT_EQ(std::nullopt, lastCode);
  FILESTATUS3 status = pathStatus("C:\\stamp.txt");
  EXPECT_EQ(1, status.fdateCreation.day);
  EXPECT_EQ(5, status.fdateCreation.month);
  EXPECT_EQ(32, status.fdateCreation.year);
  EXPECT_EQ(13, status.ftimeCreation.hours);
  EXPECT_EQ(45, status.ftimeCreation.minutes);
  EXPECT_EQ(10, status.ftimeCreation.twosecs);
  EXPECT_EQ(FILE_READONLY, status.attrFile & FILE_READONLY);

  // Hour 23, minute 59 and 29 two-second units are the highest values a valid time can have, and
  // must arrive without being cut.
  setTime("OS2SetFileModified", "C:\\stamp.txt", 24, 12, 46, 23, 59, 29);
  EXPECT_EQ(std::nullopt, lastCode);
  // The status is a copy taken earlier, so it has to be queried again to show the new stamp.
  status = pathStatus("C:\\stamp.txt");
  EXPECT_EQ(24, status.fdateLastWrite.day);
  EXPECT_EQ(12, status.fdateLastWrite.month);
  EXPECT_EQ(46, status.fdateLastWrite.year);
  EXPECT_EQ(23, status.ftimeLastWrite.hours);
  EXPECT_EQ(59, status.ftimeLastWrite.minutes);
  EXPECT_EQ(29, status.ftimeLastWrite.twosecs);
  EXPECT_EQ(1, status.fdateCreation.day) << "the creation stamp stays";
  EXPECT_EQ(FILE_READONLY, status.attrFile & FILE_READONLY);
  EXPECT_EQ("<_OS2SetFileCreated\n_OS2SetFileCreated>\n<_OS2SetFileModified\n_OS2SetFileModified>\n",
            machine.trace());
}

// Three ways to fail: the missing file is noticed while READONLY is being unset, before any stamp
// is written, whereas null and empty paths are turned down with nothing traced but the entry line.
TEST_F(FileAttributes, TimeStampFailures) {
  setTime("OS2SetFileCreated", "C:\\missing.txt", 1, 1, 1, 1, 1, 1);
  EXPECT_EQ(-30007, lastCode);
  setTime("OS2SetFileModified", nullptr, 1, 1, 1, 1, 1, 1);
  EXPECT_EQ(-10000, lastCode);
  setTime("OS2SetFileModified", "", 1, 1, 1, 1, 1, 1);
  EXPECT_EQ(-10000, lastCode);
  EXPECT_EQ("<_OS2SetFileCreated\nsetFileCreated: Error unsetting READONLY, rc = 2\n"
            "<_OS2SetFileModified\n<_OS2SetFileModified\n",
            machine.trace());
}

// Stamping first clears READONLY, so a failure after that step must still put it back.
TEST_F(FileAttributes, FailedTimeStampLeavesTheFileReadOnly) {
  machine.writeFile("C:\\busy.txt", "x");
  ASSERT_EQ(NO_ERROR, setAttributes("C:\\busy.txt", FILE_READONLY));
  {
    // The inner block ends the life of held before the attribute is read below. While the file is
    // held, the write fails with 32, OS/2's sharing violation.
    HeldFile held("C:\\busy.txt");
    // Without a file that is really held open the stamp would succeed, and the test would prove
    // nothing.
    ASSERT_EQ("open", held.state());
    setTime("OS2SetFileModified", "C:\\busy.txt", 1, 1, 20, 0, 0, 0);
    EXPECT_EQ(-30007, lastCode);
  }
  EXPECT_EQ(FILE_READONLY, pathStatus("C:\\busy.txt").attrFile & FILE_READONLY);
  EXPECT_NE(std::string::npos, machine.trace().find("setFileModified: Error, rc = 32\n"));
}

TEST_F(FileAttributes, FlagsOfFilesAndDirectories) {
  machine.writeFile("C:\\plain.txt", "x");
  machine.writeFile("C:\\ro.txt", "x");
  machine.writeFile("C:\\special.sys", "x");
  machine.makeDirectory("C:\\DIR");
  // Attributes are set explicitly, even to 0, so that the expected flags do not depend on what
  // writeFile leaves behind.
  ASSERT_EQ(NO_ERROR, setAttributes("C:\\plain.txt", 0));
  ASSERT_EQ(NO_ERROR, setAttributes("C:\\ro.txt", FILE_READONLY));
  ASSERT_EQ(NO_ERROR, setAttributes("C:\\special.sys", FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED));
  struct Case {
    const char* name;
    const char* path;
    // OWNER/GROUP/WORLD readable, writeable, executable, then HIDDEN, SYSTEM, ARCHIVE.
    const char* flags;
  };
  // Read the digits in threes: readable, writeable, executable, then hidden, system and archive.
  // The read-only file loses the whole second group, giving 111 000 000 000, and the directory
  // gains the third, giving 111 111 111 000.
  const Case cases[] = {
      {"plain file", "C:\\plain.txt", "111111000000"},
      {"read-only file has no writeable flag", "C:\\ro.txt", "111000000000"},
      {"directory is executable", "C:\\dir", "111111111000"},
      {"hidden, system, archived", "C:\\SPECIAL.SYS", "111111000111"},
  };
  for (const Case& c : cases) {
    jobject attributes = getFileAttributes(c.path);
    EXPECT_EQ(std::nullopt, lastCode) << c.name;
    ASSERT_NE(nullptr, attributes) << c.name;
    EXPECT_EQ(c.flags, flags(attributes)) << c.name;
    EXPECT_EQ(nullptr, extended(attributes)) << c.name << ": no EAs, no block";
  }
  // The trace was not cleared inside the loop, so this covers all four paths at once.
  EXPECT_EQ(std::string::npos, machine.trace().find("EAUTIL")) << "no EAUTIL for files without EAs";
  EXPECT_TRUE(holdFiles().empty());
}

TEST_F(FileAttributes, MissingFileRaises) {
  EXPECT_EQ(nullptr, getFileAttributes("C:\\missing.txt"));
  EXPECT_EQ(-30000, lastCode);
  EXPECT_EQ("<_getFileAttributes\nfile = C:\\missing.txt\ngetFileAttributes: Error, rc = 2\n",
            machine.trace());
  // Calls the export directly because the helper takes a std::string, which cannot stand for null.
  callObject(fileService(), "getFileAttributes",
             "(Ljava/lang/String;)Lcom/tarnwick/util/FileAttributes;", nullptr);
  EXPECT_EQ(-10000, code());
}

// Goes the other way from the test above: flags on the Java object become attributes of the file.
TEST_F(FileAttributes, SetFlags) {
  machine.writeFile("C:\\f.txt", "x");
  struct Case {
    const char* name;
    std::initializer_list<const char*> flags;
    ULONG attributes;
  };
  // All rows act on the same file, so each must also undo the one before: the second has to clear
  // the READONLY that the first set. One writeable flag, of the owner or the world, is enough to
  // keep the file writable.
  const Case cases[] = {
      {"no writeable flag makes it read-only", {"OWNER_READABLE"}, FILE_READONLY},
      {"world writeable alone makes it writable", {"WORLD_WRITEABLE"}, 0},
      {"owner writeable and hidden", {"OWNER_WRITEABLE", "HIDDEN"}, FILE_HIDDEN},
      {"read-only, system, archived", {"SYSTEM", "ARCHIVE"},
       FILE_READONLY | FILE_SYSTEM | FILE_ARCHIVED},
  };
  for (const Case& c : cases) {
    setFileAttributes("C:\\F.TXT", attributesWith(c.flags));
    EXPECT_EQ(std::nullopt, lastCode) << c.name;
    // Compares the whole attribute value, so a bit left over from an earlier row would fail the
    // test.
    EXPECT_EQ(c.attributes, pathStatus("C:\\f.txt").attrFile) << c.name;
  }
  // Depends on the last row, which sets no writeable flag, so the host file must have lost its
  // write permission.
  EXPECT_FALSE(hostWritable(machine.hostPath("C:\\f.txt")));
  // A missing file raises -30001 on writing, against -30000 on reading.
  setFileAttributes("C:\\missing.txt", attributesWith({}));
  EXPECT_EQ(-30001, lastCode);
  EXPECT_NE(std::string::npos, machine.trace().find("setFileAttributes: Error, rc = 2\n"));
}

// Follows one EA block from a source file through a hold file and the Java object to a target
// file, and compares the bytes at each stop.
TEST_F(FileAttributes, ExtendedAttributesTravelAsOneExactBlock) {
  machine.writeFile("C:\\source.txt", "source");
  machine.writeFile("C:\\target.txt", "target");
  // Multiples of 7 modulo 256 run through all 256 byte values before they repeat: index 36 gives
  // 252 and index 37 gives 3. Zero bytes stand at 0 and 256, so treating the data as text would
  // cut it.
  std::string binary(300, '\0');
  for (std::size_t i = 0; i < binary.size(); ++i) {
    binary[i] = static_cast<char>(i * 7);
  }
  ASSERT_EQ(NO_ERROR, setEA("C:\\source.txt", ".LONGNAME", asciiEA("A long name of the source")));
  ASSERT_EQ(NO_ERROR, setEA("C:\\source.txt", "BINARY.DATA", binary));
  // An OS/2 EA list starts with a four-byte length, so more than 4 means that it holds entries.
  ASSERT_GT(eaListSize("C:\\source.txt"), 4u);

  jobject attributes = getFileAttributes("C:\\source.txt");
  ASSERT_EQ(std::nullopt, lastCode);
  const std::vector<unsigned char> block = byteArray(extended(attributes));
  // The hold file is still there after the call, which lets the test compare it with the array
  // that Java received.
  ASSERT_EQ(1u, holdFiles().size());
  const std::string held = machine.readFile("C:\\TEMP\\" + holdFiles()[0]);
  ASSERT_FALSE(held.empty());
  EXPECT_EQ(held, std::string(block.begin(), block.end())) << "n bytes arrive as n bytes";
  const std::string trace = machine.trace();
  EXPECT_NE(std::string::npos,
            trace.find("EAUTIL\"C:\\source.txt\" \"C:\\TEMP\\" + holdFiles()[0] + "\" /S /R /P\n"))
      << trace;
  EXPECT_NE(std::string::npos,
            trace.find("DosExecPgm complete.  Termination Code: 0  Return Code: 0\n"));

  // Separates the trace of the write from that of the read, as both run EAUTIL.
  machine.clearTrace();
  setFileAttributes("C:\\target.txt", attributes);
  EXPECT_EQ(std::nullopt, lastCode);
  EXPECT_EQ(asciiEA("A long name of the source"), readEA("C:\\target.txt", ".LONGNAME"));
  EXPECT_EQ(binary, readEA("C:\\target.txt", "BINARY.DATA"));
  std::vector<std::string> files = holdFiles();
  // One hold file comes from the read and one from the write; the write does not reuse the first.
  ASSERT_EQ(2u, files.size());
  for (const std::string& name : files) {
    EXPECT_EQ(held, machine.readFile("C:\\TEMP\\" + name)) << "written back byte-exact";
  }
  // The count traced on the way back must equal the length of the Java array.
  EXPECT_NE(std::string::npos,
            machine.trace().find("GetJavaExtendedAttributes: jsNumBytes = " +
                                 std::to_string(block.size()) + "\n"));
  EXPECT_NE(std::string::npos, machine.trace().find("\" /J /O /P\n"));
}

// If the old file were overwritten without being shortened, its tail would remain behind the new
// block.
TEST_F(FileAttributes, StaleLongerHoldFileIsReplaced) {
  machine.writeFile("C:\\source.txt", "source");
  machine.writeFile("C:\\target.txt", "target");
  ASSERT_EQ(NO_ERROR, setEA("C:\\source.txt", "NAME", "value"));
  jobject attributes = getFileAttributes("C:\\source.txt");  // hold1.tmp
  ASSERT_EQ(std::nullopt, lastCode);
  const std::vector<unsigned char> block = byteArray(extended(attributes));
  // The next hold file already exists with older, longer content.
  machine.writeFile("C:\\TEMP\\hold2.tmp", std::string(block.size() + 500, 'S'));
  setFileAttributes("C:\\target.txt", attributes);
  EXPECT_EQ(std::nullopt, lastCode);
  EXPECT_EQ(std::string(block.begin(), block.end()), machine.readFile("C:\\TEMP\\hold2.tmp"));
  EXPECT_EQ("value", readEA("C:\\target.txt", "NAME"));
}

// Attributes without a block must leave the EAs of the file alone and not clear them.
TEST_F(FileAttributes, EmptyOrMissingBlockRunsNoEautil) {
  machine.writeFile("C:\\t.txt", "x");
  ASSERT_EQ(NO_ERROR, setEA("C:\\t.txt", "KEEP", "kept"));
  // The first pass leaves the block null, the second attaches an array of length 0; both must
  // behave alike.
  for (int empty = 0; empty < 2; ++empty) {
    jobject attributes = attributesWith({"OWNER_WRITEABLE"});
    if (empty) {
      setExtended(attributes, newByteArray({}));
    }
    machine.clearTrace();
    setFileAttributes("C:\\t.txt", attributes);
    EXPECT_EQ(std::nullopt, lastCode);
    EXPECT_EQ(std::string::npos, machine.trace().find("EAUTIL")) << machine.trace();
    // An unchanged KEEP shows that an empty block is not taken as an order to remove EAs.
    EXPECT_EQ("kept", readEA("C:\\t.txt", "KEEP"));
  }
}

// Without a directory no hold file can be named. The flags are still delivered and nothing is
// raised; the lost block shows only in the trace and as a null.
TEST_F(FileAttributes, NoHoldFileNameLeavesNoBlock) {
  machine.writeFile("C:\\source.txt", "source");
  ASSERT_EQ(NO_ERROR, setEA("C:\\source.txt", "NAME", "value"));
  setStaticObject("com/tarnwick/util/FileUtils", "directory", "Ljava/lang/String;", nullptr);
  jobject attributes = getFileAttributes("C:\\source.txt");
  EXPECT_EQ(std::nullopt, lastCode);
  ASSERT_NE(nullptr, attributes);
  EXPECT_EQ(nullptr, extended(attributes));
  EXPECT_NE(std::string::npos,
            machine.trace().find(
                "Error creating temporary file, call to CallStaticObjectMethod failed\n"));
}

// A name from createTempFile that would not arrive whole is no name: cut, it would be
// another file, which EAUTIL would overwrite with the EA list.
TEST_F(FileAttributes, HoldFileNamesThatWouldBeCutAreNotUsed) {
  machine.writeFile("C:\\source.txt", "source");
  ASSERT_EQ(NO_ERROR, setEA("C:\\source.txt", "NAME", "value"));
  machine.writeFile("C:\\TEMP\\keep.tmp", "kept");
  // Comes to 8 + 250 = 258 characters, which still fits the 259 bytes. Only the file name below it
  // goes past the limit: a separator and hold1.tmp bring it to 268.
  const std::string longDirectory = "C:\\TEMP\\" + std::string(250, 'l');
  machine.makeDirectory(longDirectory);
  struct Case {
    const char* name;
    std::u16string directory;  // FileUtils names its files below it
    const char* trace;
  };
  // The length 18 covers 16 visible characters, the written zero and the literal's own closing
  // zero; without it the string would end at keep.tmp and the row would lose its point.
  const Case cases[] = {
      {"U+0000 behind an existing file", std::u16string(u"C:\\TEMP\\keep.tmp\0", 18),
       "Invalid string: it holds the character U+0000\n"},
      {"longer than the buffer", std::u16string(longDirectory.begin(), longDirectory.end()),
       "Invalid string: longer than 259 bytes\n"},
  };
  for (const Case& c : cases) {
    // Replaces the directory from SetUp for this row only; the next SetUp sets it again.
    setStaticObject("com/tarnwick/util/FileUtils", "directory", "Ljava/lang/String;",
                    javaString(c.directory));
    machine.clearTrace();
    jobject attributes = getFileAttributes("C:\\source.txt");
    EXPECT_EQ(std::nullopt, lastCode) << c.name;
    ASSERT_NE(nullptr, attributes) << c.name;
    EXPECT_EQ(nullptr, extended(attributes)) << c.name;
    EXPECT_NE(std::string::npos, machine.trace().find(c.trace)) << c.name << machine.trace();
    EXPECT_EQ(std::string::npos, machine.trace().find("EAUTIL")) << c.name;
    // Cut at U+0000, the name would be exactly this file, so its unchanged content shows that the
    // cut name was not used.
    EXPECT_EQ("kept", machine.readFile("C:\\TEMP\\keep.tmp")) << c.name;
    // No file may turn up below the long directory under a shortened name either.
    EXPECT_TRUE(machine.listDirectory(longDirectory).empty()) << c.name;
  }
}

}  // namespace
}  // namespace velmor_test
