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
    m_framePushed = true;
  }
  void TearDown() override {
    if (m_framePushed) {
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

  jobject fileService() { return service(m_fileService, "OS2FileServiceImpl"); }
  jobject packService() { return service(m_packService, "OS2PlatformPackServiceImpl"); }
  jobject desktopService() { return service(m_desktopService, "OS2DesktopServiceImpl"); }
  jobject systemService() { return service(m_systemService, "OS2SystemUtilServiceImpl"); }
  jobject riplService() { return service(m_riplService, "OS2RIPLService"); }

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
  bool m_framePushed = false;
  jobject m_fileService = nullptr;
  jobject m_packService = nullptr;
  jobject m_desktopService = nullptr;
  jobject m_systemService = nullptr;
  jobject m_riplService = nullptr;
};


}  // namespace velmor_test

#endif
