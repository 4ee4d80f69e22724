// StringPair: two texts, such as the name and the expected value of a Java system property.
#ifndef LAUNCHER_JVM_STRING_PAIR_H
#define LAUNCHER_JVM_STRING_PAIR_H

#include "core/sstring.h"

class StringPair {
 public:
  StringPair(const SString& first, const SString& second) : first(first), second(second) {}

  SString first;
  SString second;
};

#endif
