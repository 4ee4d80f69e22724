// Test fixture: a simulated machine in a fresh temporary directory, with drives C: (boot,
// HPFS), D: (FAT) and A: (removable, no medium), and the test programs directory on its
// program path. Removes the directory afterwards.
#ifndef VELMOR_HOST_TEST_MACHINE_H
#define VELMOR_HOST_TEST_MACHINE_H

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "host/machine.h"
#include "support/scratch_directory.h"
#include "support/test_text.h"

namespace os2host {

class TestMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root = m_scratch.path();
    m_cDir = m_root + "/c";
    m_dDir = m_root + "/d";
    ASSERT_EQ(mkdir(m_cDir.c_str(), 0777), 0);
    ASSERT_EQ(mkdir(m_dDir.c_str(), 0777), 0);
    m_config = MachineConfig{};
    m_config.drives = {drive('A', "", "FAT", true), drive('C', m_cDir, "HPFS", false),
                      drive('D', m_dDir, "FAT", false)};
    m_config.bootDrive = 'C';
    m_config.codePage = "IBM850";
#ifdef OS2HOST_TEST_PROGRAMS_DIR
    m_config.programPath = {OS2HOST_TEST_PROGRAMS_DIR};
#endif
    configure(m_config);
  }

  void TearDown() override {
    EXPECT_TRUE(m_scratch.remove());
    configure(MachineConfig{});
  }

  static DriveConfig drive(char letter, const std::string& dir, const char* fs, bool removable) {
    DriveConfig d;
    d.letter = letter;
    d.hostDir = dir;
    d.fsName = fs;
    d.removable = removable;
    return d;
  }

  void reconfigure() { configure(m_config); }

  void writeHostFile(const std::string& relative, const std::string& content) {
    std::ofstream out(m_cDir + "/" + relative, std::ios::binary);
    out << content;
  }

  std::string readHostFile(const std::string& hostPath) { return test_support::readFile(hostPath); }

  bool hostExists(const std::string& hostPath) {
    struct stat st;
    return ::stat(hostPath.c_str(), &st) == 0;
  }

  test_support::ScratchDirectory m_scratch{"os2host-test-"};
  std::string m_root, m_cDir, m_dDir;
  MachineConfig m_config;
};

}  // namespace os2host

#endif
