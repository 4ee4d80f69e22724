/*
 * Saves a variable at construction, through the one-argument constructor in both cases, and puts
 * it back in the destructor.
 */
#include "support/scoped_env.h"

#include <cstdlib>

namespace test_support {

ScopedEnv::ScopedEnv(const char* name) : m_name(name) {
  const char* old = std::getenv(name);
  m_wasSet = old != nullptr;
  // Copied, as a later setenv may invalidate getenv's pointer.
  if (m_wasSet) m_old = old;
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : ScopedEnv(name) {
  if (value == nullptr) {
    unsetenv(name);
  } else {
    setenv(name, value, 1);
  }
}

ScopedEnv::~ScopedEnv() {
  if (m_wasSet) {
    setenv(m_name.c_str(), m_old.c_str(), 1);
  } else {
    unsetenv(m_name.c_str());
  }
}

}  // namespace test_support
