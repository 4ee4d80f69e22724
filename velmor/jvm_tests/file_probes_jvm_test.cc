// File locks, directory writability and the temporary directory through the exports.
#include <cstdlib>

#include "export_test.h"
#include "processes.h"

namespace velmor_test {
namespace {

// Each wrapper makes one call on the file service and at once stores what code() reports in
// lastCode, so a test can check the result and the raised code separately. The next wrapped call
// overwrites lastCode, so it has to be checked before that call.
class FileProbes : public ExportTest {
 protected:
  // The optional returned here always holds a value; a failed probe shows as false together with a
  // code in lastCode, not as nullopt.
  std::optional<bool> isFileLocked(const char* path) {
    // A null path is passed on as a Java null, not as an empty string, so the tests can reach the
    // export's handling of a missing argument.
    const jboolean result = callBoolean(fileService(), "isFileLocked", "(Ljava/lang/String;)Z",
                                        path ? javaString(path) : nullptr);
    lastCode = code();
    return result == JNI_TRUE;
  }
  bool isDirectoryWritable(const char* path) {
    const jboolean result =
        callBoolean(fileService(), "isDirectoryWritable", "(Ljava/lang/String;)Z",
                    path ? javaString(path) : nullptr);
    lastCode = code();
    return result == JNI_TRUE;
  }
  jstring getTempDirectory() {
    jstring result = static_cast<jstring>(
        callObject(fileService(), "getTempDirectory", "()Ljava/lang/String;"));
    lastCode = code();
    return result;
  }
  bool hasProbeFile(const std::string& directory) {
    for (const std::string& name : machine.listDirectory(directory)) {
      // The size check keeps a bare ".EAS" from matching and makes the subtraction safe for short
      // names. The comparison is case-sensitive: "00000000.EAS" matches, "00000000.eas" does not.
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".EAS") == 0) {
        return true;
      }
    }
    return false;
  }
  // nullopt when the last wrapped call raised nothing.
  std::optional<int> lastCode;
};

TEST_F(FileProbes, LockedOnlyWhileAnotherProcessHoldsTheFile) {
  standardMachine();
  machine.writeFile("C:\\data.txt", "content");
  EXPECT_EQ(false, isFileLocked("C:\\DATA.TXT"));
  EXPECT_EQ(std::nullopt, lastCode);
  // Even deny-none, which lets others open the file, has to be reported as locked. The probe
  // therefore has to fail on any other open handle, not just on one that denies sharing.
  for (const char* share : {"deny-none", "deny-write", "deny-read-write"}) {
    // Scoped to the loop body, so each holder is gone before the next share mode is tried, and the
    // last one before the unlocked check after the loop.
    HeldFile held("C:\\data.txt", share);
    ASSERT_EQ("open", held.state()) << share;
    EXPECT_EQ(true, isFileLocked("c:\\data.txt")) << share;
    EXPECT_EQ(std::nullopt, lastCode) << share;
  }
  EXPECT_EQ(false, isFileLocked("C:\\data.txt")) << "after the other process closed it";
  EXPECT_EQ("content", machine.readFile("C:\\data.txt"));
  const std::string trace = machine.trace();
  // The trace repeats the path as the caller spelled it, here with a lower-case drive letter, and
  // not as the file was written.
  EXPECT_NE(std::string::npos,
            trace.find("2204:File (c:\\data.txt) is Locked because :ERROR_SHARING_VIOLATION  \n"
                       "2221:isFileLocked(c:\\data.txt) returns TRUE \n"))
      << trace;
}

// Programs that open the file without the machine take no locks, yet have it open: a host
// shell in another process, and this JVM's own java.io stream.
TEST_F(FileProbes, LockedWhileAProgramWithoutTheMachineHoldsTheFile) {
  standardMachine();
  machine.writeFile("C:\\plain.txt", "content");
  const std::string hostPath = machine.hostPath("C:\\plain.txt");
  {
    // The enclosing block ends the shell's hold; without it the file would still be open at the
    // "after the shell ended" check.
    HeldFile held(HeldFile::ByHostShell{}, hostPath);
    ASSERT_EQ("open", held.state());
    EXPECT_EQ(true, isFileLocked("C:\\PLAIN.TXT")) << "a host shell reading it";
    EXPECT_EQ(std::nullopt, lastCode);
  }
  EXPECT_EQ(false, isFileLocked("C:\\PLAIN.TXT")) << "after the shell ended";
  JNIEnv* env = jniEnv();
  jclass streamClass = env->FindClass("java/io/FileInputStream");
  ASSERT_NE(nullptr, streamClass);
  // java.io knows nothing of the simulated drives, so the stream gets the host path. It is open in
  // the same process that runs the probe, so a probe that looked only at other processes would
  // miss it.
  jobject stream = env->NewObject(
      streamClass, env->GetMethodID(streamClass, "<init>", "(Ljava/lang/String;)V"),
      javaString(hostPath));
  ASSERT_NE(nullptr, stream);
  EXPECT_EQ(true, isFileLocked("C:\\PLAIN.TXT")) << "this JVM's stream reading it";
  env->CallVoidMethod(stream, env->GetMethodID(streamClass, "close", "()V"));
  // Checked before the next export call, because ordinary JNI calls must not be made while an
  // exception is pending.
  ASSERT_FALSE(env->ExceptionCheck());
  EXPECT_EQ(false, isFileLocked("C:\\PLAIN.TXT")) << "after the stream closed";
  EXPECT_EQ("content", machine.readFile("C:\\plain.txt"));
}

