/*
 * Implements the owning slot array: insert and erase shift pointers, while resize is the one place
 * where the array is allocated or elements are cut off. Slots at or beyond count stay null, so
 * cleanup and the destructor need only visit the used ones.
 */
#include "core/generic_deque.h"

#include <cstdint>
#include <cstddef>
#include <new>

DequeEntry::~DequeEntry() {}

GenericDeque::GenericDeque() : entries(nullptr), count(0), growBy(30), capacity(0) {}

GenericDeque::~GenericDeque() {
  cleanup(entries, count);
  delete[] entries;
}

bool GenericDeque::insert(long index, const DequeEntry* entry) {
  if (index >= 0 && !validIndex(index)) return false;
  if (index < 0) index = count;
  // Growing comes before the shift, so a failed allocation leaves the sequence as it was.
  if (count + 1 > capacity) resize(static_cast<long>(capacity) + growBy);
  for (long i = count; i > index; --i) entries[i] = entries[i - 1];
  entries[index] = const_cast<DequeEntry*>(entry);
  ++count;
  return true;
}

void GenericDeque::erase(long index) {
  if (!validIndex(index)) return;
  delete entries[index];
  for (long i = index; i + 1 < count; ++i) entries[i] = entries[i + 1];
  entries[count - 1] = nullptr;
  --count;
}

void GenericDeque::clear() {
  cleanup(entries, count);
  count = 0;
}

void GenericDeque::cleanup(DequeEntry** slots, long n) {
  if (!slots) return;
  for (long i = 0; i < n; ++i) {
    delete slots[i];
    slots[i] = nullptr;
  }
}

void GenericDeque::resize(long n) {
  if (n < 0) n = 0;
  if (n > capacity) {
    // Rounds up to whole steps: 61 becomes (61 + 29) / 30 * 30 = 90.
    int64_t rounded = (static_cast<int64_t>(n) + growBy - 1) / growBy * growBy;
    if (rounded > INT32_MAX) throw std::bad_alloc();
    // The trailing parentheses null every new slot.
    DequeEntry** grown = new DequeEntry*[static_cast<size_t>(rounded)]();
    for (long i = 0; i < count; ++i) grown[i] = entries[i];
    delete[] entries;
    entries = grown;
    capacity = static_cast<int32_t>(rounded);
  } else if (n < capacity) {
    for (long i = n; i < count; ++i) {
      delete entries[i];
      entries[i] = nullptr;
    }
    if (count > n) count = static_cast<int32_t>(n);
  }
}
