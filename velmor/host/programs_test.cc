// Modules and sessions of the simulated machine, with the test stand-ins for WPINSTAL.DLL,
// NETAPI32.DLL and CMD.EXE found through the program path.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "host/test_machine.h"
#include "os2/os2.h"

namespace os2host {
namespace {

class ProgramsTest : public TestMachine {
 protected:
  void SetUp() override {
    TestMachine::SetUp();
    m_log = m_root + "/standin.fifo";
    ASSERT_EQ(mkfifo(m_log.c_str(), 0666), 0);
    setenv("OS2HOST_STANDIN_LOG", m_log.c_str(), 1);
  }
  void TearDown() override {
    // The variable belongs to the whole test process and would otherwise still name this test's
    // FIFO in later tests.
    unsetenv("OS2HOST_STANDIN_LOG");
    TestMachine::TearDown();
  }

  // Waits for the next stand-in to log its call and returns the line.
  std::string nextLogLine() {
    int fd = ::open(m_log.c_str(), O_RDONLY);  // blocks until a writer opens the FIFO
    std::string line;
    char c;
    while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
    ::close(fd);
    return line;
  }

  std::string m_log;
};

TEST_F(ProgramsTest, LoadsModulesByTheirOs2Names) {
  unsetenv("OS2HOST_STANDIN_LOG");  // no reader for the calls below
  char failure[256] = {};
  HMODULE module = 0;
  ASSERT_EQ(DosLoadModule(failure, sizeof failure, "WPINSTAL.DLL", &module), NO_ERROR);
  HMODULE again = 0;
  // Letter case and the extension do not matter, and a second load gives the same handle.
  ASSERT_EQ(DosLoadModule(failure, sizeof failure, "wpinstal", &again), NO_ERROR);
  EXPECT_EQ(again, module);
  PFN locate = nullptr, resolve = nullptr, missing = nullptr;
  ASSERT_EQ(DosQueryProcAddr(module, 0, "InstLocateFeature", &locate), NO_ERROR);
  ASSERT_EQ(DosQueryProcAddr(module, 0, "InstResolveVariables", &resolve), NO_ERROR);
  EXPECT_EQ(DosQueryProcAddr(module, 0, "NoSuchEntry", &missing), ERROR_PROC_NOT_FOUND);
  // With a null name the ordinal decides, so the error differs from that of an unknown name.
  EXPECT_EQ(DosQueryProcAddr(module, 7, nullptr, &missing), ERROR_INVALID_ORDINAL);

  setenv("WPINSTAL_VAR_INSTALLDIR", "C:\\TARNWIK", 1);
  auto resolveVariables = reinterpret_cast<PFN_INSTRESOLVEVARIABLES>(resolve);
  ULONG length = 0;
  char name[] = "INSTALLDIR";
  // A null buffer asks only for the length. The 10 characters of "C:\TARNWIK" are counted without
  // the zero, hence the 11 bytes of `text`.
  ASSERT_EQ(resolveVariables(1, name, nullptr, &length, 0), NO_ERROR);
  EXPECT_EQ(length, 10u);
  char text[11];
  ASSERT_EQ(resolveVariables(1, name, text, &length, 0), NO_ERROR);
  EXPECT_STREQ(text, "C:\\TARNWIK");
  unsetenv("WPINSTAL_VAR_INSTALLDIR");

  EXPECT_EQ(DosFreeModule(module), NO_ERROR);
  // Two loads need two frees; only the third finds the handle gone.
  EXPECT_EQ(DosFreeModule(module), NO_ERROR);
  EXPECT_EQ(DosFreeModule(module), ERROR_INVALID_HANDLE);

  EXPECT_EQ(DosLoadModule(failure, sizeof failure, "NOTHERE.DLL", &module), ERROR_FILE_NOT_FOUND);
  // The failing module is reported without its extension.
  EXPECT_STREQ(failure, "NOTHERE");
  m_config.programPath = {m_root};
  reconfigure();
  // The name that loaded before must now fail, which shows that the search follows the current
  // program path and not an earlier load.
  EXPECT_EQ(DosLoadModule(failure, sizeof failure, "WPINSTAL.DLL", &module), ERROR_FILE_NOT_FOUND);
}

TEST_F(ProgramsTest, NetworkRecordsPointIntoLowMemory) {
  unsetenv("OS2HOST_STANDIN_LOG");
  setenv("NETAPI32_RIPL_CLIENTS", "CLIENT1:C;CLIENT2:D;CLIENT3:E", 1);
  setenv("NETAPI32_SHARES", "RPLFILES=C:\\RPL", 1);
  char failure[256];
  HMODULE module = 0;
  ASSERT_EQ(DosLoadModule(failure, sizeof failure, "NETAPI32.DLL", &module), NO_ERROR);
  PFN enumerate = nullptr, share = nullptr;
  ASSERT_EQ(DosQueryProcAddr(module, 0, "Net32EnumRIPLMachine", &enumerate), NO_ERROR);
  ASSERT_EQ(DosQueryProcAddr(module, 0, "Net32ShareGetInfo", &share), NO_ERROR);
  PVOID buffer = nullptr;
  // The share record stores a 32-bit address into this buffer, so it has to lie below 4 GB. Memory
  // from DosAllocMem does; a stack array might not.
  ASSERT_EQ(DosAllocMem(&buffer, 4096, PAG_COMMIT | PAG_READ | PAG_WRITE), NO_ERROR);
  BYTE* bytes = static_cast<BYTE*>(buffer);
  ULONG read = 0, entries = 0;
  ASSERT_EQ(reinterpret_cast<PFN_NET32ENUMRIPLMACHINE>(enumerate)(nullptr, 2, 1, bytes, 4096, &read, &entries), 0);
  ASSERT_EQ(entries, 3u);
  // Entries are 58 bytes apart, so the second name starts at 58 and its drive letter is at 58 + 34
  // = 92.
  EXPECT_STREQ(reinterpret_cast<char*>(bytes + RIPL_MACHINE_ENTRY_SIZE), "CLIENT2");
  EXPECT_EQ(bytes[RIPL_MACHINE_ENTRY_SIZE + RIPL_MACHINE_BOOT_DRIVE_OFFSET], 'D');

  // Cleared so that nothing left from the client list can pass for share data.
  std::memset(bytes, 0, 4096);
  ULONG available = 0;
  auto getInfo = reinterpret_cast<PFN_NET32SHAREGETINFO>(share);
  ASSERT_EQ(getInfo(nullptr, "RPLFILES", 2, bytes, 4096, &available), 0);
  ULONG address = 0;
  // Copied bytewise because the address field at offset 26 is not aligned for a 32-bit read.
  std::memcpy(&address, bytes + SHARE_INFO_2_PATH_OFFSET, 4);
  const BYTE* path = reinterpret_cast<const BYTE*>(static_cast<uintptr_t>(address));
  // The path must lie inside the caller's buffer: it follows the 40-byte fixed part, and with its
  // zero the record needs 40 + 6 + 1 = 47 bytes.
  ASSERT_GT(path, bytes);
  ASSERT_LT(path, bytes + 4096);
  EXPECT_STREQ(reinterpret_cast<const char*>(path), "C:\\RPL");
  // This share is not in NETAPI32_SHARES, so the search runs out and gives the "name not found"
  // code.
  EXPECT_EQ(getInfo(nullptr, "WRKFILES", 2, bytes, 4096, &available), 2310);
  DosFreeMem(buffer);
  DosFreeModule(module);
  unsetenv("NETAPI32_RIPL_CLIENTS");
  unsetenv("NETAPI32_SHARES");
}

TEST_F(ProgramsTest, SessionsStartDetachedWithTheirInputs) {
  char object[261] = {};
  char inputs[] = "/c echo done > C:\\x.txt";
  char program[] = "CMD.EXE";
  STARTDATA data = {};
  // Length tells which fields are valid. It is counted in the OS/2 layout, where the object buffer
  // fields end at 52 + 8 = 60; with a smaller value they would be ignored.
  data.Length = STARTDATA_OS2_SIZE;
  data.Related = SSF_RELATED_INDEPENDENT;
  data.FgBg = SSF_FGBG_BACK;
  data.PgmName = program;
  data.PgmInputs = reinterpret_cast<PBYTE>(inputs);
  data.PgmControl = SSF_CONTROL_INVISIBLE;
  data.ObjectBuffer = object;
  data.ObjectBuffLen = sizeof object;
  ULONG session = 0;
  PID pid = 0;
  ASSERT_EQ(DosStartSession(&data, &session, &pid), NO_ERROR);
  EXPECT_NE(pid, 0u);
  // Reading the line waits until the session has really started. The whole input string arrives as
  // one argument, with its spaces and ">" intact.
  EXPECT_EQ(nextLogLine(), "CMD /c echo done > C:\\x.txt");
  EXPECT_FALSE(hostExists(m_cDir + "/x.txt")) << "the inputs reach the program untouched by a shell";

  char missing[] = "NOSUCH.EXE";
  data.PgmName = missing;
  EXPECT_EQ(DosStartSession(&data, &session, &pid), ERROR_FILE_NOT_FOUND);
  // When the start fails, the object buffer receives the program name as the caller gave it.
  EXPECT_STREQ(object, "NOSUCH.EXE");
  // Anything under 24 bytes is refused before a program is looked up.
  data.Length = 12;
  EXPECT_EQ(DosStartSession(&data, &session, &pid), ERROR_INVALID_PARAMETER);
}

TEST_F(ProgramsTest, ProgramsReportTheirResults) {
  std::string script = m_root + "/bin/fails";
  ASSERT_EQ(mkdir((m_root + "/bin").c_str(), 0777), 0);
  // The path is relative to the directory of drive C:, so "../bin" is the bin directory created
  // above under m_root.
  writeHostFile("../bin/fails", "#!/bin/sh\nexit 7\n");
  ASSERT_EQ(chmod(script.c_str(), 0755), 0);
  m_config.programPath = {m_root + "/bin"};
  reconfigure();
  RESULTCODES result = {};
  char failure[260];
  // "FAILS.EXE" must find the host file "fails": the lookup copes with the letter case and the
  // missing extension.
  ASSERT_EQ(DosExecPgm(failure, sizeof failure, EXEC_SYNC, nullptr, nullptr, &result, "FAILS.EXE"), NO_ERROR);
  EXPECT_EQ(result.codeTerminate, static_cast<ULONG>(TC_EXIT));
  EXPECT_EQ(result.codeResult, 7u);
  // Asynchronous execution is refused outright, even for a program that has just run.
  EXPECT_EQ(DosExecPgm(failure, sizeof failure, EXEC_ASYNC, nullptr, nullptr, &result, "FAILS.EXE"),
            ERROR_NOT_SUPPORTED);
}

}  // namespace
}  // namespace os2host
