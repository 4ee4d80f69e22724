// A buffer owned for a scope, as the library's routines need them: zero-filled, and null
// when memory is lacking, so that each caller keeps its own "malloc failed" path (a vector
// would throw instead, and no C++ exception may leave an export). The library's one owner of
// the memory it allocates: no routine frees by hand.
#ifndef VELMOR_OWNED_BUFFER_H
#define VELMOR_OWNED_BUFFER_H

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

namespace velmor {

template <typename T>
std::unique_ptr<T[]> newBuffer(std::size_t count) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]());
}

// A copy of `text` with its terminator in a buffer of its own; null when memory is lacking.
inline std::unique_ptr<char[]> newTextCopy(const char* text) {
  const std::size_t size = std::strlen(text) + 1;
  std::unique_ptr<char[]> copy = newBuffer<char>(size);
  if (copy != nullptr) std::memcpy(copy.get(), text, size);
  return copy;
}

}  // namespace velmor

#endif
