// Drives through the exports: names, validity, free space, media type, file system, boot.
#include "export_test.h"

namespace velmor_test {
namespace {

class Partitions : public ExportTest {
 protected:
  // Serves the methods that take one String and return one. The conditional has type jstring even
  // when drive is null, so the variadic call receives a proper null reference, which Java sees as
  // null and not as an empty string.
  jstring callString(const char* method, const char* drive) {
    return static_cast<jstring>(callObject(fileService(), method,
                                           "(Ljava/lang/String;)Ljava/lang/String;",
                                           drive ? javaString(drive) : nullptr));
  }
};

// The drives are added out of order, so the expected list shows that the result is sorted by
// letter. A: has no medium and must be listed all the same.
TEST_F(Partitions, NamesListEveryDriveInOrder) {
  machine.addDrive('D');
  machine.addEmptyDrive('A');
  machine.addDrive('C');
  machine.apply();
  jobjectArray names = static_cast<jobjectArray>(
      callObject(fileService(), "getPartitionNames", "()[Ljava/lang/String;"));
  EXPECT_EQ(std::nullopt, code());
  EXPECT_EQ((std::vector<std::string>{"A:", "C:", "D:"}), stringArray(names));
  EXPECT_EQ("<_getPartitionNames\n_getPartitionNames>\n", machine.trace());
}

// Bad input must give false with no exception, even for null. The letter's case and a trailing
// path do not matter, but the colon does: "c:\\dir" is accepted and "C" is not.
TEST_F(Partitions, VerifyPartitionNeverRaises) {
  standardMachine();
  struct Case {
    const char* name;
    const char* drive;
    bool exists;
  };
  const Case cases[] = {
      {"lower-case letter", "c:", true},
      {"with a path", "c:\\dir", true},
      {"second drive", "D:", true},
      {"drive that does not exist", "q:", false},
      {"letter alone", "C", false},
      {"empty", "", false},
      {"null", nullptr, false},
  };
  for (const Case& c : cases) {
    const jboolean result =
        callBoolean(fileService(), "verifyPartition", "(Ljava/lang/String;)Z",
                    c.drive ? javaString(c.drive) : nullptr);
    EXPECT_EQ(c.exists, result == JNI_TRUE) << c.name;
    EXPECT_EQ(std::nullopt, code()) << c.name;
  }
}

TEST_F(Partitions, FreeSpaceAsExactDigits) {
  machine.addDrive('C');
  os2host::DriveConfig& big = machine.addDrive('D');
  // Fixes the free space so that the test can expect an exact number. A byte count cut to 32 bits
  // would come out as 5368713216 - 4294967296 = 1073745920 and fail the comparison.
  big.fixedFree = true;
  big.freeBytes = 5368713216ull;  // 4096 * 1310721: above 4 GB
  machine.addEmptyDrive('A');
  machine.apply();
  struct Case {
    const char* name;
    const char* drive;
    const char* text;
    std::optional<int> raised;
  };
  // An existing drive without a medium reports "0" and raises nothing, whereas a missing drive and
  // null both raise -10000 and return null.
  const Case cases[] = {
      {"above 4 GB", "d:", "5368713216", std::nullopt},
      {"drive without medium", "A:", "0", std::nullopt},
      {"drive that does not exist", "q:", nullptr, -10000},
      {"null", nullptr, nullptr, -10000},
  };
  for (const Case& c : cases) {
    jstring text = callString("getPartitionFreeSpaceString", c.drive);
    // The exception is taken before the string is looked at, because JNI string functions may not
    // be called while one is pending.
    EXPECT_EQ(c.raised, code()) << c.name;
    if (c.text) {
      EXPECT_EQ(c.text, nativeText(text)) << c.name;
    } else {
      EXPECT_EQ(nullptr, text) << c.name;
    }
  }
}

TEST_F(Partitions, FreeSpaceOfAnOrdinaryDriveIsPlainDigits) {
  standardMachine();
  const std::string text = nativeText(callString("getPartitionFreeSpaceString", "C:"));
  EXPECT_EQ(std::nullopt, code());
  // Needed before the digit check: nativeText() turns a null result into "", and find_first_not_of
  // returns npos for an empty string, so the next check alone would pass without any digits.
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(std::string::npos, text.find_first_not_of("0123456789")) << text;
}

// Type and format differ for a drive without a medium: A: still has the type REMOVABLE, but asking
// for its format raises -10000. Drive letters are given in both cases, and once with a trailing
// backslash, to show that neither changes the answer.
TEST_F(Partitions, TypeAndFormat) {
  machine.addDrive('C', "HPFS");
  os2host::DriveConfig& stick = machine.addDrive('E', "FAT");
  stick.removable = true;
  machine.addEmptyDrive('A');
  machine.apply();
  struct Case {
    const char* name;
    const char* method;
    const char* drive;
    const char* result;  // null: a null result
    std::optional<int> raised;
  };
  const Case cases[] = {
      {"hard disk is fixed", "OS2GetPartitionType", "C:", "FIXED", std::nullopt},
      {"removable medium", "OS2GetPartitionType", "e:", "REMOVABLE", std::nullopt},
      {"diskette drive without medium", "OS2GetPartitionType", "A:", "REMOVABLE", std::nullopt},
      {"type of a missing drive", "OS2GetPartitionType", "Q:", nullptr, -10000},
      {"type of null", "OS2GetPartitionType", nullptr, nullptr, -10000},
      {"HPFS", "getPartitionFormat", "c:\\", "HPFS", std::nullopt},
      {"FAT", "getPartitionFormat", "E:", "FAT", std::nullopt},
      // The JVM discards the result of a native method that leaves an exception.
      {"no medium: the query fails", "getPartitionFormat", "A:", nullptr, -10000},
      {"format of a missing drive", "getPartitionFormat", "Q:", nullptr, -10000},
  };
  for (const Case& c : cases) {
    jstring result = callString(c.method, c.drive);
    EXPECT_EQ(c.raised, code()) << c.name;
    if (c.result) {
      EXPECT_EQ(c.result, nativeText(result)) << c.name;
    } else {
      EXPECT_EQ(nullptr, result) << c.name;
    }
  }
}

// The Java caller sees only the general code -10000, while the trace keeps the underlying return
// code, 21. The error line must stand between the entry and exit lines, so the exit is traced on
// the failure path too.
TEST_F(Partitions, FormatFailureIsTraced) {
  machine.addDrive('C');
  machine.addEmptyDrive('A');
  machine.apply();
  callString("getPartitionFormat", "A:");
  EXPECT_EQ(-10000, code());
  EXPECT_EQ("<_getPartitionFormat\ngetPartitionFormat: Error, rc = 21\n_getPartitionFormat>\n",
            machine.trace());
}

TEST_F(Partitions, BootPartition) {
  struct Case {
    const char* name;
    // Zero stands for a machine whose boot drive is not known.
    char boot;
    const char* text;
    std::optional<int> raised;
  };
  const Case cases[] = {
      {"booted from C:", 'C', "C:", std::nullopt},
      {"booted from D:", 'D', "D:", std::nullopt},
      {"boot drive unknown", 0, nullptr, -10000},
  };
  for (const Case& c : cases) {
    // Each case gets its own machine, which ends with the iteration, so no drive or boot setting
    // carries over to the next case. apply() comes after the configuration and before the call
    // under test.
    SimulatedMachine local;
    local.addDrive('C');
    local.addDrive('D');
    local.setBootDrive(c.boot);
    local.apply();
    jstring text = static_cast<jstring>(
        callObject(packService(), "getBootPartition", "()Ljava/lang/String;"));
    EXPECT_EQ(c.raised, code()) << c.name;
    if (c.text) {
      EXPECT_EQ(c.text, nativeText(text)) << c.name;
    } else {
      EXPECT_EQ(nullptr, text) << c.name;
    }
  }
}

}  // namespace
}  // namespace velmor_test
