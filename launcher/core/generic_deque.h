// GenericDeque: the owning, growable array of DequeEntry pointers behind every typed
// sequence (see pointer_deques.h and string_deque.h).
//
// Despite the name it is a plain array: insertion and removal shift the later entries.
// The sequence owns its array and every entry in it; deleting an entry deletes what the
// entry holds. Growth is linear, in steps of 30 slots. Bad indices never fail: they yield
// null or do nothing. Not thread-safe.
#ifndef LAUNCHER_CORE_GENERIC_DEQUE_H
#define LAUNCHER_CORE_GENERIC_DEQUE_H

#include <cstdint>

class DequeEntry {
 public:
  virtual ~DequeEntry();
};

class GenericDeque {
 public:
  GenericDeque();
  virtual ~GenericDeque();
  // A copy would delete every entry twice.
  GenericDeque(const GenericDeque&) = delete;
  GenericDeque& operator=(const GenericDeque&) = delete;

  bool validIndex(long index) const { return index >= 0 && index < count; }
  DequeEntry* at(long index) { return validIndex(index) ? entries[index] : nullptr; }
  const DequeEntry* at(long index) const { return validIndex(index) ? entries[index] : nullptr; }

  // Stores the entry at index, moving the later ones up; a negative index appends. A
  // non-negative index that is not valid stores nothing: the caller keeps the entry, and
  // the result is false.
  bool insert(long index, const DequeEntry* entry);
  void erase(long index);
  void clear();
  // Deletes each non-null entry among the first n slots and nulls the slots.
  static void cleanup(DequeEntry** slots, long n);
  void resize(long n);

  long size() const { return count; }
  bool empty() const { return count == 0; }

  // The fields are public: users read count directly as the number of elements.
  DequeEntry** entries;  // null until the first growth
  int32_t count;         // used slots
  int32_t growBy;        // always 30
  int32_t capacity;      // allocated slots
};

#endif  // LAUNCHER_CORE_GENERIC_DEQUE_H
