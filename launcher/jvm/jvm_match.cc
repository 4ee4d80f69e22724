/*
 * Pairs a home with a shared tag file and writes the description for that home to a temporary
 * file.
 */
#include "jvm/jvm_match.h"

#include "platform/platform_impl.h"
#include "tagfile/tag_file.h"

JVMMatch::JVMMatch(const SString& home, TagFile& tagFile) : m_home(home), m_tagFile(&tagFile) {}

JVMMatch::~JVMMatch() {}

SString JVMMatch::writeNewJVMFile() {
  SString path = PlatformImpl::createTempFile();
  m_tagFile->setDynamicJVMTags(m_home, path, false);
  m_tagFile->write(path);
  return path;
}
