// Java methods that the library calls back, made to throw one at a time (the stand-ins'
// test switches): the export ends at once, changes nothing further, raises nothing of its
// own, and the Java caller gets the very exception that the method threw.
#include <unistd.h>

#include <cstdlib>

#include "export_test.h"
#include "os2_calls.h"

namespace velmor_test {
namespace {

const char kAttributesClass[] = "com/tarnwick/util/FileAttributes";
const char kFileUtils[] = "com/tarnwick/util/FileUtils";
const char kRipl[] = "com/zyn/wizard/platform/os2/OS2RIPLService";

std::string thrown(const std::string& method) {
  return "java.lang.IllegalStateException: " + method;
}

class Callbacks : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    standardMachine();
    machine.makeDirectory("C:\\TEMP");
    // The Java side makes its temporary files in this directory, which is why holdFiles counts the
    // entries there.
    setStaticObject(kFileUtils, "directory", "Ljava/lang/String;", javaString("C:\\TEMP"));
    machine.writeFile("C:\\source.txt", "source");
    ASSERT_EQ(NO_ERROR, setEA("C:\\source.txt", "NAME", "value"));
    // The trace log is there from the start: its creation is no change of an export's.
    machine.writeFile("C:\\os2trace.log", "");
  }
  // Static Java fields and the process environment outlive a test, so each switch is turned off
  // here. One left on would make a later test in the same JVM fail far from its cause.
  void TearDown() override {
    throwIn(nullptr);
    setStaticBoolean(kFileUtils, "throwing", JNI_FALSE);
    for (const char* cls : {"com/zyn/wizard/platform/os2/OS2Syslevel",
                            "com/zyn/wizard/platform/os2/OS2RIPLClient",
                            "com/tarnwick/wizard/service/ServiceException"}) {
      setStaticBoolean(cls, "throwing", JNI_FALSE);
    }
    unsetenv("NETAPI32_RIPL_CLIENTS");
    ExportTest::TearDown();
  }

  // The FileAttributes method that throws from now on (null: none).
  void throwIn(const char* method) {
    setStaticObject(kAttributesClass, "throwingMethod", "Ljava/lang/String;",
                    method ? javaString(method) : nullptr);
  }
  // The calls of FileAttributes methods since the last time this was asked.
  int takeCalls() {
    jobject calls =
        getStaticObject(kAttributesClass, "calls", "Ljava/util/concurrent/atomic/AtomicInteger;");
    // getAndSet reads the counter and sets it to zero in one step, so a second call counts afresh.
    // The tests also call takeCalls just to drop the count before an export.
    return callInt(calls, "getAndSet", "(I)I", 0);
  }

  jobject getFileAttributes(const std::string& path) {
    return callObject(fileService(), "getFileAttributes",
                      "(Ljava/lang/String;)Lcom/tarnwick/util/FileAttributes;", javaString(path));
  }
  void setFileAttributes(const std::string& path, jobject attributes) {
    callVoid(fileService(), "setFileAttributes",
             "(Ljava/lang/String;Lcom/tarnwick/util/FileAttributes;)V", javaString(path),
             attributes);
  }
  std::size_t holdFiles() { return machine.listDirectory("C:\\TEMP").size(); }
};

