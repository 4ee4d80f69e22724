// ScopedEnv: an environment variable set, unset or kept for a scope, and put back after it.
#ifndef TESTS_SUPPORT_SCOPED_ENV_H
#define TESTS_SUPPORT_SCOPED_ENV_H

#include <string>

namespace test_support {

// Restores the variable's value (or its absence) when the object goes.
class ScopedEnv {
 public:
  // Sets the variable to the value, or unsets it for a null value.
  ScopedEnv(const char* name, const char* value);
  // Leaves the variable as it is, for a test that changes it on its way.
  explicit ScopedEnv(const char* name);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string m_name;
  bool m_wasSet;
  std::string m_old;
};

}  // namespace test_support

#endif  // TESTS_SUPPORT_SCOPED_ENV_H
