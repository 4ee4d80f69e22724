/*
 * Wraps each string in a heap entry that owns its copy, leaves storage to GenericDeque and casts
 * entries back on access.
 */
#include "core/string_deque.h"

SString StringDeque::emptyString;

SStringPtrDE::~SStringPtrDE() { delete element; }

void StringDeque::push_back(const SString& value) { insert(-1, value); }

void StringDeque::insert(long index, const SString& value) {
  SStringPtrDE* entry = new SStringPtrDE(new SString(value));
  // A refused entry still belongs to this method; deleting it frees the string copy too.
  if (!GenericDeque::insert(index, entry)) delete entry;
}

SString& StringDeque::at(long index) {
  DequeEntry* entry = GenericDeque::at(index);
  return entry ? *static_cast<SStringPtrDE*>(entry)->element : emptyString;
}

const SString& StringDeque::at(long index) const {
  const DequeEntry* entry = GenericDeque::at(index);
  return entry ? *static_cast<const SStringPtrDE*>(entry)->element : emptyString;
}
