// The set of JVM description files.
#include "jvm/jvm_files.h"

#include <gtest/gtest.h>

#include "core/launcher_exception.h"
#include "jvm/jvm_file.h"
#include "launch/test_support.h"
#include "platform/platform_impl.h"
#include "tagfile/tag_file.h"

namespace {

TEST(JVMFilesTest, KeepsItsDescriptionsInOrderAndRefusesBadIndexes) {
  // Declared before the set and so destroyed after it, because the JVMFile objects that the set
  // owns are built on these tag files.
  TagFile first, second;
  JVMFiles files;
  JVMFile* a = new JVMFile(first);
  JVMFile* b = new JVMFile(second);
  files.addJVMFile(a);
  files.addJVMFile(b);
  EXPECT_EQ(files.getJVMFileCount(), 2);
  EXPECT_EQ(files.getJVMFile(0), a);
  EXPECT_EQ(files.getJVMFile(1), b);
  // With two descriptions the valid indexes are 0 and 1: -1 lies just below them, 2 is the count
  // itself and 9 is well past it.
  for (long bad : {-1L, 2L, 9L}) {
    SCOPED_TRACE(bad);
    try {
      files.getJVMFile(bad);
      ADD_FAILURE() << "no exception";
    } catch (const LauncherException& e) {
      EXPECT_EQ(str(e.message), str(PlatformImpl::getMessageText(MSG_INVALID_JVM_FILE_ID)));
      EXPECT_FALSE(e.message.empty());
    }
  }
  // The quotes are part of both values and have to come back unchanged.
  files.setVerifyClass(SString("\"/tmp/v.jar\""), SString("\"Verify\""));
  EXPECT_EQ(str(files.getVerifyClassPath()), "\"/tmp/v.jar\"");
  EXPECT_EQ(str(files.getVerifyClassName()), "\"Verify\"");
}

}  // namespace