TEST_F(FileProbes, DirectoryCountsAsLocked) {
  standardMachine();
  machine.makeDirectory("C:\\DIR");
  EXPECT_EQ(true, isFileLocked("C:\\DIR"));
  EXPECT_EQ(std::nullopt, lastCode);
  // A directory takes a branch of its own: message 2206 with ERROR_ACCESS_DENIED, where a file
  // held by another process gives 2204 with ERROR_SHARING_VIOLATION.
  EXPECT_EQ("<_isFileLocked\n2206:File (C:\\DIR) is Locked because :ERROR_ACCESS_DENIED  \n"
            "2221:isFileLocked(C:\\DIR) returns TRUE \n_isFileLocked>\n",
            machine.trace());
}

TEST_F(FileProbes, MissingFileIsCreatedEmptyAndNotLocked) {
  standardMachine();
  EXPECT_EQ(false, isFileLocked("C:\\new.txt"));
  EXPECT_EQ(std::nullopt, lastCode);
  EXPECT_TRUE(machine.exists("C:\\new.txt"));
  EXPECT_EQ("", machine.readFile("C:\\new.txt"));
}

TEST_F(FileProbes, LockProbeFailures) {
  standardMachine();
  struct Case {
    const char* name;
    const char* path;
    const char* trace;
  };
  const Case cases[] = {
      {"missing directory", "C:\\nodir\\x.txt",
       "<_isFileLocked\n2215:isFileLocked(C:\\nodir\\x.txt): Error, rc = 3\n_isFileLocked>\n"},
      {"drive that does not exist", "Q:\\x.txt",
       "<_isFileLocked\n2215:isFileLocked(Q:\\x.txt): Error, rc = 15\n_isFileLocked>\n"},
      {"null", nullptr, "<_isFileLocked\n"},
  };
  // All three cases return false and raise -10000, so only the trace tells them apart. The null
  // path is refused right after the entry line, which is why its trace has no closing line.
  for (const Case& c : cases) {
    machine.clearTrace();
    EXPECT_EQ(false, isFileLocked(c.path)) << c.name;
    EXPECT_EQ(-10000, lastCode) << c.name;
    EXPECT_EQ(c.trace, machine.trace()) << c.name;
  }
}

TEST_F(FileProbes, DirectoryWritability) {
  machine.addDrive('C');
  machine.addDrive('R').readOnly = true;
  machine.addDrive('F').full = true;
  machine.apply();
  machine.makeDirectory("C:\\DIR");
  machine.writeFile("C:\\file.txt", "x");
  struct Case {
    const char* name;
    const char* path;
    bool writable;
    std::optional<int> raised;
    // Where the path names no usable directory, this is C:\, so that a probe file dropped in the
    // root would be noticed.
    const char* probed;  // the directory where a probe file must not remain
  };
  // There are two kinds of false here: a read-only medium is an ordinary answer and raises
  // nothing, while a path that is not an existing directory on a drive raises -10000. A full disk
  // answers true.
  const Case cases[] = {
      {"drive alone probes the root", "C:", true, std::nullopt, "C:\\"},
      {"root", "c:\\", true, std::nullopt, "C:\\"},
      {"directory with final backslash", "C:\\dir\\", true, std::nullopt, "C:\\DIR"},
      {"directory", "C:\\DIR", true, std::nullopt, "C:\\DIR"},
      {"read-only medium", "R:\\", false, std::nullopt, "R:\\"},
      {"full disk counts as writable", "F:\\", true, std::nullopt, "F:\\"},
      {"a file", "C:\\file.txt", false, -10000, "C:\\"},
      {"missing directory", "C:\\nodir", false, -10000, "C:\\"},
      {"drive that does not exist", "Q:\\", false, -10000, "C:\\"},
      {"no drive", "\\DIR", false, -10000, "C:\\"},
      {"null", nullptr, false, -10000, "C:\\"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.writable, isDirectoryWritable(c.path)) << c.name;
    EXPECT_EQ(c.raised, lastCode) << c.name;
    EXPECT_FALSE(hasProbeFile(c.probed)) << c.name;
  }
}

