// StringDeque: an owning sequence of SString copies.
//
// push_back and insert store a heap copy of the string (which may share the buffer, see
// SString). Every access that finds no element returns StringDeque::emptyString, which must
// stay empty: never write through such a reference.
#ifndef LAUNCHER_CORE_STRING_DEQUE_H
#define LAUNCHER_CORE_STRING_DEQUE_H

#include "core/generic_deque.h"
#include "core/sstring.h"

class SStringPtrDE : public DequeEntry {
 public:
  explicit SStringPtrDE(const SString* element) : element(const_cast<SString*>(element)) {}
  ~SStringPtrDE() override;
  SString* element;
};

class StringDeque : public GenericDeque {
 public:
  static SString emptyString;

  void push_back(const SString& value);
  // Stores nothing for a non-negative index that is not valid.
  void insert(long index, const SString& value);
  SString& at(long index);
  const SString& at(long index) const;
  SString& back() { return at(static_cast<long>(count) - 1); }
  const SString& back() const { return at(static_cast<long>(count) - 1); }
};

#endif  // LAUNCHER_CORE_STRING_DEQUE_H
