// ScopedAssignment: gives a variable a value for the length of a scope and puts the old value
// back when the scope ends, however it ends (return or exception).
#ifndef LAUNCHER_CORE_SCOPED_ASSIGNMENT_H
#define LAUNCHER_CORE_SCOPED_ASSIGNMENT_H

#include <utility>

template <typename T>
class ScopedAssignment {
 public:
  ScopedAssignment(T& variable, T value) : m_variable(variable), m_saved(std::move(variable)) {
    m_variable = std::move(value);
  }
  ~ScopedAssignment() { m_variable = std::move(m_saved); }
  ScopedAssignment(const ScopedAssignment&) = delete;
  ScopedAssignment& operator=(const ScopedAssignment&) = delete;

 private:
  T& m_variable;
  T m_saved;
};

#endif  // LAUNCHER_CORE_SCOPED_ASSIGNMENT_H
