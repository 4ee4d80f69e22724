// Drives, system values and the environment of the simulated machine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "host/test_machine.h"
#include "os2/os2.h"

namespace os2host {
namespace {

// The tests rely on the inherited configuration: A: without a medium, C: as the HPFS boot drive,
// D: as FAT, and no B:.
class DrivesTest : public TestMachine {};

TEST_F(DrivesTest, DriveMapAndBootDrive) {
  ULONG current = 0, map = 0;
  ASSERT_EQ(DosQueryCurrentDisk(&current, &map), NO_ERROR);
  EXPECT_EQ(current, 3u);
  EXPECT_EQ(map, (1u << 0) | (1u << 2) | (1u << 3));  // A:, C:, D:
  ULONG boot = 0;
  ASSERT_EQ(DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, &boot, sizeof boot), NO_ERROR);
  EXPECT_EQ(boot, 3u);
  // A change to m_config is followed by reconfigure() before the calls are tried again.
  m_config.bootDrive = 0;  // a machine that cannot tell its boot drive
  reconfigure();
  EXPECT_NE(DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, &boot, sizeof boot), NO_ERROR);
  // Two bytes cannot hold one value, and the size check runs before the boot drive is looked at,
  // so this error wins over the missing drive.
  EXPECT_EQ(DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, &boot, 2), ERROR_BUFFER_OVERFLOW);
}

TEST_F(DrivesTest, FreeSpace) {
  // Index 2 is D:, the third configured drive, which the call below addresses as number 4 because
  // B: is absent.
  m_config.drives[2].fixedFree = true;
  m_config.drives[2].freeBytes = 5000000000ull;  // above 4 GB
  reconfigure();
  FSALLOCATE info;
  ASSERT_EQ(DosQueryFSInfo(4, FSIL_ALLOC, &info, sizeof info), NO_ERROR);
  // Widened before multiplying, since 512 * 1 * 9765625 does not fit in 32 bits.
  EXPECT_EQ(static_cast<unsigned long long>(info.cbSector) * info.cSectorUnit * info.cUnitAvail,
            5000000000ull / 512 * 512);
  ASSERT_EQ(DosQueryFSInfo(0, FSIL_ALLOC, &info, sizeof info), NO_ERROR);  // the current drive
  EXPECT_GT(info.cUnit, 0u);
  struct Case {
    const char* name;
    ULONG drive;
    APIRET rc;
  } cases[] = {{"no medium", 1, ERROR_NOT_READY}, {"unknown", 2, ERROR_INVALID_DRIVE}, {"beyond Z:", 27, ERROR_INVALID_DRIVE}};
  // Number 2 is B:, a valid letter without a drive, while 27 fails the range check itself.
  for (const Case& c : cases) EXPECT_EQ(DosQueryFSInfo(c.drive, FSIL_ALLOC, &info, sizeof info), c.rc) << c.name;
  // Drive 3 is valid and the buffer is large enough, so only the level can cause the refusal.
  EXPECT_EQ(DosQueryFSInfo(3, 9, &info, sizeof info), ERROR_INVALID_LEVEL);
}

TEST_F(DrivesTest, FileSystemNames) {
  struct Case {
    const char* name;
    const char* device;
    APIRET rc;
    const char* fs;
  } cases[] = {
      {"HPFS drive", "C:", NO_ERROR, "HPFS"},
      {"FAT drive, lower case", "d:", NO_ERROR, "FAT"},
      {"no medium", "A:", ERROR_NOT_READY, nullptr},
      {"unknown drive", "Q:", ERROR_INVALID_DRIVE, nullptr},
      {"not a device name", "C:\\", ERROR_INVALID_DRIVE, nullptr},
  };
  for (const Case& c : cases) {
    BYTE buffer[792] = {};
    ULONG size = sizeof buffer;
    ASSERT_EQ(DosQueryFSAttach(c.device, 1, FSAIL_QUERYNAME, reinterpret_cast<PFSQBUFFER2>(buffer), &size), c.rc)
        << c.name;
    // Failed calls have no name to compare, so only their return code is checked.
    if (!c.fs) continue;
    const FSQBUFFER2* info = reinterpret_cast<const FSQBUFFER2*>(buffer);
    EXPECT_EQ(info->iType, FSAT_LOCALDRV) << c.name;
    // The file-system name follows 8 fixed bytes, the device name and its null: 9 + 2 = 11.
    EXPECT_STREQ(reinterpret_cast<const char*>(buffer + 9 + info->cbName), c.fs) << c.name;
  }
}

TEST_F(DrivesTest, RemovableMedia) {
  struct Case {
    const char* name;
    BYTE drive;
    APIRET rc;
    BYTE data;
  } cases[] = {{"removable without medium", 0, NO_ERROR, 0}, {"fixed", 2, NO_ERROR, 1}, {"unknown", 1, ERROR_INVALID_DRIVE, 0}};
  for (const Case& c : cases) {
    BYTE params[2] = {0, c.drive};
    // Starts as neither 0 nor 1, so a call that succeeds without storing an answer is noticed.
    BYTE data = 0xFF;
    ULONG paramLength = 0, dataLength = 0;
    EXPECT_EQ(DosDevIOCtl(static_cast<HFILE>(-1), IOCTL_DISK, DSK_BLOCKREMOVABLE, params, 2, &paramLength, &data, 1,
                          &dataLength),
              c.rc)
        << c.name;
    // For the unknown drive the expected data byte is only a filler and is not compared.
    if (c.rc == NO_ERROR) {
      EXPECT_EQ(data, c.data) << c.name;
    }
  }
}

TEST_F(DrivesTest, Environment) {
  setenv("OS2HOST_TEST_VARIABLE", "value", 1);
  PCSZ value = nullptr;
  ASSERT_EQ(DosScanEnv("OS2HOST_TEST_VARIABLE", &value), NO_ERROR);
  EXPECT_STREQ(value, "value");
  // The pointer in value must not be read after this, as it refers to the removed variable.
  unsetenv("OS2HOST_TEST_VARIABLE");
  EXPECT_EQ(DosScanEnv("OS2HOST_TEST_VARIABLE", &value), ERROR_ENVVAR_NOT_FOUND);
}

TEST_F(DrivesTest, MemoryObjectsLieLow) {
  PVOID memory = nullptr;
  ASSERT_EQ(DosAllocMem(&memory, 4096, PAG_COMMIT | PAG_READ | PAG_WRITE), NO_ERROR);
  EXPECT_LE(reinterpret_cast<uintptr_t>(memory), 0xFFFFFFFFu);
  // Writing the whole page shows that the memory is committed and writable, not just reserved.
  std::memset(memory, 0x5A, 4096);
  EXPECT_EQ(DosFreeMem(memory), NO_ERROR);
  // The first free removed the record, so the second is refused without unmapping anything.
  EXPECT_EQ(DosFreeMem(memory), ERROR_INVALID_ADDRESS);
  EXPECT_EQ(DosAllocMem(&memory, 0, PAG_COMMIT | PAG_READ), ERROR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace os2host
