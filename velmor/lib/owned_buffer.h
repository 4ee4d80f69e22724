// A buffer owned for a scope, as the library's routines need them: zero-filled, and null
// when memory is lacking, so that each caller keeps its own "malloc failed" path (a vector
// would throw instead, and no C++ exception may leave an export).
#ifndef VELMOR_OWNED_BUFFER_H
#define VELMOR_OWNED_BUFFER_H

#include <cstddef>
#include <memory>
#include <new>

namespace velmor {

template <typename T>
std::unique_ptr<T[]> newBuffer(std::size_t count) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]());
}

}  // namespace velmor

#endif