TEST_F(FileProbes, ProbeNamesInUseAreSkipped) {
  standardMachine();
  machine.makeDirectory("C:\\DIR");
  // The first two probe names are taken, one by a file and one by a directory. The probe has to
  // pass both, succeed with another name and remove only its own file, so the listing afterwards
  // holds just these two.
  machine.writeFile("C:\\DIR\\00000000.EAS", "taken");
  machine.makeDirectory("C:\\DIR\\00000001.EAS");
  EXPECT_TRUE(isDirectoryWritable("C:\\DIR"));
  EXPECT_EQ(std::nullopt, lastCode);
  EXPECT_EQ((std::vector<std::string>{"00000000.EAS", "00000001.EAS"}),
            machine.listDirectory("C:\\DIR"));
  EXPECT_EQ("taken", machine.readFile("C:\\DIR\\00000000.EAS"));
}

TEST_F(FileProbes, TempDirectoryFromTmpOrTemp) {
  standardMachine();
  machine.makeDirectory("C:\\T1");
  machine.makeDirectory("C:\\T2");
  machine.writeFile("C:\\afile", "x");
  struct Case {
    const char* name;
    const char* tmp;
    const char* temp;
    const char* result;
  };
  // The result is the variable's text as it was set: "c:\t1\" comes back with its lower case and
  // final backslash, though the directory was made as C:\T1.
  const Case cases[] = {
      {"TMP unchanged", "c:\\t1\\", nullptr, "c:\\t1\\"},
      {"TMP before TEMP", "C:\\T1", "C:\\T2", "C:\\T1"},
      {"TMP a file, TEMP a directory", "C:\\afile", "C:\\T2", "C:\\T2"},
      {"TMP missing, TEMP a directory", "C:\\nothing", "c:\\t2", "c:\\t2"},
  };
  for (const Case& c : cases) {
    // Both variables are set or removed on every pass, since the environment is shared by the
    // whole process and would carry a value over from the previous case.
    if (c.tmp) {
      setenv("TMP", c.tmp, 1);
    } else {
      unsetenv("TMP");
    }
    if (c.temp) {
      setenv("TEMP", c.temp, 1);
    } else {
      unsetenv("TEMP");
    }
    EXPECT_EQ(c.result, nativeText(getTempDirectory())) << c.name;
    EXPECT_EQ(std::nullopt, lastCode) << c.name;
  }
  EXPECT_FALSE(machine.exists("C:\\TMP")) << "nothing is created while TMP or TEMP serves";
}

TEST_F(FileProbes, TempDirectoryCandidatesOnTheBootDrive) {
  machine.addDrive('C');
  machine.addDrive('D');
  machine.setBootDrive('D');
  machine.apply();
  setenv("TMP", "D:\\afile", 1);
  machine.writeFile("D:\\afile", "x");

  // TMP names a file and is passed over, so the boot drive's TMP directory is created. The second
  // call still sees the bad TMP value and returns the directory made by the first.
  EXPECT_EQ("D:\\TMP", nativeText(getTempDirectory())) << "created";
  EXPECT_TRUE(machine.isDirectory("D:\\TMP"));
  EXPECT_EQ("D:\\TMP", nativeText(getTempDirectory())) << "found";

  SimulatedMachine second;
  second.addDrive('C');
  second.addDrive('D');
  second.setBootDrive('D');
  second.apply();
  unsetenv("TMP");
  // Files occupy the first two candidates, TMP and TMP1, so the search has to count up to TMP2 and
  // create that directory.
  second.writeFile("D:\\TMP", "a file");
  second.writeFile("D:\\TMP1", "a file");
  EXPECT_EQ("D:\\TMP2", nativeText(getTempDirectory()));
  EXPECT_EQ(std::nullopt, lastCode);
  EXPECT_TRUE(second.isDirectory("D:\\TMP2"));
  const std::string trace = second.trace();
  // Matched as one unbroken block, so the order of the steps counts too: _fileExists returns 1 for
  // TMP and TMP1, each is rejected as no directory, then 0 for TMP2 leads to its creation.
  const char* expected =
      "Did not find a valid TMP or TEMP dir, trying to create one....\n"
      "<_createTempDir\n"
      "<_fileExists\n_fileExists> returning: 1\n"
      "<_validatePathPath [D:\\TMP] is not a directory...\n_validatePath>"
      "TMP file exists, increment it...dir: D:\\TMP\n"
      "<_fileExists\n_fileExists> returning: 1\n"
      "<_validatePathPath [D:\\TMP1] is not a directory...\n_validatePath>"
      "TMP file exists, increment it...dir: D:\\TMP1\n"
      "<_fileExists\n_fileExists> returning: 0\n"
      "There is no TMP dir, Create dir: D:\\TMP2\n"
      "_createTempDir>exiting: D:\\TMP2\n"
      "getTempDirectory: pszTempDir= D:\\TMP2\n"
      "_getempDirectory>\n";
  EXPECT_NE(std::string::npos, trace.find(expected)) << trace;
}

TEST_F(FileProbes, NoTempDirectoryWhenTheBootDriveCannotBeCreatedOn) {
  machine.addDrive('C').readOnly = true;
  machine.apply();
  // Failure to create a directory is reported by a null result alone; no exception is raised.
  EXPECT_EQ(nullptr, getTempDirectory());
  EXPECT_EQ(std::nullopt, lastCode);
}

}  // namespace
}  // namespace velmor_test
