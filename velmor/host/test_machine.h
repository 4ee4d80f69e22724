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
    root_ = scratch_.path();
    cDir_ = root_ + "/c";
    dDir_ = root_ + "/d";
    ASSERT_EQ(mkdir(cDir_.c_str(), 0777), 0);
    ASSERT_EQ(mkdir(dDir_.c_str(), 0777), 0);
    config_ = MachineConfig{};
    config_.drives = {drive('A', "", "FAT", true), drive('C', cDir_, "HPFS", false),
                      drive('D', dDir_, "FAT", false)};
    config_.bootDrive = 'C';
    config_.codePage = "IBM850";
#ifdef OS2HOST_TEST_PROGRAMS_DIR
    config_.programPath = {OS2HOST_TEST_PROGRAMS_DIR};
#endif
    configure(config_);
  }

  void TearDown() override {
    EXPECT_TRUE(scratch_.remove());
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

  void reconfigure() { configure(config_); }

  void writeHostFile(const std::string& relative, const std::string& content) {
    std::ofstream out(cDir_ + "/" + relative, std::ios::binary);
    out << content;
  }

  std::string readHostFile(const std::string& hostPath) { return test_support::readFile(hostPath); }

  bool hostExists(const std::string& hostPath) {
    struct stat st;
    return ::stat(hostPath.c_str(), &st) == 0;
  }

  test_support::ScratchDirectory scratch_{"os2host-test-"};
  std::string root_, cDir_, dDir_;
  MachineConfig config_;
};

}  // namespace os2host

#endif
