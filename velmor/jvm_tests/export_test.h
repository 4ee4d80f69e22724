// The fixture of the export tests: a fresh simulated machine, the services whose native
// methods the tests call, and a JNI local frame that is dropped after each test.
#ifndef VELMOR_JVM_TESTS_EXPORT_TEST_H
#define VELMOR_JVM_TESTS_EXPORT_TEST_H

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "jvm_harness.h"
#include "simulated_machine.h"

namespace velmor_test {

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(nullptr, jniEnv()) << "the JVM did not start";
    ASSERT_EQ(0, jniEnv()->PushLocalFrame(1024));
    framePushed_ = true;
  }
  void TearDown() override {
    if (framePushed_) {
      jniEnv()->ExceptionClear();
      jniEnv()->PopLocalFrame(nullptr);
    }
  }

  // Drives C: (boot, HPFS) and D: (FAT), applied.
  void standardMachine() {
    machine.addDrive('C', "HPFS");
    machine.addDrive('D', "FAT");
    machine.apply();
  }

  jobject fileService() { return service(fileService_, "OS2FileServiceImpl"); }
  jobject packService() { return service(packService_, "OS2PlatformPackServiceImpl"); }
  jobject desktopService() { return service(desktopService_, "OS2DesktopServiceImpl"); }
  jobject systemService() { return service(systemService_, "OS2SystemUtilServiceImpl"); }
  jobject riplService() { return service(riplService_, "OS2RIPLService"); }

  // The code of the ServiceException that the last call left, if any.
  std::optional<int> code() { return takeServiceCode(); }

  SimulatedMachine machine;

 private:
  jobject service(jobject& slot, const char* name) {
    if (slot == nullptr) {
      slot = newService(name);
    }
    return slot;
  }
  bool framePushed_ = false;
  jobject fileService_ = nullptr;
  jobject packService_ = nullptr;
  jobject desktopService_ = nullptr;
  jobject systemService_ = nullptr;
  jobject riplService_ = nullptr;
};


}  // namespace velmor_test

#endif
