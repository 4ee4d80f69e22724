// System services through the exports: environment variables, a command started after the
// installer ends, the feature installer and the remote-boot clients (the machine's stand-ins
// for WPINSTAL.DLL, NETAPI32.DLL and CMD.EXE).
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "export_test.h"
#include "processes.h"
#include "support/test_text.h"

namespace velmor_test {
namespace {

const char kRipl[] = "com/zyn/wizard/platform/os2/OS2RIPLService";

// Runs the exports against simulated modules that are steered by environment variables and append
// their calls to the log named in OS2HOST_STANDIN_LOG. The call helpers pass null as a Java null
// and store code() in lastCode, which the next helper call overwrites. Calls made directly through
// callVoid do not touch lastCode, so those tests ask code() themselves.
class SystemServices : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    standardMachine();
    // Below the machine's root but outside its drives, so the log does not show up among the files
    // of the simulated system.
    log = machine.root() + "/standin.log";
    setenv("OS2HOST_STANDIN_LOG", log.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("OS2HOST_STANDIN_LOG");
    // The environment belongs to the whole process, so a variable left set would steer the tests
    // that follow. A test that sets a new one should add it here.
    for (const char* name : {"COMSPEC", "WPINSTAL_FEATURE_VELMOR", "WPINSTAL_VAR_TEN",
                             "NETAPI32_RIPL_CLIENTS", "NETAPI32_SHARES", "NETAPI32_RIPL_RC"}) {
      unsetenv(name);
    }
    ExportTest::TearDown();
  }
  std::string standinLog() { return test_support::readFile(log); }
  jstring getEnvironmentVariable(const char* name) {
    jstring value = static_cast<jstring>(callObject(systemService(), "getEnvironmentVariable",
                                                    "(Ljava/lang/String;)Ljava/lang/String;",
                                                    name ? javaString(name) : nullptr));
    lastCode = code();
    return value;
  }
  jint getFIFeature(const char* feature, const char* folder) {
    const jint result = callInt(packService(), "getFIFeature",
                                "(Ljava/lang/String;Ljava/lang/String;)I",
                                feature ? javaString(feature) : nullptr,
                                folder ? javaString(folder) : nullptr);
    lastCode = code();
    return result;
  }
  jstring resolveFIVariables(jint value, const char* variable, bool flag) {
    jstring result = static_cast<jstring>(
        callObject(packService(), "resolveFIVariables", "(ILjava/lang/String;Z)Ljava/lang/String;",
                   value, variable ? javaString(variable) : nullptr, flag ? JNI_TRUE : JNI_FALSE));
    lastCode = code();
    return result;
  }
  jobjectArray findAllClients() {
    jobjectArray result = static_cast<jobjectArray>(
        callObject(riplService(), "findAllClients", "()[Lcom/zyn/wizard/platform/os2/OS2RIPLClient;"));
    lastCode = code();
    return result;
  }
  std::string log;
  std::optional<int> lastCode;
};

// Tells an unset variable (-40000) from a null name (-10000); both return null.
TEST_F(SystemServices, EnvironmentVariables) {
  const char* path = std::getenv("PATH");
  ASSERT_NE(nullptr, path);
  EXPECT_EQ(path, nativeText(getEnvironmentVariable("PATH")));
  EXPECT_EQ(std::nullopt, lastCode);
  // The shell that runs the tests might have set it.
  unsetenv("VELMOR_UNSET_VARIABLE");
  EXPECT_EQ(nullptr, getEnvironmentVariable("VELMOR_UNSET_VARIABLE"));
  EXPECT_EQ(-40000, lastCode);
  EXPECT_EQ(nullptr, getEnvironmentVariable(nullptr));
  EXPECT_EQ(-10000, lastCode);
  EXPECT_EQ("", machine.trace()) << "the export writes no trace";
}

// Reads one line from a FIFO that a started program writes into; fails the test instead of
// hanging when nothing arrives.
std::string readLine(int fifo) {
  std::string line;
  char c;
  // Takes one byte at a time, so that whatever follows the newline stays in the FIFO for the next
  // call.
  while (true) {
    pollfd ready = {fifo, POLLIN, 0};
    // Waits up to 60 seconds. poll returns 0 on timeout and -1 on error, and both end here.
    if (poll(&ready, 1, 60000) != 1) {
      ADD_FAILURE() << "nothing arrived from the started program";
      return line;
    }
    // Returns the line without its newline, or what has been gathered so far if the read fails.
    if (read(fifo, &c, 1) != 1 || c == '\n') {
      return line;
    }
    line += c;
  }
}

// The command runs in a program of its own, and the export does not wait for its output. A FIFO
// takes the place of the log file, so that readLine can block until the program has written its
// line.
TEST_F(SystemServices, CommandAfterExitStartsTheCommandProcessor) {
  const std::string fifo = machine.root() + "/session.fifo";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  setenv("OS2HOST_STANDIN_LOG", fifo.c_str(), 1);
  // Read and write: the open never waits for a writer, and the FIFO stays open between them.
  const int channel = open(fifo.c_str(), O_RDWR);
  ASSERT_GE(channel, 0);

  // Without COMSPEC the command processor is CMD. The whole command arrives behind /c, with the
  // "&" passed on as text for the command processor to interpret.
  unsetenv("COMSPEC");
  callVoid(systemService(), "execCmdAfterExit", "(Ljava/lang/String;)V",
           javaString("copy a.txt b.txt & del a.txt"));
  EXPECT_EQ(std::nullopt, code());
  EXPECT_EQ("CMD /c copy a.txt b.txt & del a.txt", readLine(channel));

  // COMSPEC names another command processor, here a script on the machine.
  machine.makeDirectory("C:\\TOOLS");
  machine.writeFile("C:\\TOOLS\\MYSHELL.CMD",
                    "#!/bin/sh\necho \"MYSHELL $*\" >> \"$OS2HOST_STANDIN_LOG\"\n");
  // writeFile creates the file without execute permission, and the script could not be started.
  chmod(machine.hostPath("C:\\TOOLS\\MYSHELL.CMD").c_str(), 0755);
  setenv("COMSPEC", "C:\\TOOLS\\MYSHELL.CMD", 1);
  callVoid(systemService(), "execCmdAfterExit", "(Ljava/lang/String;)V", javaString("dir"));
  EXPECT_EQ(std::nullopt, code());
  EXPECT_EQ("MYSHELL /c dir", readLine(channel));
  close(channel);
  EXPECT_EQ("<_execCmdAfterExit\n_execCmdAfterExit>\n<_execCmdAfterExit\n_execCmdAfterExit>\n",
            machine.trace());
}

// The two failures are reported differently: a command processor that cannot be started leaves
// only a trace line and no code, while a null command gives -10000.
TEST_F(SystemServices, CommandProcessorThatCannotStart) {
  setenv("COMSPEC", "C:\\NOWHERE\\CMD.EXE", 1);
  callVoid(systemService(), "execCmdAfterExit", "(Ljava/lang/String;)V", javaString("dir"));
  EXPECT_EQ(std::nullopt, code()) << "a failed start is only traced";
  // The text stops before the number, so the test does not depend on the particular return code.
  EXPECT_NE(std::string::npos, machine.trace().find("DosStartSession error: return code = "));
  callVoid(systemService(), "execCmdAfterExit", "(Ljava/lang/String;)V", nullptr);
  EXPECT_EQ(-10000, code());
}

// An empty folder and a null folder both become C:\OS2\INSTALL, while a given folder is passed on
// unchanged. An unknown feature gives 0 without being an error; a null feature gives 0 too, but
// with code -10000.
TEST_F(SystemServices, FeatureInstaller) {
  setenv("WPINSTAL_FEATURE_VELMOR", "42", 1);
  EXPECT_EQ(42, getFIFeature("VELMOR", ""));
  EXPECT_EQ(std::nullopt, lastCode);
  EXPECT_EQ(0, getFIFeature("OTHER", "D:\\FEATURES"));
  EXPECT_EQ(42, getFIFeature("VELMOR", nullptr));
  EXPECT_EQ(0, getFIFeature(nullptr, nullptr));
  EXPECT_EQ(-10000, lastCode);
  // Three lines for four calls: the call with the null feature never reached the module.
  EXPECT_EQ("InstLocateFeature VELMOR|C:\\OS2\\INSTALL\n"
            "InstLocateFeature OTHER|D:\\FEATURES\n"
            "InstLocateFeature VELMOR|C:\\OS2\\INSTALL\n",
            standinLog());
  EXPECT_NE(std::string::npos,
            machine.trace().find("368:   szFeatureID = VELMOR, szStartFolder = C:\\OS2\\INSTALL.\n"));
}

// The module is called twice for one value: first without a buffer to learn the length, then with
// a buffer of that length. For "0123456789" the log shows 0 and then 10, the number of characters
// without a terminator.
TEST_F(SystemServices, ResolveFeatureVariables) {
  setenv("WPINSTAL_VAR_TEN", "0123456789", 1);
  EXPECT_EQ("0123456789", nativeText(resolveFIVariables(7, "TEN", true)));
  EXPECT_EQ(std::nullopt, lastCode);
  EXPECT_EQ("InstResolveVariables 7|TEN|nobuffer|0|1\nInstResolveVariables 7|TEN|buffer|10|1\n",
            standinLog());
  // From here on, the searches can match only text from the failing calls.
  machine.clearTrace();
  EXPECT_EQ(nullptr, resolveFIVariables(1, "UNKNOWN", false));
  EXPECT_EQ(-10000, lastCode);
  EXPECT_NE(std::string::npos, machine.trace().find("433:  InstResolveVariables returned 1\n"));
  // Rejected before the module is asked, with a trace text of its own but the same code as the
  // unknown variable.
  EXPECT_EQ(nullptr, resolveFIVariables(1, nullptr, false));
  EXPECT_EQ(-10000, lastCode);
  EXPECT_NE(std::string::npos, machine.trace().find("jsVariable invalid\n"));
}

// The clients come back as an array of objects, everything else through static fields of the Java
// class: the RPLFILES share fills topClientShared, WRKFILES fills topClientSpecific, and
// isRIPLenabled is set. A client given as "ALPHA:C" arrives with the boot drive "C:".
TEST_F(SystemServices, RemoteBootClients) {
  setenv("NETAPI32_RIPL_CLIENTS", "ALPHA:C;BETA:D;GAMMA:E", 1);
  setenv("NETAPI32_SHARES", "RPLFILES=D:\\RPL;WRKFILES=D:\\RPLUSER", 1);
  // A static field keeps its value from one test to the next in the same JVM. Starting from false
  // shows that this call sets it.
  setStaticBoolean(kRipl, "isRIPLenabled", JNI_FALSE);
  jobjectArray clients = findAllClients();
  EXPECT_EQ(std::nullopt, lastCode);
  ASSERT_NE(nullptr, clients);
  // The loop below reads three elements, so the test must stop here if the count differs.
  ASSERT_EQ(3, jniEnv()->GetArrayLength(clients));
  const char* names[] = {"ALPHA", "BETA", "GAMMA"};
  const char* drives[] = {"C:", "D:", "E:"};
  for (jsize i = 0; i < 3; ++i) {
    jobject client = jniEnv()->GetObjectArrayElement(clients, i);
    EXPECT_EQ(names[i], nativeText(static_cast<jstring>(
                            getObjectField(client, "ClientName", "Ljava/lang/String;"))));
    EXPECT_EQ(drives[i], nativeText(static_cast<jstring>(
                             getObjectField(client, "BootDrive", "Ljava/lang/String;"))));
  }
  EXPECT_EQ(JNI_TRUE, getStaticBoolean(kRipl, "isRIPLenabled"));
  EXPECT_EQ("D:\\RPL", nativeText(static_cast<jstring>(
                           getStaticObject(kRipl, "topClientShared", "Ljava/lang/String;"))));
  EXPECT_EQ("D:\\RPLUSER", nativeText(static_cast<jstring>(
                               getStaticObject(kRipl, "topClientSpecific", "Ljava/lang/String;"))));
}

// Without RPLFILES the update of its field is skipped and traced; the call still succeeds and
// returns the client.
TEST_F(SystemServices, MissingShareKeepsTheOldDirectory) {
  setenv("NETAPI32_RIPL_CLIENTS", "ALPHA:C", 1);
  setenv("NETAPI32_SHARES", "WRKFILES=D:\\RPLUSER", 1);
  // A recognizable old value, so that "left alone" can be told from "cleared".
  setStaticObject(kRipl, "topClientShared", "Ljava/lang/String;", javaString("kept"));
  jobjectArray clients = findAllClients();
  EXPECT_EQ(std::nullopt, lastCode);
  EXPECT_EQ(1, jniEnv()->GetArrayLength(clients));
  EXPECT_EQ("kept", nativeText(static_cast<jstring>(
                        getStaticObject(kRipl, "topClientShared", "Ljava/lang/String;"))));
  EXPECT_NE(std::string::npos, machine.trace().find("Update sharePath unsuccessful\n"));
}

// A failing enumeration leaves no code. A caller sees just the null, and the reason stands only in
// the trace.
TEST_F(SystemServices, FailedEnumerationReturnsNull) {
  setenv("NETAPI32_RIPL_RC", "2102", 1);
  EXPECT_EQ(nullptr, findAllClients());
  EXPECT_EQ(std::nullopt, lastCode);
  EXPECT_NE(std::string::npos, machine.trace().find(" RIPL query return code:  2102\n"));
}

// Two threads calling together: the module is loaded at most once, every call gets its
// result, and the trace holds only whole texts.
TEST_F(SystemServices, TwoThreadsShareTheOneTimeSteps) {
  setenv("WPINSTAL_FEATURE_VELMOR", "42", 1);
  unsetenv("OS2HOST_STANDIN_LOG");
  // A local reference is valid only in the thread that got it, so the two threads need a global
  // one.
  jobject service = jniEnv()->NewGlobalRef(packService());
  std::mutex lock;
  std::condition_variable arrived;
  int waiting = 0;
  int results[2][25] = {};
  auto work = [&](int index) {
    // A JNIEnv belongs to one thread, so each thread attaches itself and gets its own. The method
    // ID and the string are looked up per thread as well.
    JNIEnv* env = nullptr;
    JavaVMAttachArgs attach = {JNI_VERSION_1_8, const_cast<char*>("velmor-test"), nullptr};
    if (javaVm()->AttachCurrentThread(reinterpret_cast<void**>(&env), &attach) != JNI_OK) {
      return;
    }
    jclass cls = env->GetObjectClass(service);
    jmethodID method =
        env->GetMethodID(cls, "getFIFeature", "(Ljava/lang/String;Ljava/lang/String;)I");
    jstring feature = env->NewStringUTF("VELMOR");
    {
      // Holds each thread until both are here, so that their calls overlap as much as possible.
      // Without it the first thread could finish before the second has started.
      std::unique_lock<std::mutex> guard(lock);
      ++waiting;
      arrived.notify_all();
      arrived.wait(guard, [&] { return waiting == 2; });
    }
    // Each thread writes only its own row, so the results need no lock. They are read after both
    // joins.
    for (int& result : results[index]) {
      result = env->CallIntMethod(service, method, feature, nullptr);
      // A pending exception has to be cleared before the next JNI call. The -1 then makes the
      // comparison with 42 fail.
      if (env->ExceptionCheck()) {
        env->ExceptionClear();
        result = -1;
      }
    }
    // A native thread must detach before it ends; this also releases its local references.
    javaVm()->DetachCurrentThread();
  };
  std::thread first(work, 0);
  std::thread second(work, 1);
  first.join();
  second.join();
  jniEnv()->DeleteGlobalRef(service);
  for (const auto& thread : results) {
    for (int result : thread) {
      EXPECT_EQ(42, result);
    }
  }
  std::istringstream trace(machine.trace());
  int loads = 0;
  int calls = 0;
  for (std::string line; std::getline(trace, line);) {
    if (line == "<_getFIFunctions") {
      ++loads;
    } else if (line == "<_getFIFeature") {
      ++calls;
    } else {
      // Every other line must be one of these whole texts. If two threads mixed their output or
      // cut each other off, the result would match none of them.
      EXPECT_TRUE(line == "_getFIFunctions>" || line == "FI is available..." ||
                  line == "368:   szFeatureID = VELMOR, szStartFolder = C:\\OS2\\INSTALL." ||
                  line == "_getFIFeature>")
          << "a text cut or mixed: " << line;
    }
  }
  // At most one and not exactly one: an earlier test in this process may have loaded the module
  // already.
  EXPECT_LE(loads, 1);
  // Two threads with 25 calls each.
  EXPECT_EQ(50, calls);
}

// Without the optional modules, in a fresh JVM whose machine has an empty program path: no
// exception, a null or zero result, and every call tries to load the module again.
TEST_F(SystemServices, MissingModulesAreRetriedWithoutException) {
  SimulatedMachine bare;
  bare.addDrive('C');
  // The constructor put the directory with the simulated modules here.
  bare.config().programPath.clear();
  bare.apply();
  // A new JVM, because this process may already hold the modules from earlier tests. The arguments
  // after the class name are the calls to make; each prints one line.
  std::vector<std::string> argv = {VELMOR_TEST_JAVA, "-cp", VELMOR_TEST_CHECK_CLASS_PATH,
                                   "-Djava.library.path=" VELMOR_TEST_LIBRARY_PATH,
                                   "com.tarnwick.velmortest.VelmorCheck",
                                   "feature:VELMOR:", "feature:VELMOR:", "resolve:TEN",
                                   "clients", "clients"};
  const ProgramResult result = runProgram(argv, machineEnvironment());
  EXPECT_EQ(0, result.exitStatus);
  EXPECT_EQ("0\n0\nnull\nnull\nnull\n", result.output);
  const std::string trace = bare.trace();
  std::size_t loads = 0;
  // Counts the occurrences, going on one character past the start of the last one.
  for (std::size_t at = trace.find("DosLoadModule failed"); at != std::string::npos;
       at = trace.find("DosLoadModule failed", at + 1)) {
    ++loads;
  }
  // One attempt for each of the five calls: three for the feature installer, two for the clients.
  // A remembered failure would give fewer.
  EXPECT_EQ(5u, loads) << trace;
  EXPECT_NE(std::string::npos, trace.find("<_getFIFunctions\n247:   DosLoadModule failed ...rc="));
  EXPECT_NE(std::string::npos, trace.find("Feature Install DLL WPINSTAL.DLL NOT found...\n"
                                          "_getFIFeature>\n"));
  EXPECT_NE(std::string::npos, trace.find("<_getNetApi32\n302:   DosLoadModule failed ...rc="));
  EXPECT_NE(std::string::npos, trace.find("ZYN LAN DLL NETAPI32.DLL NOT found...\n"));
}

// A Java side without OS2RIPLClient: the clients cannot be listed; a null result and no
// exception, as for the other missing pieces of the Java side.
TEST_F(SystemServices, MissingClientClassReturnsNullWithoutException) {
  setenv("NETAPI32_RIPL_CLIENTS", "ALPHA:C;BETA:D", 1);
  // The class path decides this case: it has the check program but not the client class.
  const ProgramResult result =
      runProgram({VELMOR_TEST_JAVA, "-cp", VELMOR_TEST_LACKING_CLIENT_CLASS_PATH,
                  "-Djava.library.path=" VELMOR_TEST_LIBRARY_PATH,
                  "com.tarnwick.velmortest.VelmorCheck", "clients", "boot"},
                 machineEnvironment());
  EXPECT_EQ(0, result.exitStatus);
  // "boot" runs after the failed call in the same JVM. Its "C:" shows that no pending exception
  // was left behind to disturb the next call.
  EXPECT_EQ("null\nC:\n", result.output);
  const std::string trace = machine.trace();
  // The enumeration itself succeeded with 0; the call gave up at the class lookup that follows it.
  EXPECT_NE(std::string::npos, trace.find("Return code is 0\nFinding OS2RIPLClient class\n"))
      << trace;
  // The closing line is missing because the export returns early.
  EXPECT_EQ(std::string::npos, trace.find("_findAllClients>")) << trace;
}

}  // namespace
}  // namespace velmor_test
