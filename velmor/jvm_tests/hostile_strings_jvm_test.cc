// Strings that would not arrive whole in the native buffer, in every string position of the
// exports: one holding U+0000 (the native text would end there) and one longer than the
// buffer (it would be cut). Each is built on a name that exists, so that a cut would act on
// that file, profile entry, object or command; the export must raise its code for an invalid
// argument and change nothing on the machine.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "export_test.h"
#include "os2_calls.h"

namespace velmor_test {
namespace {

const int kAnyOtherFlag = 99;  // neither CO_FAILIFEXISTS nor CO_REPLACEIFEXISTS

// Widens byte by byte, which is right only for ASCII, where each byte equals its UTF-16 code unit.
std::u16string wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Names of 259 bytes, the longest a native buffer holds, below a directory of 200 characters.
const std::string kLongDirectory = "C:\\" + std::string(200, 'd');
// The drive prefix and directory take 3 + 200 = 203 bytes; a backslash and 55 characters bring the
// path to 259. One more character must be refused, and a cut back to 259 would name this existing
// file.
const std::string kLongFile = kLongDirectory + "\\" + std::string(55, 'f');
// Never created by the fixture: it serves the exports that would create a missing file, where a
// cut shows up as a new file.
const std::string kLongMissing = kLongDirectory + "\\" + std::string(55, 'm');
const std::string kLongFolder = kLongDirectory + "\\" + std::string(55, 'o');
// For arguments that are not paths, such as titles, profile keys and variable names.
const std::string kLongName(259, 'N');

// One string position: the export called with `text` there (and valid arguments elsewhere),
// its result as text.
struct Position {
  std::string name;
  std::string target;      // an existing name that a cut would reach
  std::string longTarget;  // the same, 259 bytes long; empty where the argument has no limit
  std::function<std::string(jstring text)> call;
  // What a refused call must return, in the form that the text() overloads give it, or "void" for
  // an export without a result.
  std::string refusedResult;
  // The desktop service's exports raise -35004 for an invalid argument, the others in the table
  // -10000.
  int code;
};

// The machine with a name that exists for every position, and the table of the positions.
class HostileStringsMachine : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    standardMachine();
    m_standinLog = machine.root() + "/standin.log";
    setenv("OS2HOST_STANDIN_LOG", m_standinLog.c_str(), 1);
    unsetenv("COMSPEC");
    // Features, variables and environment entries exist under both a short name and the 259-byte
    // one. A string cut at U+0000 or at the limit would then find a value, and the result would
    // differ from the refusal.
    setenv("WPINSTAL_FEATURE_VELMOR", "7", 1);
    setenv(("WPINSTAL_FEATURE_" + kLongName).c_str(), "8", 1);
    setenv("WPINSTAL_VAR_TEN", "ten", 1);
    setenv(("WPINSTAL_VAR_" + kLongName).c_str(), "long", 1);
    setenv("VELMOR_HOSTILE", "set", 1);
    setenv(kLongName.c_str(), "long", 1);