// The cases follow the order of the export's callbacks, so the call count shows where it stopped.
TEST_F(Callbacks, AThrowingCallEndsGetFileAttributes) {
  struct Case {
    const char* name;
    const char* attributesMethod;  // the FileAttributes method that throws, or null
    bool createTempFile;           // FileUtils.createTempFile throws
    std::string exception;
    // The constructor is call 1 and the seven flags are calls 2 to 8. createTempFile belongs to
    // FileUtils and is not counted, so a throw there leaves 8, while setExtended is call 9.
    int attributeCalls;            // the constructor, 7 flags, setExtended
    std::size_t holdFilesLeft;     // what the library made before the throw
  };
  const Case cases[] = {
      {"constructor", "<init>", false, thrown("FileAttributes.<init>"), 1, 0},
      {"first setAttributeState", "setAttributeState", false,
       thrown("FileAttributes.setAttributeState"), 2, 0},
      {"createTempFile", nullptr, true, thrown("FileUtils.createTempFile"), 8, 0},
      {"setExtended, after EAUTIL wrote the hold file", "setExtended", false,
       thrown("FileAttributes.setExtended"), 9, 1},
  };
  for (const Case& c : cases) {
    // Hold files of an earlier case would spoil this case's count, so the directory is emptied
    // before the snapshot is taken.
    for (const std::string& name : machine.listDirectory("C:\\TEMP")) {
      unlink(machine.hostPath("C:\\TEMP\\" + name).c_str());
    }
    const std::string before = machine.snapshot();
    // The trace log only grows during the test; its length now marks where this case's text
    // starts.
    const std::size_t traced = machine.trace().size();
    throwIn(c.attributesMethod);
    setStaticBoolean(kFileUtils, "throwing", c.createTempFile ? JNI_TRUE : JNI_FALSE);
    // Resets the counter, so that the count below covers this export call alone.
    takeCalls();
    // The exception is still pending after this call. takeException has to come next, before
    // takeCalls, because JNI forbids most calls while an exception is pending.
    EXPECT_EQ(nullptr, getFileAttributes("C:\\source.txt")) << c.name;
    EXPECT_EQ(c.exception, takeException()) << c.name;
    EXPECT_EQ(c.attributeCalls, takeCalls()) << c.name << ": no call after the throw";
    EXPECT_EQ(c.holdFilesLeft, holdFiles()) << c.name;
    // In the setExtended case a hold file stays behind, so the snapshot cannot match there and is
    // not compared.
    if (c.holdFilesLeft == 0) {
      EXPECT_EQ(before, machine.snapshot()) << c.name << ": the machine is as it was";
    }
    EXPECT_EQ("value", readEA("C:\\source.txt", "NAME")) << c.name;
    const std::string trace = machine.trace().substr(traced);
    EXPECT_EQ(std::string::npos, trace.find("getFileAttributes: Error")) << c.name << trace;
    EXPECT_EQ(std::string::npos, trace.find("_getFileAttributes>")) << c.name << trace;
  }
}

// Here the attributes are applied before the EAs, so a late throw leaves the first half done: the
// target is read-only but has no EA.
TEST_F(Callbacks, AThrowingCallEndsSetFileAttributes) {
  machine.writeFile("C:\\target.txt", "target");
  // Read while no switch is on, to get a real EA block for the object built below.
  jobject source = getFileAttributes("C:\\source.txt");
  ASSERT_EQ(std::nullopt, takeException());
  // Only readable: applied, the object would make the target read-only and give it the EA.
  jclass cls = jniEnv()->FindClass(kAttributesClass);
  jobject attributes = jniEnv()->NewObject(cls, jniEnv()->GetMethodID(cls, "<init>", "()V"));
  // A short passed through C varargs is promoted to int, hence the jint for a parameter of type S.
  callVoid(attributes, "setExtended", "(S[B)V", static_cast<jint>(2),
           callObject(source, "getExtended", "(S)[B", static_cast<jint>(2)));
  ASSERT_EQ(std::nullopt, takeException());
  struct Case {
    const char* name;
    const char* attributesMethod;
    bool createTempFile;
    std::string exception;
    // Six flags and getExtended make 7. The createTempFile case also has 7, because all the
    // attribute calls are over by then.
    int attributeCalls;  // six getAttributeState, getExtended
    bool attributesSet;  // what the library did before the throw
  };
  const Case cases[] = {
      {"first getAttributeState", "getAttributeState", false,
       thrown("FileAttributes.getAttributeState"), 1, false},
      {"getExtended, after the attributes were set", "getExtended", false,
       thrown("FileAttributes.getExtended"), 7, true},
      {"createTempFile, after the attributes were set", nullptr, true,
       thrown("FileUtils.createTempFile"), 7, true},
  };
  for (const Case& c : cases) {
    // Each case starts from the archived flag. Without this the read-only flag set by the second
    // case would still be there in the third, which would then pass even if the export did
    // nothing.
    ASSERT_EQ(NO_ERROR, setAttributes("C:\\target.txt", FILE_ARCHIVED));
    const std::string before = machine.snapshot();
    const std::size_t traced = machine.trace().size();
    throwIn(c.attributesMethod);
    setStaticBoolean(kFileUtils, "throwing", c.createTempFile ? JNI_TRUE : JNI_FALSE);
    takeCalls();
    setFileAttributes("C:\\target.txt", attributes);
    EXPECT_EQ(c.exception, takeException()) << c.name;
    EXPECT_EQ(c.attributeCalls, takeCalls()) << c.name << ": no call after the throw";
    if (!c.attributesSet) {
      EXPECT_EQ(before, machine.snapshot()) << c.name << ": the file is as it was";
    }
    EXPECT_EQ(c.attributesSet ? FILE_READONLY : FILE_ARCHIVED,
              pathStatus("C:\\target.txt").attrFile)
        << c.name;
    // An EA list starts with its own four-byte length, so a size of 4 means that the list is
    // empty.
    EXPECT_EQ(4u, eaListSize("C:\\target.txt")) << c.name << ": no EA joined";
    const std::string trace = machine.trace().substr(traced);
    // EAUTIL must not have been started, not even in the cases that got past setting the
    // attributes.
    EXPECT_EQ(std::string::npos, trace.find("EAUTIL")) << c.name << trace;
    EXPECT_EQ(std::string::npos, trace.find("_setFileAttributes>")) << c.name << trace;
  }
}

