// The typed pointer sequences: one entry class (element name + "PtrDE") and one sequence
// class (element name + "PtrDeque") per element type, all built on GenericDeque.
//
// A sequence owns its elements: push_back and insert hand the element over, and erasing,
// clearing or destroying the sequence deletes it. The element types live in their own
// subsystems (archive, jvm, tagfile) and are only declared here, so core depends on none
// of them. An element type must be complete where elements are stored (push_back, insert),
// because that is where the entry's deleting destructor is generated; the compiler refuses
// otherwise.
//
// JVMFilePtrDeque is the exception to plain ownership: each of its entries carries a flag
// that says whether the entry deletes its JVMFile.
#ifndef LAUNCHER_CORE_POINTER_DEQUES_H
#define LAUNCHER_CORE_POINTER_DEQUES_H

#include "core/generic_deque.h"

class SString;
class FileIndexEntry;
class StringPair;
class JVMFile;
class UnverifiedJVMMatch;
class JVMMatch;
class TagFileEntry;
class TagFile;

// An entry holding one element pointer, which it deletes.
template <class T>
class TypedPtrDE : public DequeEntry {
 public:
  explicit TypedPtrDE(const T* element) : element(const_cast<T*>(element)) {}
  ~TypedPtrDE() override {
    static_assert(sizeof(T) > 0, "the element type must be complete where elements are stored");
    delete element;
  }
  T* element;
};

// The operations every typed sequence shares. Entry is the sequence's entry class; its
// constructor takes the element pointer.
template <class T, class Entry>
class TypedPtrDeque : public GenericDeque {
 public:
  T* at(long index) { return elementOf(GenericDeque::at(index)); }
  const T* at(long index) const { return elementOf(GenericDeque::at(index)); }
  T* back() { return at(static_cast<long>(count) - 1); }
  const T* back() const { return at(static_cast<long>(count) - 1); }

  void push_back(const T* element) { insert(-1, element); }
  // Stores nothing for a non-negative index that is not valid; the caller then still owns
  // the element.
  void insert(long index, const T* element) { store(index, new Entry(element)); }

 protected:
  void store(long index, Entry* entry) {
    if (!GenericDeque::insert(index, entry)) {
      entry->element = nullptr;  // not taken: the element stays the caller's
      delete entry;
    }
  }

 private:
  static T* elementOf(const DequeEntry* entry) {
    return entry ? static_cast<const Entry*>(entry)->element : nullptr;
  }
};

class FileIndexEntryPtrDE : public TypedPtrDE<FileIndexEntry> {
 public:
  using TypedPtrDE::TypedPtrDE;
};
class FileIndexEntryPtrDeque : public TypedPtrDeque<FileIndexEntry, FileIndexEntryPtrDE> {};

class StringPairPtrDE : public TypedPtrDE<StringPair> {
 public:
  using TypedPtrDE::TypedPtrDE;
};
class StringPairPtrDeque : public TypedPtrDeque<StringPair, StringPairPtrDE> {};

class JVMMatchPtrDE : public TypedPtrDE<JVMMatch> {
 public:
  using TypedPtrDE::TypedPtrDE;
};
class JVMMatchPtrDeque : public TypedPtrDeque<JVMMatch, JVMMatchPtrDE> {};

class TagFileEntryPtrDE : public TypedPtrDE<TagFileEntry> {
 public:
  using TypedPtrDE::TypedPtrDE;
};
class TagFileEntryPtrDeque : public TypedPtrDeque<TagFileEntry, TagFileEntryPtrDE> {};

class TagFilePtrDE : public TypedPtrDE<TagFile> {
 public:
  using TypedPtrDE::TypedPtrDE;
};
class TagFilePtrDeque : public TypedPtrDeque<TagFile, TagFilePtrDE> {};

class UnverifiedJVMMatchPtrDE : public TypedPtrDE<UnverifiedJVMMatch> {
 public:
  using TypedPtrDE::TypedPtrDE;
};
class UnverifiedJVMMatchPtrDeque
    : public TypedPtrDeque<UnverifiedJVMMatch, UnverifiedJVMMatchPtrDE> {
 public:
  // Adds the home to the first element that equals the JVM file; does nothing when none
  // does (making a new element is the caller's business). A template only so that its
  // body is compiled where UnverifiedJVMMatch is complete; call it as addMatch(file, home).
  template <class Match = UnverifiedJVMMatch, class Home = SString>
  void addMatch(const JVMFile& file, const Home& home) {
    for (long i = 0; i < count; ++i) {
      Match* match = at(i);
      if (match && match->equals(file)) {
        match->addJVMHome(home);
        return;
      }
    }
  }
};

// An entry holding one element pointer and an ownership flag; it deletes the element only
// when the flag is true.
template <class T>
class OwningFlagPtrDE : public DequeEntry {
 public:
  OwningFlagPtrDE(T* element, bool owned) : element(element), owned(owned) {}
  ~OwningFlagPtrDE() override {
    static_assert(sizeof(T) > 0, "the element type must be complete where elements are stored");
    if (owned) delete element;
  }
  T* element;
  bool owned;
};

class JVMFilePtrDE : public OwningFlagPtrDE<JVMFile> {
 public:
  using OwningFlagPtrDE::OwningFlagPtrDE;
};

// A sequence of OwningFlagPtrDE entries: push_back and insert take the ownership flag.
template <class T, class Entry>
class OwningFlagPtrDeque : public GenericDeque {
 public:
  T* at(long index) { return elementOf(GenericDeque::at(index)); }
  const T* at(long index) const { return elementOf(GenericDeque::at(index)); }
  T* back() { return at(static_cast<long>(count) - 1); }
  const T* back() const { return at(static_cast<long>(count) - 1); }
  void push_back(const T* element, bool owned) { insert(-1, element, owned); }
  // Stores nothing for a non-negative index that is not valid; the caller then still owns
  // the element.
  void insert(long index, const T* element, bool owned) {
    Entry* entry = new Entry(const_cast<T*>(element), owned);
    if (!GenericDeque::insert(index, entry)) {
      entry->owned = false;  // not taken: the element stays the caller's
      delete entry;
    }
  }

 private:
  static T* elementOf(const DequeEntry* entry) {
    return entry ? static_cast<const Entry*>(entry)->element : nullptr;
  }
};

class JVMFilePtrDeque : public OwningFlagPtrDeque<JVMFile, JVMFilePtrDE> {};

#endif  // LAUNCHER_CORE_POINTER_DEQUES_H
