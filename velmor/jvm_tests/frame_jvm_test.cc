// What every export shares: the trace log and its switch, the strings that cross from Java,
// the raised ServiceException, and the library loaded by name in a program of its own.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "export_test.h"
#include "processes.h"

namespace velmor_test {
namespace {

class Frame : public ExportTest {
 protected:
  jstring bootPartition() {
    return static_cast<jstring>(
        callObject(packService(), "getBootPartition", "()Ljava/lang/String;"));
  }
};

TEST_F(Frame, TracingSwitchIgnoresCase) {
  struct Case {
    const char* name;
    const char* value;  // null: unset
    bool traced;
  };
  const Case cases[] = {
      {"unset", nullptr, false}, {"OFF", "OFF", false}, {"ONE", "ONE", false},
      {"on", "on", true},        {"On", "On", true},    {"ON", "ON", true},
  };
  standardMachine();
  for (const Case& c : cases) {
    machine.clearTrace();
    if (c.value) {
      setenv("TWJE_DBG", c.value, 1);
    } else {
      unsetenv("TWJE_DBG");
    }
    EXPECT_EQ("C:", nativeText(bootPartition())) << c.name;
    EXPECT_EQ(c.traced, machine.exists("C:\\os2trace.log")) << c.name;
    if (c.traced) {
      EXPECT_EQ("<getBootPartition\n<getBootPartition>\n", machine.trace()) << c.name;
    }
  }
}

TEST_F(Frame, TraceTextsReachTheLogUnchanged) {
  standardMachine();
  machine.writeFile("C:\\100%s%n.txt", "x");
  callBoolean(fileService(), "isFileLocked", "(Ljava/lang/String;)Z",
              javaString("C:\\100%s%n.txt"));
  EXPECT_EQ(std::nullopt, code());
  EXPECT_EQ("<_isFileLocked\n2221:isFileLocked(C:\\100%s%n.txt) returns FALSE \n_isFileLocked>\n",
            machine.trace());
}

// A name that the buffer cannot hold whole is refused, not cut into another name; one that
// fills it exactly is taken.
TEST_F(Frame, JavaStringsLongerThanTheBufferAreRefused) {
  standardMachine();
  const std::string fits = "C:\\" + std::string(256, 'n');  // 259 bytes
  for (const std::string& name : {fits, fits + "n", "C:\\" + std::string(400, 'n')}) {
    machine.clearTrace();
    callObject(fileService(), "getFileAttributes",
               "(Ljava/lang/String;)Lcom/tarnwick/util/FileAttributes;", javaString(name));
    if (name == fits) {
      EXPECT_EQ(-30000, code());
      EXPECT_NE(std::string::npos, machine.trace().find("file = " + fits + "\n"));
    } else {
      EXPECT_EQ(-10000, code()) << name.size();
      EXPECT_EQ("<_getFileAttributes\nInvalid string: longer than 259 bytes\n", machine.trace());
    }
  }
}

TEST_F(Frame, NonAsciiPathsCrossInTheProcessCodePage) {
  standardMachine();
  // "Grüße.txt" in Java; the probe creates the file, and the trace shows the IBM850 bytes.
  const jstring name = javaString(std::u16string(u"C:\\Gr\u00FC\u00DFe.txt"));
  for (int call = 0; call < 2; ++call) {
    EXPECT_EQ(JNI_FALSE,
              callBoolean(fileService(), "isFileLocked", "(Ljava/lang/String;)Z", name));
    EXPECT_EQ(std::nullopt, code());
  }
  EXPECT_EQ(2u, machine.listDirectory("C:\\").size()) << "the file and the trace log";
  EXPECT_NE(std::string::npos,
            machine.trace().find("isFileLocked(C:\\Gr\x81\xE1" "e.txt) returns FALSE"));
}

TEST_F(Frame, MissingOrEmptyArgumentsRaiseTheGeneralCode) {
  standardMachine();
  callBoolean(fileService(), "unsetFileReadOnly", "(Ljava/lang/String;)Z", javaString(""));
  EXPECT_EQ(-10000, code());
  callBoolean(fileService(), "unsetFileReadOnly", "(Ljava/lang/String;)Z", nullptr);
  EXPECT_EQ(-10000, code());
  EXPECT_EQ("<_unsetFileReadOnly\n<_unsetFileReadOnly\n", machine.trace());
}

// Runs the check program of its own in a fresh JVM that loads the library by name, on the
// machine configured now.
ProgramResult runCheck(const std::vector<std::string>& actions) {
  std::vector<std::string> argv = {VELMOR_TEST_JAVA, "-cp", VELMOR_TEST_CHECK_CLASS_PATH,
                                   "-Djava.library.path=" VELMOR_TEST_LIBRARY_PATH,
                                   "com.tarnwick.velmortest.VelmorCheck"};
  argv.insert(argv.end(), actions.begin(), actions.end());
  return runProgram(argv, machineEnvironment());
}

TEST_F(Frame, ProgramOfItsOwnSeesTheMachineOfItsEnvironment) {
  machine.addDrive('C');
  machine.addDrive('D');
  machine.addEmptyDrive('A');
  machine.setBootDrive('D');
  machine.apply();
  const ProgramResult result = runCheck({"boot", "drives"});
  EXPECT_EQ(0, result.exitStatus);
  EXPECT_EQ("D:\nA:,C:,D:\n", result.output);
  // Booted from D:, the trace log is D:\os2trace.log.
  EXPECT_EQ("<getBootPartition\n<getBootPartition>\n<_getPartitionNames\n_getPartitionNames>\n",
            machine.trace('D'));
  EXPECT_FALSE(machine.exists("C:\\os2trace.log"));
}

// In a double-byte process code page a path crosses as its characters: the second byte 0x5C
// of U+8868 is no backslash, neither for the library nor for the machine.
TEST_F(Frame, DoubleBytePathsKeepTheirSecondByte) {
  machine.addDrive('C');
  machine.setCodePage("IBM-943");
  machine.apply();
  const std::string directory = machine.hostPath("C:\\") + "/\x95\x5C";
  ASSERT_TRUE(std::filesystem::create_directory(directory));
  // A directory whose name ends in U+8868 is probed as it is, with or without a backslash.
  const ProgramResult result = runCheck({"locked:C:\\\\u8868\\x.txt",
                                         "writable:C:\\\\u8868", "writable:C:\\\\u8868\\"});
  EXPECT_EQ(0, result.exitStatus);
  EXPECT_EQ("false\ntrue\ntrue\n", result.output);
  EXPECT_TRUE(std::filesystem::exists(directory + "/x.txt")) << "the probe made the file";
  EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(directory),
                             std::filesystem::directory_iterator()))
      << "no probe file left behind";
}