    machine.makeDirectory("C:\\TEMP");
    setStaticObject("com/tarnwick/util/FileUtils", "directory", "Ljava/lang/String;",
                    javaString("C:\\TEMP"));
    machine.makeDirectory("C:\\DIR");
    machine.makeDirectory(kLongDirectory);
    machine.makeDirectory(kLongFolder);
    // The read-only and archived bits give unsetFileReadOnly and setFileAttributes something to
    // change, and the extended attributes give readLongNameEA something to find. Without them a
    // cut call could go unnoticed.
    for (const std::string& file : {std::string("C:\\keep.txt"), kLongFile}) {
      machine.writeFile(file, "keep");
      ASSERT_EQ(NO_ERROR, setEA(file, "NAME", "value"));
      ASSERT_EQ(NO_ERROR, setEA(file, ".LONGNAME", asciiEA("Kept")));
      ASSERT_EQ(NO_ERROR, setAttributes(file, FILE_READONLY | FILE_ARCHIVED));
    }
    // The handle is kept for the profile positions, which read and write through it. A failed
    // ASSERT in SetUp makes GoogleTest skip the test body, so no position runs with a bad handle.
    m_profile = callInt(packService(), "openPrf", "(Ljava/lang/String;)I", javaString("C:\\APP.INI"));
    ASSERT_EQ(std::nullopt, code());
    // Three entries cover both profile positions at both lengths: a short pair, the long
    // application with the short key, and the short application with the long key.
    for (const auto& entry : {std::pair<std::string, std::string>{"Application", "Key"},
                              {kLongName, "Key"},
                              {"Application", kLongName}}) {
      callVoid(packService(), "writePrfString",
               "(ILjava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", m_profile,
               javaString(entry.first), javaString(entry.second), javaString("kept"));
      ASSERT_EQ(std::nullopt, code());
    }
    ASSERT_NE(0u, WinCreateObject("WPFolder", "Keep Folder", "OBJECTID=<KEEP_FOLDER>",
                                  "<WP_DESKTOP>", CO_UPDATEIFEXISTS));
    // The same icon stands in both folders, so removeIcon and isIconInFolder would find it through
    // a cut folder id of either length.
    for (const char* folder : {"<KEEP_FOLDER>", kLongFolder.c_str()}) {
      ASSERT_NE(0u, WinCreateObject("WPProgram", "Keep Icon", "EXENAME=C:\\A.EXE", folder,
                                    CO_UPDATEIFEXISTS));
    }
    ASSERT_NE(0u, WinCreateObject("WPProgram", kLongName.c_str(), "EXENAME=C:\\A.EXE",
                                  "<KEEP_FOLDER>", CO_UPDATEIFEXISTS));
    // The trace log is there from the start: its creation is no change of an export's.
    machine.writeFile("C:\\os2trace.log", "");
  }
  // The environment belongs to the process and outlives the fixture, so each variable that SetUp
  // sets has to be listed here too; otherwise it would leak into later tests.
  void TearDown() override {
    for (const std::string& name :
         {std::string("OS2HOST_STANDIN_LOG"), std::string("WPINSTAL_FEATURE_VELMOR"),
          "WPINSTAL_FEATURE_" + kLongName, std::string("WPINSTAL_VAR_TEN"),
          "WPINSTAL_VAR_" + kLongName, std::string("VELMOR_HOSTILE"), kLongName}) {
      unsetenv(name.c_str());
    }
    ExportTest::TearDown();
  }

  static std::string text(jboolean value) { return value ? "true" : "false"; }
  static std::string text(jint value) { return std::to_string(value); }
  // Also takes a jstring, which converts to jobject. Strings are put in quotes, so a Java string
  // "null" cannot be mistaken for a null reference.
  static std::string text(jobject value) {
    if (value == nullptr) {
      return "null";
    }
    if (jniEnv()->IsInstanceOf(value, jniEnv()->FindClass("java/lang/String"))) {
      return "\"" + nativeText(static_cast<jstring>(value)) + "\"";
    }
    return "object";
  }

