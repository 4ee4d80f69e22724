// The file calls of the simulated machine, through the OS/2 API only (the internal encoder
// builds EA lists for the set-up).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/file_store.h"
#include "host/test_machine.h"
#include "os2/os2.h"
#include "support/holding_child.h"

namespace os2host {
namespace {

// Runs file calls against real files in host directories and compares return codes, returned data
// and the state left on the host. Tests put files in place with host calls, name them by OS/2 path
// on drive C:, whose host directory is m_cDir, and look at the result from either side. The
// sharing tests need a second holder of a file, which is another handle, a forked process, a shell
// or a plain host descriptor. Where that holder is a process, a pipe or a line of output tells the
// test that it has the file before the colliding open is tried.
const ULONG kOpenOrCreate = OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS;

// Copies of all of this process's descriptors, held until the object ends by a child that
// never runs exec, or by a process forked from such a child (which then ends, so that the
// holder is nobody's child of ours).
class ForkedCopies {
 public:
  // The ready pipe carries one byte from holder to parent, and the release pipe stays silent until
  // the parent closes it. If either pipe cannot be made, holding() stays false, so a test must
  // check it before relying on the copies.
  explicit ForkedCopies(bool grandchild) {
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
    // fork copies the whole descriptor table. Close-on-exec descriptors are copied too and stay
    // open, since no exec follows.
    m_child = ::fork();
    if (m_child == 0) {
      // The process in the middle ends at once and leaves its own child as the holder. A failed
      // second fork returns -1, which also ends it; no byte is then written and the parent reads
      // end of file.
      if (grandchild && ::fork() != 0) ::_exit(0);
      char byte = 'y';
      // Written after the last fork, so the parent's read returns a byte only when the holder
      // already has its copies.
      if (::write(ready[1], &byte, 1) != 1) ::_exit(2);
      ::close(ready[1]);
      ::close(release[1]);
      // The holder has closed its own copy of the write end by now. With that copy open, read
      // would wait for ever instead of reporting end of file.
      while (::read(release[0], &byte, 1) > 0) {  // returns when the parent closes its end
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    // This end keeps the holder alive until the destructor closes it.
    m_release = release[1];
    char byte = 0;
    // The parent has closed its write end of the ready pipe, so a holder that dies early gives a
    // read of 0 here and not a hang.
    m_holding = m_child > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    int status = 0;
    // Collects the middle process. Once it is gone, the holder is no longer below this process in
    // a parent and child relation.
    if (grandchild && m_child > 0) ::waitpid(m_child, &status, 0);
    m_grandchild = grandchild;
  }
  // Closing the release pipe ends the holder's read and so the holder. A direct child is waited
  // for, so its copies are gone on return; a grandchild cannot be waited for and ends in its own
  // time.
  ~ForkedCopies() {
    ::close(m_release);
    int status = 0;
    if (!m_grandchild && m_child > 0) ::waitpid(m_child, &status, 0);
  }
  // A copy would close the same descriptor and wait for the same process a second time.
  ForkedCopies(const ForkedCopies&) = delete;
  ForkedCopies& operator=(const ForkedCopies&) = delete;
  bool holding() const { return m_holding; }

 private:
  // The process forked first. With a grandchild it has already been collected when the constructor
  // returns, so the destructor must not wait for it again.
  pid_t m_child = -1;
  int m_release = -1;
  bool m_holding = false;
  bool m_grandchild = false;
};

class FilesTest : public TestMachine {
 protected:
  // Hides the host's open inside the tests, which is why they write ::open when they want a plain
  // descriptor. The size is 0 and no EAs are passed, so a created file starts empty.
  APIRET open(const char* name, ULONG flags, ULONG mode, HFILE& handle, ULONG* action = nullptr) {
    // Starts at 0, so a failing call that leaves it alone reports no action.
    ULONG taken = 0;
    APIRET rc = DosOpen(name, &handle, &taken, 0, FILE_NORMAL, flags, mode, nullptr);
    if (action) *action = taken;
    return rc;
  }

  // Returns the standard information by path. The failure check is an EXPECT because ASSERT can be
  // used only in functions that return void.
  FILESTATUS3 status(const char* name) {
    FILESTATUS3 info;
    // The pattern makes a field that the call leaves unwritten stand out, where zeros might pass
    // for a real value.
    std::memset(&info, 0xEE, sizeof info);
    EXPECT_EQ(DosQueryPathInfo(name, FIL_STANDARD, &info, sizeof info), NO_ERROR) << name;
    return info;
  }

  // Writes EAs by path. A failed ASSERT leaves this helper but not the test that called it.
  void setEas(const char* name, const std::vector<ExtendedAttribute>& eas) {
    std::string list = encodeFea2List(eas);
    // The name list comes first and is null, as a set call takes its names from the second list,
    // the one with the values.
    EAOP2 eaop = {nullptr, reinterpret_cast<PFEA2LIST>(&list[0]), 0};
    ASSERT_EQ(DosSetPathInfo(name, FIL_QUERYEASIZE, &eaop, sizeof eaop, 0), NO_ERROR);
  }
};

// The rows run in order on the same directory, and the row that replaces old.txt comes last
// because it empties the file.
TEST_F(FilesTest, OpenActions) {
  writeHostFile("old.txt", "old data");
  ASSERT_EQ(mkdir((m_cDir + "/dir").c_str(), 0777), 0);
  struct Case {
    const char* name;
    const char* path;
    ULONG flags;
    APIRET rc;
    // Compared only in rows that expect success.
    ULONG action;
  } cases[] = {
      {"creates a new file", "C:\\NEW.TXT", kOpenOrCreate, NO_ERROR, FILE_CREATED},
      {"opens an existing file", "C:\\OLD.TXT", kOpenOrCreate, NO_ERROR, FILE_EXISTED},
      {"fails on an existing file", "C:\\old.txt", OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS,
       ERROR_OPEN_FAILED, 0},
      {"fails on a missing file", "C:\\missing", OPEN_ACTION_OPEN_IF_EXISTS, ERROR_OPEN_FAILED, 0},
      {"refuses a directory", "C:\\DIR", kOpenOrCreate, ERROR_ACCESS_DENIED, 0},
      {"missing directory", "C:\\nodir\\x", kOpenOrCreate, ERROR_PATH_NOT_FOUND, 0},
      {"unknown drive", "Q:\\x", kOpenOrCreate, ERROR_INVALID_DRIVE, 0},
      {"drive without medium", "A:\\x", kOpenOrCreate, ERROR_NOT_READY, 0},
      {"replaces an existing file", "C:\\old.txt", OPEN_ACTION_REPLACE_IF_EXISTS, NO_ERROR, FILE_TRUNCATED},
  };
  for (const Case& c : cases) {
    HFILE handle = 0;
    ULONG action = 0;
    // Paths differ in case from the host names on purpose: C:\OLD.TXT has to reach old.txt.
    EXPECT_EQ(open(c.path, c.flags, OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE, handle, &action), c.rc) << c.name;
    if (c.rc == NO_ERROR) {
      EXPECT_EQ(action, c.action) << c.name;
      EXPECT_EQ(DosClose(handle), NO_ERROR) << c.name;
    }
  }
  // A new file gets its host name in the case the caller wrote.
  EXPECT_TRUE(hostExists(m_cDir + "/NEW.TXT"));
  // The replacing open alone cut the eight bytes of "old data" to none; nothing was written
  // through its handle.
  EXPECT_EQ(readHostFile(m_cDir + "/old.txt"), "");
  HFILE handle = 0;
  // The access bits hold 3, which is none of the three OPEN_ACCESS_ values.
  EXPECT_EQ(open("C:\\x", kOpenOrCreate, 0x0003 | OPEN_SHARE_DENYNONE, handle), ERROR_INVALID_PARAMETER);
  // Here the access is valid but no OPEN_SHARE_ value is given, and a share mode is required.
  EXPECT_EQ(open("C:\\x", kOpenOrCreate, OPEN_ACCESS_READONLY, handle), ERROR_INVALID_PARAMETER);
}

TEST_F(FilesTest, ReadsWritesAndPositions) {
  HFILE handle = 0;
  ASSERT_EQ(open("C:\\data.bin", kOpenOrCreate, OPEN_SHARE_DENYWRITE | OPEN_ACCESS_READWRITE, handle), NO_ERROR);
  // The zero byte in the middle shows that data is not treated as text. With the closing zero,
  // sizeof data is 6 + 1 + 4 + 1 = 12.
  const char data[] = "binary\0data";
  ULONG count = 0;
  ASSERT_EQ(DosWrite(handle, data, sizeof data, &count), NO_ERROR);
  EXPECT_EQ(count, sizeof data);
  ULONG position = 0;
  // Moving by 0 from the end reports the file size, 12.
  ASSERT_EQ(DosSetFilePtr(handle, 0, FILE_END, &position), NO_ERROR);
  EXPECT_EQ(position, sizeof data);
  ASSERT_EQ(DosSetFilePtr(handle, 0, FILE_BEGIN, &position), NO_ERROR);
  EXPECT_EQ(position, 0u);
  // Must fail without moving the pointer: the read that follows expects all 12 bytes from the
  // start.
  EXPECT_EQ(DosSetFilePtr(handle, -1, FILE_BEGIN, &position), ERROR_NEGATIVE_SEEK);
  char back[32] = {};
  // Asks for 32 bytes where 12 remain. A short read at the end of the file is a success, and count
  // tells the length.
  ASSERT_EQ(DosRead(handle, back, sizeof back, &count), NO_ERROR);
  EXPECT_EQ(count, sizeof data);
  EXPECT_EQ(std::memcmp(back, data, sizeof data), 0);
  EXPECT_EQ(DosClose(handle), NO_ERROR);
  // The number is no longer a handle after the first close.
  EXPECT_EQ(DosClose(handle), ERROR_INVALID_HANDLE);

  ASSERT_EQ(open("C:\\data.bin", OPEN_ACTION_OPEN_IF_EXISTS, OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY, handle),
            NO_ERROR);
  // The sharing mode would allow a write; the read-only access of this handle is what refuses it.
  EXPECT_EQ(DosWrite(handle, data, 1, &count), ERROR_ACCESS_DENIED);
  DosClose(handle);
}

// Two opens collide when the deny mode of either one covers the access of the other. A first open
// that denies writes refuses a second that writes, and a first open that writes refuses a second
// that denies writes.
TEST_F(FilesTest, ShareModesCollideAsOnOs2) {
  writeHostFile("shared", "x");
  struct Case {
    const char* name;
    // Modes of the open made first and of the one tried while it is held; rc is the result of the
    // second.
    ULONG first;
    ULONG second;
    APIRET rc;
  } cases[] = {
      {"exclusive holder refuses a reader", OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_READONLY,
       OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY, ERROR_SHARING_VIOLATION},
      {"any holder refuses an exclusive open", OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY,
       OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_READONLY, ERROR_SHARING_VIOLATION},
      {"deny-write admits a reader", OPEN_SHARE_DENYWRITE | OPEN_ACCESS_READONLY,
       OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY, NO_ERROR},
      {"deny-write refuses a writer", OPEN_SHARE_DENYWRITE | OPEN_ACCESS_READONLY,
       OPEN_SHARE_DENYNONE | OPEN_ACCESS_WRITEONLY, ERROR_SHARING_VIOLATION},
      {"a writer refuses deny-write", OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE,
       OPEN_SHARE_DENYWRITE | OPEN_ACCESS_READONLY, ERROR_SHARING_VIOLATION},
      {"two readers denying writes", OPEN_SHARE_DENYWRITE | OPEN_ACCESS_READONLY,
       OPEN_SHARE_DENYWRITE | OPEN_ACCESS_READONLY, NO_ERROR},
      {"deny-read refuses a reader", OPEN_SHARE_DENYREAD | OPEN_ACCESS_WRITEONLY,
       OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY, ERROR_SHARING_VIOLATION},
      {"deny-read admits a writer", OPEN_SHARE_DENYREAD | OPEN_ACCESS_WRITEONLY,
       OPEN_SHARE_DENYNONE | OPEN_ACCESS_WRITEONLY, NO_ERROR},
  };
  for (const Case& c : cases) {
    HFILE first = 0, second = 0;
    ASSERT_EQ(open("C:\\SHARED", kOpenOrCreate, c.first, first), NO_ERROR) << c.name;
    // Spelled in another case than the first open, so the collision has to follow the file and not
    // the text of the path.
    EXPECT_EQ(open("c:\\shared", kOpenOrCreate, c.second, second), c.rc) << c.name;
    if (c.rc == NO_ERROR) DosClose(second);
    DosClose(first);
    // The second mode must work alone. This shows that a refusal came from the first handle and
    // that closing it released the file.
    ASSERT_EQ(open("C:\\SHARED", kOpenOrCreate, c.second, second), NO_ERROR) << c.name << ": after close";
    DosClose(second);
  }
}

TEST_F(FilesTest, AnOpenInAnotherProcessCollides) {
  writeHostFile("held.txt", "x");
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  // The child opens the file itself after the fork, so its handle is an open of its own and not a
  // copy of one held here.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    // Otherwise the child's own write end would keep its read below from ending.
    close(release[1]);
    HFILE handle = 0;
    ULONG action = 0;
    APIRET rc = DosOpen("C:\\HELD.TXT", &handle, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                        OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY, nullptr);
    char byte = rc == NO_ERROR ? 'y' : 'n';
    // Sent after DosOpen has returned, so the parent goes on only when the outcome is settled.
    if (write(ready[1], &byte, 1) != 1) _exit(2);
    if (read(release[0], &byte, 1) < 0) _exit(2);  // returns when the parent closes its end
    // _exit leaves without running the test framework's remaining code a second time in the child.
    _exit(rc == NO_ERROR ? 0 : 1);
  }
  // If the child dies without writing, the read below then returns 0 and the test fails instead of
  // waiting.
  close(ready[1]);
  close(release[0]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  HFILE handle = 0;
  EXPECT_EQ(open("C:\\held.txt", kOpenOrCreate, OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_READONLY, handle),
            ERROR_SHARING_VIOLATION);
  // An open that denies nothing is still enough to keep the file from being deleted.
  EXPECT_EQ(DosDelete("C:\\held.txt"), ERROR_SHARING_VIOLATION);
  close(release[1]);
  int status = 0;
  // The child has to be gone before the file is opened exclusively, since its exit is what drops
  // the handle.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ASSERT_EQ(open("C:\\held.txt", kOpenOrCreate, OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_READONLY, handle), NO_ERROR);
  DosClose(handle);
  close(ready[0]);
  EXPECT_EQ(DosDelete("C:\\held.txt"), NO_ERROR);
}

TEST_F(FilesTest, AHostProgramHoldingAnFlockHasTheFileInUse) {
  writeHostFile("flocked", "x");
  int fd = ::open((m_cDir + "/flocked").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // An flock belongs to the open file and not to the process, so this one counts as a foreign lock
  // even though the same process calls DosOpen next.
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  HFILE handle = 0;
  EXPECT_EQ(open("C:\\flocked", kOpenOrCreate, OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY, handle),
            ERROR_SHARING_VIOLATION);
  ::close(fd);
  // Closing the sole descriptor dropped the lock, and the open that was refused now succeeds.
  ASSERT_EQ(open("C:\\flocked", kOpenOrCreate, OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY, handle), NO_ERROR);
  DosClose(handle);
}

// A host program that opens the file without the machine takes no share locks; it has the
// file open with the access it asked for and denies nothing, as an OS/2 handle would.
TEST_F(FilesTest, APlainHostOpenCountsWithItsAccess) {
  struct Case {
    const char* name;
    int hostAccess;  // O_RDONLY or O_WRONLY
    // Chooses between a shell that holds the file and a plain descriptor in this process; both
    // must count alike.
    bool inAnotherProcess;
    ULONG mode;
    APIRET expected;
  };
  // The machine's deny mode is measured against the host access. A host reader refuses deny-read
  // but not deny-write, and a host writer the reverse; the access asked for does not matter,
  // because a plain open denies nothing.
  const Case cases[] = {
      {"reader, deny none", O_RDONLY, false, OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE, NO_ERROR},
      {"reader, deny write", O_RDONLY, false, OPEN_SHARE_DENYWRITE | OPEN_ACCESS_READONLY, NO_ERROR},
      {"reader, deny read", O_RDONLY, false, OPEN_SHARE_DENYREAD | OPEN_ACCESS_READONLY,
       ERROR_SHARING_VIOLATION},
      {"reader, deny both", O_RDONLY, false, OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_READONLY,
       ERROR_SHARING_VIOLATION},
      {"writer, deny read", O_WRONLY, false, OPEN_SHARE_DENYREAD | OPEN_ACCESS_READONLY, NO_ERROR},
      {"writer, deny write", O_WRONLY, false, OPEN_SHARE_DENYWRITE | OPEN_ACCESS_READONLY,
       ERROR_SHARING_VIOLATION},
      {"reader in another process, deny both", O_RDONLY, true,
       OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_READONLY, ERROR_SHARING_VIOLATION},
      {"writer in another process, deny write", O_WRONLY, true,
       OPEN_SHARE_DENYWRITE | OPEN_ACCESS_READONLY, ERROR_SHARING_VIOLATION},
  };
  writeHostFile("plain.txt", "x");
  const std::string hostPath = m_cDir + "/plain.txt";
  for (const Case& c : cases) {
    int fd = -1;
    std::unique_ptr<test_support::HoldingChild> shell;
    if (c.inAnotherProcess) {
      shell = std::make_unique<test_support::HoldingChild>(
          test_support::shellHoldingOpen(hostPath, c.hostAccess));
      // Waits for the shell to report the open. Without this, DosOpen could run before the file is
      // held.
      ASSERT_EQ(shell->firstLine(), "open") << c.name;
    } else {
      fd = ::open(hostPath.c_str(), c.hostAccess);
      ASSERT_GE(fd, 0) << c.name;
    }
    HFILE handle = 0;
    const APIRET rc = open("C:\\PLAIN.TXT", OPEN_ACTION_OPEN_IF_EXISTS, c.mode, handle);
    EXPECT_EQ(rc, c.expected) << c.name;
    // Goes by the actual result, so an unexpected success does not leave a handle that would spoil
    // the exclusive open below.
    if (rc == NO_ERROR) DosClose(handle);
    if (c.inAnotherProcess) {
      // Destroying the object has to end the shell's hold on the file, or the exclusive open that
      // follows fails.
      shell.reset();
    } else {
      ::close(fd);
    }
    // Once the host program has closed the file, nothing holds it.
    ASSERT_EQ(open("C:\\PLAIN.TXT", OPEN_ACTION_OPEN_IF_EXISTS,
                   OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_READWRITE, handle),
              NO_ERROR)
        << c.name;
    DosClose(handle);
  }
}

// A child between fork and exec holds copies of all of its parent's descriptors, and so does
// a process forked from that child. Neither copy is an open of its own: a handle closed in
// the parent holds nothing any more, and a plain descriptor that the parent has closed is no
// host program's open while only a copy of this process holds it.
TEST_F(FilesTest, CopiesOfDescriptorsInForkedProcessesHoldNothing) {
  writeHostFile("handle.txt", "x");
  writeHostFile("plain.txt", "x");
  HFILE handle = 0;
  ASSERT_EQ(open("C:\\handle.txt", OPEN_ACTION_OPEN_IF_EXISTS,
                 OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE, handle),
            NO_ERROR);
  // Close-on-exec does not help here, as the holders never reach an exec and keep their copies.
  const int plain = ::open((m_cDir + "/plain.txt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(plain, 0);
  struct Case {
    const char* name;
    bool grandchild;  // held by a process forked from the child, which is not ours
    // Result of an exclusive open of plain.txt once this process has closed it and a holder still
    // has a copy. The copy in a direct child is passed over; the one in a process that is not our
    // child counts as a foreign open.
    APIRET plainAfterClose;
  };
  const Case cases[] = {
      {"child that has not run exec", false, NO_ERROR},
      {"process forked from a child", true, ERROR_SHARING_VIOLATION},
  };
  // First round, with the originals still open: copies elsewhere must not hide the opens that this
  // process really has.
  for (const Case& c : cases) {
    ForkedCopies copies(c.grandchild);
    ASSERT_TRUE(copies.holding()) << c.name;
    HFILE probe = 0;
    EXPECT_EQ(open("C:\\handle.txt", OPEN_ACTION_OPEN_IF_EXISTS,
                   OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_READONLY, probe),
              ERROR_SHARING_VIOLATION)
        << c.name << ": the handle is still open here";
    if (!c.grandchild) {
      // A plain descriptor still open in this process is an open of this process.
      EXPECT_EQ(open("C:\\plain.txt", OPEN_ACTION_OPEN_IF_EXISTS,
                     OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_READONLY, probe),
                ERROR_SHARING_VIOLATION)
          << c.name;
    }
  }
  // Both originals go, so that the next loop starts with files nobody holds.
  DosClose(handle);
  ::close(plain);
  for (const Case& c : cases) {
    // Copies made before the handle and the descriptor were closed here.
    ASSERT_EQ(open("C:\\handle.txt", OPEN_ACTION_OPEN_IF_EXISTS,
                   OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE, handle),
              NO_ERROR);
    const int again = ::open((m_cDir + "/plain.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(again, 0);
    // Made while both files are open, so the holder has a copy of each. The closes below must come
    // after this line, or there would be nothing to copy.
    ForkedCopies copies(c.grandchild);
    ASSERT_TRUE(copies.holding()) << c.name;
    DosClose(handle);
    ::close(again);
    HFILE probe = 0;
    // An exclusive open is the strictest probe: it fails if the closed handle is still counted
    // anywhere.
    EXPECT_EQ(open("C:\\handle.txt", OPEN_ACTION_OPEN_IF_EXISTS,
                   OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_READONLY, probe),
              NO_ERROR)
        << c.name << ": a closed handle";
    DosClose(probe);
    EXPECT_EQ(open("C:\\plain.txt", OPEN_ACTION_OPEN_IF_EXISTS,
                   OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_READONLY, probe),
              c.plainAfterClose)
        << c.name << ": a closed plain descriptor";
    if (c.plainAfterClose == NO_ERROR) DosClose(probe);
  }
  // Deletion is refused for a file in use, so success shows that no copy is left counting as a
  // holder of this one.
  EXPECT_EQ(DosDelete("C:\\handle.txt"), NO_ERROR);
}

TEST_F(FilesTest, InformationThroughAHandle) {
  writeHostFile("h.txt", "12345");
  HFILE handle = 0;
  ASSERT_EQ(open("C:\\h.txt", OPEN_ACTION_OPEN_IF_EXISTS, OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_READWRITE, handle),
            NO_ERROR);
  FILESTATUS3 info;
  ASSERT_EQ(DosQueryFileInfo(handle, FIL_STANDARD, &info, sizeof info), NO_ERROR);
  EXPECT_EQ(info.cbFile, 5u);
  // The fields run day, month, year, with years counted from 1980: this is 9 September 1999. A
  // time runs two-second units, minutes, hours, so the next line means 09:00:00.
  info.fdateCreation = FDATE{9, 9, 19};
  info.ftimeCreation = FTIME{0, 0, 9};
  ASSERT_EQ(DosSetFileInfo(handle, FIL_STANDARD, &info, sizeof info), NO_ERROR);
  // Ten bytes cannot hold a FILESTATUS3, and the call must say so instead of filling part of it.
  EXPECT_EQ(DosQueryFileInfo(handle, FIL_STANDARD, &info, 10), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(DosQueryFileInfo(handle, 9, &info, sizeof info), ERROR_INVALID_LEVEL);
  // Another open cannot change the information of a file that this handle writes.
  FILESTATUS3 other = status("C:\\h.txt");
  // Reading by path worked on the line above although the handle denies everything; changing by
  // path does not.
  EXPECT_EQ(DosSetPathInfo("C:\\h.txt", FIL_STANDARD, &other, sizeof other, 0), ERROR_SHARING_VIOLATION);
  DosClose(handle);
  // The date set through the handle is still there after the close.
  EXPECT_EQ(status("C:\\h.txt").fdateCreation.year, 19);
  EXPECT_EQ(DosQueryFileInfo(handle, FIL_STANDARD, &info, sizeof info), ERROR_INVALID_HANDLE);
}

TEST_F(FilesTest, ReadOnlyFollowsTheWritePermission) {
  writeHostFile("ro.txt", "x");
  // Takes the write permission from owner, group and others, which the machine shows as
  // FILE_READONLY.
  ASSERT_EQ(chmod((m_cDir + "/ro.txt").c_str(), 0444), 0);
  FILESTATUS3 info = status("C:\\RO.TXT");
  EXPECT_TRUE(info.attrFile & FILE_READONLY);
  HFILE handle = 0;
  EXPECT_EQ(open("C:\\ro.txt", kOpenOrCreate, OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE, handle),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(DosDelete("C:\\ro.txt"), ERROR_ACCESS_DENIED);
  info.attrFile &= ~static_cast<ULONG>(FILE_READONLY);
  // Clearing the attribute has to give the owner the write permission back.
  ASSERT_EQ(DosSetPathInfo("C:\\ro.txt", FIL_STANDARD, &info, sizeof info, 0), NO_ERROR);
  struct stat st;
  ASSERT_EQ(stat((m_cDir + "/ro.txt").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IWUSR);
  info.attrFile |= FILE_READONLY;
  ASSERT_EQ(DosSetPathInfo("C:\\ro.txt", FIL_STANDARD, &info, sizeof info, 0), NO_ERROR);
  ASSERT_EQ(stat((m_cDir + "/ro.txt").c_str(), &st), 0);
  // 0222 covers the write bits of owner, group and others; setting the attribute clears the three.
  EXPECT_EQ(st.st_mode & 0222, 0u);
}

TEST_F(FilesTest, AttributesAndStampsPersistAcrossProcesses) {
  writeHostFile("a.txt", "x");
  FILESTATUS3 info = status("C:\\a.txt");
  EXPECT_EQ(info.attrFile, static_cast<ULONG>(FILE_ARCHIVED));  // a file nobody has backed up
  info.attrFile = FILE_HIDDEN | FILE_SYSTEM;
  // 33 & 0x1F is 1, so the date is 1 July 2001, stored as year 21. The time below it is 12:30:20,
  // as 10 two-second units make 20 seconds.
  info.fdateCreation = FDATE{33 & 0x1F, 7, 2001 - 1980};
  info.ftimeCreation = FTIME{10, 30, 12};
  info.fdateLastWrite = FDATE{2, 3, 2004 - 1980};
  info.ftimeLastWrite = FTIME{4, 5, 6};
  // Kept to show later that setting the other stamps left the access date as it was.
  FDATE accessDate = info.fdateLastAccess;
  ASSERT_EQ(DosSetPathInfo("C:\\a.txt", FIL_STANDARD, &info, sizeof info, 0), NO_ERROR);

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FILESTATUS3 seen;
    if (DosQueryPathInfo("C:\\A.TXT", FIL_STANDARD, &seen, sizeof seen) != NO_ERROR) _exit(100);
    bool same = seen.fdateCreation.day == 1 && seen.fdateCreation.month == 7 && seen.fdateCreation.year == 21 &&
                seen.ftimeCreation.hours == 12 && seen.ftimeCreation.minutes == 30 &&
                seen.ftimeCreation.twosecs == 10 && seen.fdateLastWrite.day == 2 && seen.ftimeLastWrite.hours == 6;
    // The exit status carries the answer: the attributes if the stamps agree, 101 if they differ
    // and 100 if the query failed. Hidden and system together make 6, so the three cannot be
    // confused.
    _exit(same ? static_cast<int>(seen.attrFile) : 101);
  }
  int result = 0;
  ASSERT_EQ(waitpid(child, &result, 0), child);
  EXPECT_EQ(WEXITSTATUS(result), FILE_HIDDEN | FILE_SYSTEM);
  FILESTATUS3 now = status("C:\\a.txt");
  EXPECT_EQ(std::memcmp(&now.fdateLastAccess, &accessDate, sizeof accessDate), 0);

  // Zero date and time leave a stamp alone.
  FILESTATUS3 keep = status("C:\\a.txt");
  keep.fdateLastWrite = FDATE{0, 0, 0};
  keep.ftimeLastWrite = FTIME{0, 0, 0};
  keep.fdateCreation = FDATE{0, 0, 0};
  keep.ftimeCreation = FTIME{0, 0, 0};
  ASSERT_EQ(DosSetPathInfo("C:\\a.txt", FIL_STANDARD, &keep, sizeof keep, 0), NO_ERROR);
  FILESTATUS3 after = status("C:\\a.txt");
  // The year is still 24, from the first set, and not the 0 just passed in.
  EXPECT_EQ(after.fdateLastWrite.year, 2004 - 1980);
  EXPECT_EQ(after.fdateCreation.year, 2001 - 1980);
  // A bit outside the attributes a file can have makes the whole call fail.
  info.attrFile = 0x40;
  EXPECT_EQ(DosSetPathInfo("C:\\a.txt", FIL_STANDARD, &info, sizeof info, 0), ERROR_INVALID_PARAMETER);
}

TEST_F(FilesTest, ExtendedAttributesRoundTrip) {
  writeHostFile("ea.txt", "x");
  FILESTATUS4 full;
  ASSERT_EQ(DosQueryPathInfo("C:\\ea.txt", FIL_QUERYEASIZE, &full, sizeof full), NO_ERROR);
  // A file without EAs reports a list of 4 bytes, the size of the length field alone.
  EXPECT_EQ(full.cbList, 4u);

  // The explicit length is needed because the value starts with a zero byte, where a plain C
  // string would end.
  std::string binary("\x00\x01\x02\xFF\x00", 5);
  // The second pair is the text length, low byte first: 0x000B is 11. The literals are split
  // because a hex escape swallows following hex digits, and the A of the text is one.
  std::string longName = std::string("\xFD\xFF", 2) + std::string("\x0B\x00", 2) + "A Long Name";
  // Stored as .longname and asked for below as .LONGNAME: names are matched without regard to case
  // and come back in capitals.
  setEas("C:\\ea.txt", {{".longname", 0, longName}, {"BIN", FEA_NEEDEA, binary}});
  ASSERT_EQ(DosQueryPathInfo("C:\\ea.txt", FIL_QUERYEASIZE, &full, sizeof full), NO_ERROR);
  EXPECT_GT(full.cbList, 4u);

  // The query buffers as a caller lays them out for one name of n characters.
  const std::string name = ".LONGNAME";
  const size_t n = name.size();
  // With n = 9 the name list gets 20 bytes and the answer 288. The answer's fixed fields, name and
  // closing zero take n + 13 = 22, which leaves 266 for the value.
  std::vector<BYTE> gea(n + 11, 0), fea(n + 279, 0);
  ULONG geaSize = static_cast<ULONG>(gea.size()), feaSize = static_cast<ULONG>(fea.size());
  std::memcpy(&gea[0], &geaSize, 4);
  // Bytes 0 to 3 are the list size and 4 to 7 the offset of the next entry, left 0 for the last
  // one; the name length follows.
  gea[8] = static_cast<BYTE>(n);
  std::memcpy(&gea[9], name.c_str(), n + 1);
  // On input this field tells the call how much room the answer has.
  std::memcpy(&fea[0], &feaSize, 4);
  EAOP2 eaop = {reinterpret_cast<PGEA2LIST>(gea.data()), reinterpret_cast<PFEA2LIST>(fea.data()), 0};
  ASSERT_EQ(DosQueryPathInfo("C:\\EA.TXT", FIL_QUERYEASFROMLIST, &eaop, EAOP2_OS2_SIZE), NO_ERROR);
  EXPECT_EQ(fea[9], n);
  USHORT valueSize = 0;
  // In the answer, byte 8 holds the flags, 9 the name length, 10 and 11 the value length. The name
  // starts at 12, and the value after its closing zero at n + 13.
  std::memcpy(&valueSize, &fea[10], 2);
  EXPECT_EQ(valueSize, longName.size());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&fea[12]), n), name);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&fea[n + 13]), valueSize), longName);

  // A missing EA comes back with no value; an empty value removes one.
  setEas("C:\\ea.txt", {{".LONGNAME", 0, ""}});
  // The size has to be stated again, as the field lies in the buffer that the last query wrote to.
  std::memcpy(&fea[0], &feaSize, 4);
  ASSERT_EQ(DosQueryPathInfo("C:\\EA.TXT", FIL_QUERYEASFROMLIST, &eaop, sizeof eaop), NO_ERROR);
  std::memcpy(&valueSize, &fea[10], 2);
  EXPECT_EQ(valueSize, 0u);

  ExtendedAttribute bin;
  bool found = false;
  // Reads through the store directly, by path and with no descriptor. BIN must have survived the
  // removal of the other EA with its bytes and its flag.
  ASSERT_EQ(readExtendedAttribute(HostFile{-1, m_cDir + "/ea.txt"}, "BIN", found, bin), NO_ERROR);
  ASSERT_TRUE(found);
  EXPECT_EQ(bin.value, binary);
  EXPECT_EQ(bin.flags, FEA_NEEDEA);
}

TEST_F(FilesTest, EaListsThatLieAreRefused) {
  writeHostFile("ea.txt", "x");
  std::string list = encodeFea2List({{"NAME", 0, "value"}});
  std::string cut = list;
  cut[6] = 60;  // cbValue past the end of the list
  EAOP2 eaop = {nullptr, reinterpret_cast<PFEA2LIST>(&cut[0]), 0};
  EXPECT_EQ(DosSetPathInfo("C:\\ea.txt", FIL_QUERYEASIZE, &eaop, sizeof eaop, 0), ERROR_EA_LIST_INCONSISTENT);
  std::vector<BYTE> gea = {200, 0, 0, 0, 0, 0, 0, 0, 4, 'N', 'A', 'M', 'E', 0};  // cbList lies
  std::vector<BYTE> fea(300, 0);
  fea[0] = 44;
  EAOP2 query = {reinterpret_cast<PGEA2LIST>(gea.data()), reinterpret_cast<PFEA2LIST>(fea.data()), 0};
  // The true length: 4 for the size, 4 for the offset, 1 for the name length, 4 for NAME and 1 for
  // its zero. That leaves the name length below as the one wrong field.
  gea[0] = 14;
  gea[8] = 40;  // cbName past the end
  EXPECT_EQ(DosQueryPathInfo("C:\\ea.txt", FIL_QUERYEASFROMLIST, &query, sizeof query), ERROR_EA_LIST_INCONSISTENT);
  gea[8] = 4;
  // The name list is correct again, so this query fails for want of room: even an entry for NAME
  // without a value takes 17 bytes.
  fea[0] = 10;  // no room for the answer
  EXPECT_EQ(DosQueryPathInfo("C:\\ea.txt", FIL_QUERYEASFROMLIST, &query, sizeof query), ERROR_BUFFER_OVERFLOW);
}

TEST_F(FilesTest, FindsEntriesByPatternAndAttribute) {
  writeHostFile("one.txt", "1");
  writeHostFile("Two.TXT", "22");
  writeHostFile("three.dat", "333");
  writeHostFile("noext", "");
  ASSERT_EQ(mkdir((m_cDir + "/sub").c_str(), 0777), 0);
  FILESTATUS3 info = status("C:\\three.dat");
  info.attrFile = FILE_HIDDEN;
  ASSERT_EQ(DosSetPathInfo("C:\\three.dat", FIL_STANDARD, &info, sizeof info, 0), NO_ERROR);
  // Returns the names in the order the call delivers them, or none if it fails, so a failure shows
  // up as a mismatch in the comparison.
  auto find = [&](const char* spec, ULONG mask) {
    std::vector<std::string> names;
    HDIR dir = HDIR_CREATE;
    BYTE buffer[4096];
    // The most entries wanted on input, the number delivered on output.
    ULONG count = 100;
    APIRET rc = DosFindFirst(spec, &dir, mask, buffer, sizeof buffer, &count, FIL_STANDARD);
    if (rc != NO_ERROR) return names;
    ULONG at = 0;
    for (ULONG i = 0; i < count; ++i) {
      const FILEFINDBUF3* entry = reinterpret_cast<const FILEFINDBUF3*>(buffer + at);
      names.push_back(std::string(entry->achName, entry->cchName));
      // The offset counts from the current entry and not from the start of the buffer. The loop
      // ends by count, so the offset of the last entry is of no consequence.
      at += entry->oNextEntryOffset;
    }
    DosFindClose(dir);
    return names;
  };
  using Names = std::vector<std::string>;
  // Capitals sort before small letters, so Two.TXT comes first, and the pattern ignores case.
  EXPECT_EQ(find("C:\\*.txt", FILE_NORMAL), (Names{"Two.TXT", "one.txt"}));
  // *.* also matches a name without a dot. The hidden file and the directory stay out because the
  // mask does not ask for them.
  EXPECT_EQ(find("C:\\*.*", FILE_NORMAL), (Names{"Two.TXT", "noext", "one.txt"}));
  // The mask adds kinds of entry to the normal files; it does not replace them.
  EXPECT_EQ(find("C:\\*", FILE_HIDDEN | FILE_DIRECTORY), (Names{"Two.TXT", "noext", "one.txt", "sub", "three.dat"}));
  EXPECT_EQ(find("C:\\t?o.txt", FILE_NORMAL), (Names{"Two.TXT"}));
  // The MUST_HAVE bit turns the mask into a condition, and the plain files drop out.
  EXPECT_EQ(find("C:\\*", MUST_HAVE_DIRECTORY | FILE_DIRECTORY), (Names{"sub"}));
  HDIR dir = HDIR_SYSTEM;
  FILEFINDBUF3 one;
  ULONG count = 1;
  // A directory that exists but has no match gives a different error from a directory that is
  // missing.
  EXPECT_EQ(DosFindFirst("C:\\missing.txt", &dir, 0x37, &one, 286, &count, FIL_STANDARD), ERROR_NO_MORE_FILES);
  // Set again before each search, since the call writes its result there.
  count = 1;
  EXPECT_EQ(DosFindFirst("C:\\nodir\\*", &dir, 0x37, &one, 286, &count, FIL_STANDARD), ERROR_PATH_NOT_FOUND);
  count = 1;
  ASSERT_EQ(DosFindFirst("C:\\ONE.TXT", &dir, 0x37, &one, 286, &count, FIL_STANDARD), NO_ERROR);
  EXPECT_EQ(one.cbFile, 1u);
  EXPECT_EQ(DosFindClose(dir), NO_ERROR);
}

TEST_F(FilesTest, DirectoriesAndDeletion) {
  EXPECT_EQ(DosCreateDir("C:\\NewDir", nullptr), NO_ERROR);
  // The name differs only in case from the directory just made, so it is already taken.
  EXPECT_EQ(DosCreateDir("c:\\newdir", nullptr), ERROR_ACCESS_DENIED);
  EXPECT_EQ(DosCreateDir("C:\\no\\dir", nullptr), ERROR_PATH_NOT_FOUND);
  writeHostFile("NewDir/f", "x");
  // The directory still holds f; it can be removed below only after that file is gone.
  EXPECT_EQ(DosDeleteDir("C:\\NEWDIR"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(DosDelete("C:\\NEWDIR"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(DosForceDelete("C:\\newdir\\F"), NO_ERROR);
  EXPECT_EQ(DosDelete("C:\\newdir\\F"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(DosDeleteDir("C:\\NEWDIR"), NO_ERROR);
  EXPECT_FALSE(hostExists(m_cDir + "/NewDir"));
}

TEST_F(FilesTest, WriteProtectedAndFullMedia) {
  m_config.drives[2].readOnly = true;  // D:
  // A fresh drive whose full flag makes it report a full disk without the host's disk being
  // filled.
  m_config.drives.push_back(drive('F', m_root + "/f", "HPFS", false));
  m_config.drives.back().full = true;
  ASSERT_EQ(mkdir((m_root + "/f").c_str(), 0777), 0);
  // The edits above touch only m_config; the machine has to be set up again from it before they
  // count.
  reconfigure();
  HFILE handle = 0;
  EXPECT_EQ(open("D:\\x", kOpenOrCreate, OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE, handle), ERROR_WRITE_PROTECT);
  EXPECT_EQ(DosCreateDir("D:\\x", nullptr), ERROR_WRITE_PROTECT);
  EXPECT_EQ(open("F:\\x", kOpenOrCreate, OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE, handle), ERROR_DISK_FULL);
  EXPECT_EQ(DosCreateDir("F:\\x", nullptr), ERROR_DISK_FULL);
}

}  // namespace
}  // namespace os2host