// The library and the machine's library copied together into a directory of their own
// load from there, with nothing telling the loader where the build put them.
TEST_F(Frame, LibraryLoadsFromACopyBesideTheMachinesLibrary) {
  struct Case {
    const char* name;
    bool withMachineLibrary;
    int exitStatus;
    const char* output;
  };
  const Case cases[] = {
      {"both copied", true, 0, "C:\n"},
      {"machine library left behind", false, 1, ""},
  };
  machine.addDrive('C');
  machine.apply();
  std::vector<std::string> environment;
  for (const std::string& variable : machineEnvironment()) {
    if (variable.rfind("LD_LIBRARY_PATH=", 0) != 0) {
      environment.push_back(variable);
    }
  }
  for (const Case& c : cases) {
    const std::string directory = machine.root() + "/copy-" + (c.withMachineLibrary ? "1" : "2");
    ASSERT_TRUE(std::filesystem::create_directory(directory)) << c.name;
    std::vector<std::string> libraries = {"libvelmor.so"};
    if (c.withMachineLibrary) {
      libraries.push_back("libos2host.so");
    }
    for (const std::string& library : libraries) {
      std::filesystem::copy_file(std::string(VELMOR_TEST_LIBRARY_PATH) + "/" + library,
                                 directory + "/" + library);
    }
    const ProgramResult result =
        runProgram({VELMOR_TEST_JAVA, "-cp", VELMOR_TEST_CHECK_CLASS_PATH,
                    "-Djava.library.path=" + directory, "com.tarnwick.velmortest.VelmorCheck",
                    "boot"},
                   environment);
    EXPECT_EQ(c.exitStatus, result.exitStatus) << c.name;
    EXPECT_EQ(c.output, result.output) << c.name;
  }
}

TEST_F(Frame, TraceStaysOnEWhenTheBootDriveCannotBeRead) {
  machine.addDrive('C');
  machine.addDrive('E');
  machine.setBootDrive(0);
  machine.apply();
  const ProgramResult result = runCheck({"boot"});
  EXPECT_EQ(0, result.exitStatus);
  EXPECT_EQ("ServiceException -10000\n", result.output);
  EXPECT_EQ("<getBootPartition\n<getBootPartition>\n", machine.trace('E'));
}

TEST_F(Frame, WithoutServiceExceptionTheJvmsOwnErrorStays) {
  standardMachine();
  const ProgramResult result =
      runProgram({VELMOR_TEST_JAVA, "-cp", VELMOR_TEST_LACKING_CLASS_PATH,
                  "-Djava.library.path=" VELMOR_TEST_LIBRARY_PATH,
                  "com.tarnwick.velmortest.WithoutServiceException"},
                 machineEnvironment());
  EXPECT_EQ(0, result.exitStatus);
  EXPECT_EQ("java.lang.NoClassDefFoundError\ntrue\n", result.output)
      << "the failed lookup's own error reaches Java; later calls work";
  EXPECT_EQ("<_unsetFileReadOnly\n<_verifyPartition\n_verifyPartition>\n", machine.trace());
}

}  // namespace
}  // namespace velmor_test