  // Builds the calls with their service references and the profile handle copied in, because they
  // run after this method has returned. The references belong to the test that calls it, so the
  // table must not be kept beyond that test.
  std::vector<Position> positions() {
    jobject files = fileService();
    jobject pack = packService();
    jobject desktop = desktopService();
    jobject system = systemService();
    const char* kPath = "(Ljava/lang/String;)Z";
    // The table's calls hold a copy of this lambda. It captures by reference but uses no local
    // variable, so it stays valid after positions() returns; using a local in it would leave a
    // dangling reference. The object is built anew on each call, inside the caller's local frame.
    auto flagged = [&] {  // would make a read-only file writable
      jclass cls = jniEnv()->FindClass("com/tarnwick/util/FileAttributes");
      jobject object = jniEnv()->NewObject(cls, jniEnv()->GetMethodID(cls, "<init>", "()V"));
      callVoid(object, "setAttributeState", "(IZ)V", 3, JNI_TRUE);
      return object;
    };
    // Only the path is hostile; the six numbers are the same for both methods, so a raised code
    // can be laid to the string.
    auto stamp = [files](const char* method) {
      return [files, method](jstring s) {
        callVoid(files, method, "(Ljava/lang/String;IIIIII)V", s, 1, 1, 20, 0, 0, 0);
        return std::string("void");
      };
    };
    // Gives a call in which the argument numbered `at` is the text under test: 0 class name, 1
    // title, 2 setup, 3 location. The others stay valid, so nothing but that one string can cause
    // the refusal.
    auto create = [pack](int at) {
      return [pack, at](jstring s) {
        jstring arguments[4] = {javaString("WPFolder"), javaString("Kept"),
                                javaString("OBJECTID=<KEPT>"), javaString("<WP_DESKTOP>")};
        arguments[at] = s;
        return text(callInt(
            pack, "createObject",
            "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)I",
            arguments[0], arguments[1], arguments[2], arguments[3], kAnyOtherFlag));
      };
    };
    // A local copy, so that the lambdas capture the number itself and not the fixture through
    // `this`.
    const jint profile = m_profile;
    // With true, the text under test is the application and "Key" is the key; with false, it is
    // the key below "Application". The valid half always names an entry that SetUp wrote.
    auto query = [pack, profile](bool application) {
      return [pack, profile, application](jstring s) {
        return text(callObject(pack, "queryPrfString",
                               "(ILjava/lang/String;Ljava/lang/String;)Ljava/lang/String;",
                               profile, application ? s : javaString("Application"),
                               application ? javaString("Key") : s));
      };
    };
    // Numbered like create: 0 application, 1 key, 2 value. A cut application or key would
    // overwrite an entry holding "kept" with "new", and a cut value would replace the one at
    // Application/Key.
    auto write = [pack, profile](int at) {
      return [pack, profile, at](jstring s) {
        jstring arguments[3] = {javaString("Application"), javaString("Key"), javaString("new")};
        arguments[at] = s;
        callVoid(pack, "writePrfString",
                 "(ILjava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", profile,
                 arguments[0], arguments[1], arguments[2]);
        return std::string("void");
      };
    };
    const std::string desktopId = "<KEEP_FOLDER>";
    // A row's index is its test parameter, so inserting a row renumbers the tests after it, and a
    // change in the number of rows needs the same change in kPositions.
    return {
        {"unsetFileReadOnly path", "C:\\keep.txt", kLongFile,
         [=](jstring s) { return text(callBoolean(files, "unsetFileReadOnly", kPath, s)); },
         "false", -10000},
        {"OS2SetFileCreated path", "C:\\keep.txt", kLongFile, stamp("OS2SetFileCreated"), "void",
         -10000},
        {"OS2SetFileModified path", "C:\\keep.txt", kLongFile, stamp("OS2SetFileModified"), "void",
         -10000},
        {"getFileAttributes path", "C:\\keep.txt", kLongFile,
         [=](jstring s) {
           return text(callObject(files, "getFileAttributes",
                                  "(Ljava/lang/String;)Lcom/tarnwick/util/FileAttributes;", s));
         },
         "null", -10000},
        {"setFileAttributes path", "C:\\keep.txt", kLongFile,
         [=](jstring s) {
           callVoid(files, "setFileAttributes",
                    "(Ljava/lang/String;Lcom/tarnwick/util/FileAttributes;)V", s, flagged());
           return std::string("void");
         },
         "void", -10000},
        {"isFileLocked path (a cut one would be created)", "C:\\new.txt", kLongMissing,
         [=](jstring s) { return text(callBoolean(files, "isFileLocked", kPath, s)); }, "false",
         -10000},
        {"isDirectoryWritable directory", "C:\\DIR", kLongFolder,
         [=](jstring s) { return text(callBoolean(files, "isDirectoryWritable", kPath, s)); },
         "false", -10000},
        {"createObject class name", "WPFolder", "WPFolder" + std::string(251, 'x'), create(0),
         "0", -10000},
        {"createObject title", "Kept", kLongName, create(1), "0", -10000},
        {"createObject setup", "OBJECTID=<KEPT>", "", create(2), "0", -10000},
        {"createObject location", "<WP_DESKTOP>", kLongFolder, create(3), "0", -10000},
        {"destroyObject object id", desktopId, kLongFolder,
         [=](jstring s) {
           callVoid(pack, "destroyObject", "(Ljava/lang/String;)V", s);
           return std::string("void");
         },
         "void", -10000},
        {"readLongNameEA path", "C:\\keep.txt", kLongFile,
         [=](jstring s) {
           return text(callObject(pack, "readLongNameEA", "(Ljava/lang/String;)Ljava/lang/String;", s));
         },
         "null", -10000},
        {"openPrf file (a cut one would be created)", "C:\\NEW.INI", kLongMissing,
         [=](jstring s) { return text(callInt(pack, "openPrf", "(Ljava/lang/String;)I", s)); }, "0",
         -10000},
        {"queryPrfString application", "Application", kLongName, query(true), "null", -10000},
        {"queryPrfString key", "Key", kLongName, query(false), "null", -10000},
        {"writePrfString application", "Application", kLongName, write(0), "void", -10000},
        {"writePrfString key", "Key", kLongName, write(1), "void", -10000},
        {"writePrfString value", "new", "", write(2), "void", -10000},
        {"getSyslevelInfo file", "C:\\keep.txt", kLongFile,
         [=](jstring s) {
           return text(callObject(pack, "getSyslevelInfo",
                                  "(Ljava/lang/String;)Lcom/zyn/wizard/platform/os2/OS2Syslevel;", s));
         },
         "null", -10000},
        {"getFIFeature feature id", "VELMOR", kLongName,
         [=](jstring s) {
           return text(callInt(pack, "getFIFeature", "(Ljava/lang/String;Ljava/lang/String;)I", s,
                               javaString("C:\\OS2\\INSTALL")));
         },
         "0", -10000},
        {"getFIFeature start folder", "C:\\OS2\\INSTALL", "C:\\" + std::string(256, 's'),
         [=](jstring s) {
           // The feature id is valid and SetUp gave it the value 7, so the refused result 0 cannot
           // be confused with that value.
           return text(callInt(pack, "getFIFeature", "(Ljava/lang/String;Ljava/lang/String;)I",
                               javaString("VELMOR"), s));
         },
         "0", -10000},
        {"resolveFIVariables variable", "TEN", kLongName,
         [=](jstring s) {
           return text(callObject(pack, "resolveFIVariables",
                                  "(ILjava/lang/String;Z)Ljava/lang/String;", 0, s, JNI_FALSE));
         },
         "null", -10000},
        {"removeFolder object id", desktopId, kLongFolder,
         [=](jstring s) {
           callVoid(desktop, "removeFolder", "(Ljava/lang/String;)V", s);
           return std::string("void");
         },
         "void", -35004},
        {"removeIcon folder id", desktopId, kLongFolder,
         [=](jstring s) {
           return text(callBoolean(desktop, "removeIcon", "(Ljava/lang/String;Ljava/lang/String;)Z",
                                   s, javaString("Keep Icon")));
         },
         "false", -35004},
        {"removeIcon title", "Keep Icon", kLongName,
         [=](jstring s) {
           // The folder <KEEP_FOLDER> holds both "Keep Icon" and an icon titled with the 259-byte
           // name, so a cut title of either length would remove a real icon.
           return text(callBoolean(desktop, "removeIcon", "(Ljava/lang/String;Ljava/lang/String;)Z",
                                   javaString(desktopId), s));
         },
         "false", -35004},
        {"isIconInFolder folder id", desktopId, kLongFolder,
         [=](jstring s) { return text(callBoolean(desktop, "isIconInFolder", kPath, s)); }, "false",
         -35004},
        {"getEnvironmentVariable name", "VELMOR_HOSTILE", kLongName,
         [=](jstring s) {
           return text(callObject(system, "getEnvironmentVariable",
                                  "(Ljava/lang/String;)Ljava/lang/String;", s));
         },
         "null", -10000},
        {"execCmdAfterExit command", "dir", "dir " + std::string(255, 'x'),
         [=](jstring s) {
           // The long command is 4 + 255 = 259 bytes, so a cut at the limit would still leave a
           // dir command to be carried out.
           callVoid(system, "execCmdAfterExit", "(Ljava/lang/String;)V", s);
           return std::string("void");
         },
         "void", -10000},
    };
  }

