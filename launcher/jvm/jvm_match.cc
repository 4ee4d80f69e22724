#include "jvm/jvm_match.h"

JVMMatch::JVMMatch(const SString& home, TagFile& tagFile) : m_home(home), m_tagFile(&tagFile) {}

JVMMatch::~JVMMatch() {}
