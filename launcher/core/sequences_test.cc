/*
 * Checks the growth, index and ownership rules of the typed sequences, and the copying behaviour
 * of the string sequence. Elements of a counting type raise a static counter when built and lower
 * it when destroyed. The fixture resets that counter before a test and expects zero afterwards, so
 * a leaked element or an unbalanced deletion shows even where a test body does not look for it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/pointer_deques.h"
#include "core/string_deque.h"

namespace {

// An element that counts its live instances, so that ownership shows in the counter.
struct Counted {
  explicit Counted(int value) : value(value) { ++alive; }
  ~Counted() { --alive; }
  int value;
  static int alive;
};
// Shared by the whole test program, which is why the fixture resets it before each test.
int Counted::alive = 0;

class CountedPtrDE : public TypedPtrDE<Counted> {
 public:
  using TypedPtrDE::TypedPtrDE;
};
class CountedPtrDeque : public TypedPtrDeque<Counted, CountedPtrDE> {};

class FlaggedPtrDE : public OwningFlagPtrDE<Counted> {
 public:
  using OwningFlagPtrDE::OwningFlagPtrDE;
};
class FlaggedPtrDeque : public OwningFlagPtrDeque<Counted, FlaggedPtrDE> {};

// Every stored element must be non-null, since the value is read without a check.
std::vector<int> values(const CountedPtrDeque& d) {
  std::vector<int> out;
  for (long i = 0; i < d.count; ++i) out.push_back(d.at(i)->value);
  return out;
}

class Sequences : public ::testing::Test {
 protected:
  void SetUp() override { Counted::alive = 0; }
  // Runs after the test body has returned, so local sequences and elements are already destroyed.
  void TearDown() override { EXPECT_EQ(Counted::alive, 0) << "every element was released"; }
};

TEST_F(Sequences, CapacityGrowsBy30) {
  CountedPtrDeque d;
  EXPECT_EQ(d.capacity, 0);
  EXPECT_EQ(d.growBy, 30);
  EXPECT_EQ(d.entries, nullptr);
  for (int i = 0; i < 30; ++i) d.push_back(new Counted(i));
  EXPECT_EQ(d.count, 30);
  EXPECT_EQ(d.capacity, 30);
  // The 31st element finds all 30 slots used and triggers the second growth step.
  d.push_back(new Counted(30));
  EXPECT_EQ(d.capacity, 60);
  EXPECT_EQ(d.back()->value, 30);
  // With 31 elements stored, index 31 is the first unused slot.
  EXPECT_EQ(d.entries[31], nullptr) << "unused slots are null";
}

TEST_F(Sequences, InsertStoresOnlyAtValidOrNegativeIndex) {
  CountedPtrDeque d;
  Counted* refused = new Counted(99);
  // Index 0 is not valid while count is 0; only a negative index can store the first element.
  d.insert(0, refused);
  EXPECT_EQ(d.count, 0) << "insert(0) on an empty sequence stores nothing";
  d.push_back(new Counted(1));
  d.insert(1, refused);
  EXPECT_EQ(d.count, 1) << "insert(count) does not append";
  EXPECT_EQ(Counted::alive, 2) << "a refused element stays with the caller";
  // The test still owns the element after two refusals and has to delete it itself.
  delete refused;
  d.insert(-1, new Counted(3));
  d.insert(1, new Counted(2));
  // The contents go from 1, 3 to 1, 2, 3 and then to 0, 1, 2, 3.
  d.insert(0, new Counted(0));
  EXPECT_EQ(values(d), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(Sequences, BadIndicesYieldNullOrNothing) {
  CountedPtrDeque d;
  EXPECT_EQ(d.back(), nullptr);
  d.push_back(new Counted(1));
  EXPECT_EQ(d.at(-1), nullptr);
  EXPECT_EQ(d.at(1), nullptr);
  EXPECT_FALSE(d.validIndex(1));
  EXPECT_TRUE(d.validIndex(0));
  d.erase(5);
  d.erase(-1);
  EXPECT_EQ(d.count, 1);
}

TEST_F(Sequences, EraseClearAndShrinkDeleteTheirElements) {
  CountedPtrDeque d;
  for (int i = 0; i < 5; ++i) d.push_back(new Counted(i));
  d.erase(1);
  EXPECT_EQ(values(d), (std::vector<int>{0, 2, 3, 4}));
  EXPECT_EQ(Counted::alive, 4);
  EXPECT_EQ(d.entries[4], nullptr);
  // Four elements remain at this point, so shrinking to 2 deletes those with values 3 and 4.
  d.resize(2);
  EXPECT_EQ(values(d), (std::vector<int>{0, 2}));
  EXPECT_EQ(Counted::alive, 2);
  EXPECT_EQ(d.capacity, 30) << "shrinking keeps the array";
  // Growing moves the entry pointers to a new array; the elements are neither copied nor deleted.
  d.resize(61);
  EXPECT_EQ(d.capacity, 90) << "growth rounds up to the step";
  EXPECT_EQ(values(d), (std::vector<int>{0, 2}));
  d.clear();
  EXPECT_EQ(d.count, 0);
  EXPECT_EQ(d.capacity, 90);
  EXPECT_EQ(Counted::alive, 0);
  d.push_back(new Counted(7));  // released by the destructor
}

TEST_F(Sequences, CleanupDeletesNonNullSlots) {
  DequeEntry** slots = new DequeEntry*[3];
  slots[0] = new CountedPtrDE(new Counted(1));
  slots[1] = nullptr;
  slots[2] = new CountedPtrDE(new Counted(2));
  GenericDeque::cleanup(slots, 3);
  EXPECT_EQ(Counted::alive, 0);
  EXPECT_EQ(slots[0], nullptr);
  EXPECT_EQ(slots[2], nullptr);
  delete[] slots;
  // A null array is accepted whatever the slot count says.
  GenericDeque::cleanup(nullptr, 3);
}

TEST_F(Sequences, OwnershipFlagDecidesDeletion) {
  // Lives on the stack, so the sequence must never delete it; it is stored with the flag false.
  Counted kept(1);
  {
    FlaggedPtrDeque d;
    d.push_back(new Counted(2), true);
    d.push_back(&kept, false);
    d.insert(0, new Counted(0), true);
    EXPECT_EQ(d.at(0)->value, 0);
    EXPECT_EQ(d.back(), &kept);
    EXPECT_EQ(Counted::alive, 3);
  }
  EXPECT_EQ(Counted::alive, 1) << "only the owned elements were deleted";
  EXPECT_EQ(kept.value, 1);
}

// Misses are recognised by address, not by content, because a stored string could also be empty.
TEST(StringDeque, StoresCopiesAndAnswersMissesWithTheEmptyString) {
  StringDeque d;
  EXPECT_EQ(&d.back(), &StringDeque::emptyString);
  SString first("first");
  d.push_back(first);
  d.push_back(SString("third"));
  d.insert(1, SString("second"));
  // With three strings stored, index 3 is just past the end and is refused.
  d.insert(3, SString("refused"));
  EXPECT_EQ(d.count, 3);
  EXPECT_STREQ(d.at(0).c_str(), "first");
  EXPECT_STREQ(d.at(1).c_str(), "second");
  EXPECT_STREQ(d.back().c_str(), "third");
  EXPECT_EQ(d.at(0).c_str(), first.c_str()) << "the stored copy shares the buffer";
  // The append finds a shared buffer and builds its own, so the original text stays unchanged.
  d.at(0).append("!");
  EXPECT_STREQ(first.c_str(), "first");
  EXPECT_EQ(&d.at(5), &StringDeque::emptyString);
  EXPECT_EQ(&d.at(-1), &StringDeque::emptyString);
  const StringDeque& cd = d;
  EXPECT_EQ(&cd.at(3), &StringDeque::emptyString);
  d.erase(0);
  EXPECT_STREQ(d.at(0).c_str(), "second");
  EXPECT_TRUE(StringDeque::emptyString.empty());
}

}  // namespace