  std::string m_standinLog;
  jint m_profile = 0;
};

// The parameter is an index and not a Position, because the table needs a running JVM and a
// prepared machine, which are there only once SetUp has run.
class HostileStrings : public HostileStringsMachine,
                       public ::testing::WithParamInterface<std::size_t> {};

// The parameter range is fixed when the suite is instantiated, before any table exists, so the
// count has to be written down here.
constexpr std::size_t kPositions = 29;  // every string position but the four drive arguments

// Each position on a machine of its own, so that no other position's cut has acted first.
TEST_P(HostileStrings, RefusedWithoutActing) {
  const std::vector<Position> table = positions();
  // Guards the index below and catches a row added without raising kPositions, which would
  // otherwise never be run.
  ASSERT_EQ(kPositions, table.size());
  const Position& position = table[GetParam()];
  struct Hostile {
    const char* name;
    std::u16string text;
  };
  const std::u16string target = wide(position.target);
  // The NUL is added as a single character, because a literal holding it would end there and lose
  // it. With the target C:\keep.txt, a cut gives that same name in the first two cases and an
  // empty string in the third.
  std::vector<Hostile> hostile = {
      {"U+0000 inside", target + u'\0' + u"other"},
      {"U+0000 at the end", target + u'\0'},
      {"U+0000 first", u'\0' + target},
  };
  // Positions with an empty longTarget have no length limit and get only the three U+0000 cases.
  // For the others the strings are 260 and 5259 characters long, and a cut to 259 gives back the
  // existing long name.
  if (!position.longTarget.empty()) {
    hostile.push_back({"one byte over the limit", wide(position.longTarget) + u"x"});
    hostile.push_back({"far over the limit", wide(position.longTarget) + std::u16string(5000, u'x')});
  }
  for (const Hostile& h : hostile) {
    // Taken anew for each string, so a change made by one failing string is not blamed on the
    // next.
    const std::string before = machine.snapshot();
    // Releases the references made by each call. The result is already a std::string and the code
    // is read before the frame is popped, so nothing used afterwards depends on it.
    ASSERT_EQ(0, jniEnv()->PushLocalFrame(64));
    const std::string result = position.call(javaString(h.text));
    const std::optional<int> raised = code();
    jniEnv()->PopLocalFrame(nullptr);
    EXPECT_EQ(position.code, raised) << position.name << ", " << h.name;
    EXPECT_EQ(position.refusedResult, result) << position.name << ", " << h.name;
    EXPECT_EQ(before, machine.snapshot()) << position.name << ", " << h.name << ": acted";
  }
}