// The objects that the library makes for its results, and the exception it raises.
TEST_F(Callbacks, ThrowingConstructorsOfResultsAndExceptions) {
  // The file has to exist for the export to get as far as making its result object.
  machine.writeFile("C:\\syslevel.os2", std::string(200, '\0'));
  setStaticBoolean("com/zyn/wizard/platform/os2/OS2Syslevel", "throwing", JNI_TRUE);
  EXPECT_EQ(nullptr, callObject(packService(), "getSyslevelInfo",
                                "(Ljava/lang/String;)Lcom/zyn/wizard/platform/os2/OS2Syslevel;",
                                javaString("C:\\syslevel.os2")));
  EXPECT_EQ(thrown("OS2Syslevel.<init>"), takeException());

  setenv("NETAPI32_RIPL_CLIENTS", "ALPHA:C;BETA:D", 1);
  // Known values are put into the static fields beforehand, so that anything the export published
  // before the throw would show as a change.
  setStaticBoolean(kRipl, "isRIPLenabled", JNI_FALSE);
  setStaticObject(kRipl, "topClientShared", "Ljava/lang/String;", javaString("kept"));
  setStaticBoolean("com/zyn/wizard/platform/os2/OS2RIPLClient", "throwing", JNI_TRUE);
  EXPECT_EQ(nullptr, callObject(riplService(), "findAllClients",
                                "()[Lcom/zyn/wizard/platform/os2/OS2RIPLClient;"));
  EXPECT_EQ(thrown("OS2RIPLClient.<init>"), takeException());
  EXPECT_EQ(JNI_FALSE, getStaticBoolean(kRipl, "isRIPLenabled")) << "nothing published";
  EXPECT_EQ("kept", nativeText(static_cast<jstring>(
                        getStaticObject(kRipl, "topClientShared", "Ljava/lang/String;"))));

  setStaticBoolean("com/tarnwick/wizard/service/ServiceException", "throwing", JNI_TRUE);
  // A null path makes the export raise a ServiceException. The constructor of that exception
  // throws in turn, and the caller must get the constructor's exception. The boolean result means
  // nothing here and is dropped.
  callBoolean(fileService(), "unsetFileReadOnly", "(Ljava/lang/String;)Z", nullptr);
  EXPECT_EQ(thrown("ServiceException.<init>"), takeException());
}

}  // namespace
}  // namespace velmor_test
