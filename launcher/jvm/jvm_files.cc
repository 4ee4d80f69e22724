#include "jvm/jvm_files.h"

#include "core/launcher_exception.h"
#include "jvm/jvm_file.h"
#include "jvm/jvm_match.h"
#include "platform/platform_impl.h"

JVMFiles::JVMFiles() : m_firstMatch(nullptr), m_stopAtFirstMatch(false) {}

JVMFiles::~JVMFiles() {}

void JVMFiles::addJVMFile(JVMFile* jvmFile) { m_jvmFiles.push_back(jvmFile, true); }

long JVMFiles::getJVMFileCount() const { return m_jvmFiles.count; }

const JVMFile* JVMFiles::getJVMFile(long index) const {
  if (!m_jvmFiles.validIndex(index))
    throw LauncherException(PlatformImpl::getMessageText(MSG_INVALID_JVM_FILE_ID));
  return m_jvmFiles.at(index);
}

void JVMFiles::setVerifyClass(const SString& classPath, const SString& className) {
  m_verifyClassPath = classPath;
  m_verifyClassName = className;
}