// The end of the range is exclusive, so the indexes run from 0 to 28.
INSTANTIATE_TEST_SUITE_P(Positions, HostileStrings, ::testing::Range<std::size_t>(0, kPositions));

class HostileDriveStrings : public HostileStringsMachine {};

// A drive argument counts only by its letter and colon: a cut of a long one is harmless and
// stays, while U+0000 is refused as everywhere (verifyPartition, which never raises, says
// false).
TEST_F(HostileDriveStrings, RefuseOnlyUPlus0000) {
  jobject files = fileService();
  struct Case {
    const char* method;
    const char* signature;
    std::string refused;
    std::optional<int> refusedCode;
    std::string longResult;
  };
  // The last column is what a long argument must give: the same answer as plain C:, because only
  // the start of the string counts.
  const Case cases[] = {
      {"verifyPartition", "(Ljava/lang/String;)Z", "false", std::nullopt, "true"},
      {"getPartitionFreeSpaceString", "(Ljava/lang/String;)Ljava/lang/String;", "null", -10000,
       "digits"},
      {"OS2GetPartitionType", "(Ljava/lang/String;)Ljava/lang/String;", "null", -10000,
       "\"FIXED\""},
      {"getPartitionFormat", "(Ljava/lang/String;)Ljava/lang/String;", "null", -10000,
       "\"HPFS\""},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(0, jniEnv()->PushLocalFrame(64));
    auto call = [&](const std::u16string& drive) {
      // The last character of the JNI signature is the return type here: Z means boolean, and the
      // other methods in the table return a string. The call function has to match it.
      const bool boolean = c.signature[std::strlen(c.signature) - 1] == 'Z';
      std::string result = boolean ? text(callBoolean(files, c.method, c.signature, javaString(drive)))
                                   : text(callObject(files, c.method, c.signature, javaString(drive)));
      // The amount of free space is not fixed, so a quoted number is reduced to "digits". The size
      // check keeps out an empty Java string, whose text is just the two quotes; "FIXED" in quotes
      // passes through unchanged.
      if (result.size() > 2 && result.find_first_not_of("\"0123456789") == std::string::npos) {
        result = "digits";
      }
      return result;
    };
    // The lengths are given explicitly because a u16string built from a literal alone would stop
    // at the first U+0000. For example, the 9 counts C, the colon, the NUL, the backslash and the
    // five letters of "other".
    for (const std::u16string& drive :
         {std::u16string(u"C:\0\\other", 9), std::u16string(u"C:\0", 3), std::u16string(u"\0C:", 3)}) {
      EXPECT_EQ(c.refused, call(drive)) << c.method;
      EXPECT_EQ(c.refusedCode, code()) << c.method;
    }
    // 5003 characters that begin with a valid drive: the call has to succeed and raise nothing,
    // unlike the overlong strings in the positions table.
    EXPECT_EQ(c.longResult, call(u"C:\\" + std::u16string(5000, u'x'))) << c.method;
    EXPECT_EQ(std::nullopt, code()) << c.method;
    jniEnv()->PopLocalFrame(nullptr);
  }
}

}  // namespace
}  // namespace velmor_test
