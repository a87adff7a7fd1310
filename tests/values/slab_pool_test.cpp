/*
 * Checks a pool that hands out fixed-size slots carved from larger chunks, and the payments
 * allocated through it. The main test fills several chunks, frees everything, refills, and then
 * frees and reuses every other slot, watching the chunk count along the way. Those counts are
 * checked only while pooling() is true, whereas distinct, aligned and non-overlapping slots are
 * required either way.
 */
#include "values/slab_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <set>
#include <vector>

#include "sorvalen/collection.h"
#include "sorvalen/payment.h"

namespace sorvalen {
namespace {

// Fills the slot so that an overlap between two live slots shows as a changed byte.
void Stamp(void* slot, std::size_t size, unsigned char value) { std::memset(slot, value, size); }

TEST(SlabPoolTest, SlotsAreDistinctAlignedAndReturnedChunkByChunk) {
  SlabPool pool(1728);
  EXPECT_EQ(pool.slot_size(), 1728u);
  const std::size_t n = 3 * (SlabPool::kChunkBytes / 1728) + 17;  // into a fourth chunk
  std::vector<void*> slots;
  for (std::size_t i = 0; i < n; ++i) {
    slots.push_back(pool.Allocate());
    Stamp(slots.back(), pool.slot_size(), static_cast<unsigned char>(i));
  }
  std::set<void*> distinct(slots.begin(), slots.end());
  EXPECT_EQ(distinct.size(), n);
  for (std::size_t i = 0; i < n; ++i) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(slots[i]) % 64, 0u);
    const auto* bytes = static_cast<const unsigned char*>(slots[i]);
    // The bytes are read only after all slots are stamped, so a later slot that overlapped this
    // one would have changed its first or last byte.
    ASSERT_EQ(bytes[0], static_cast<unsigned char>(i)) << i;
    ASSERT_EQ(bytes[pool.slot_size() - 1], static_cast<unsigned char>(i)) << i;
  }
  if (SlabPool::pooling()) {
    EXPECT_EQ(pool.chunks(), 4u);
  }
  for (void* s : slots) pool.Free(s);
  // Every chunk went back but one, kept for the next round.
  if (SlabPool::pooling()) {
    EXPECT_EQ(pool.chunks(), 1u);
  }
  slots.clear();
  for (std::size_t i = 0; i < n; ++i) slots.push_back(pool.Allocate());
  if (SlabPool::pooling()) {
    EXPECT_EQ(pool.chunks(), 4u);
  }
  // Freed out of order and refilled: slots are reused, never handed out twice.
  for (std::size_t i = 0; i < n; i += 2) pool.Free(slots[i]);
  std::set<void*> live;
  for (std::size_t i = 1; i < n; i += 2) live.insert(slots[i]);
  for (std::size_t i = 0; i < n; i += 2) {
    void* s = pool.Allocate();
    // The set holds every slot still in use, so a failed insert means one was handed out twice.
    EXPECT_TRUE(live.insert(s).second);
  }
  if (SlabPool::pooling()) {
    EXPECT_EQ(pool.chunks(), 4u);
  }
  for (void* s : live) pool.Free(s);
  pool.Free(nullptr);
  if (SlabPool::pooling()) {
    EXPECT_EQ(pool.chunks(), 1u);
  }
}

TEST(SlabPoolTest, SlotsLargerThanAChunkComeFromTheGlobalHeap) {
  SlabPool pool(SlabPool::kChunkBytes);
  void* slot = pool.Allocate();
  Stamp(slot, SlabPool::kChunkBytes, 1);
  pool.Free(slot);
  // The pool above keeps one chunk after its last Free, so a count of 0 here shows that none was
  // ever taken.
  EXPECT_EQ(pool.chunks(), 0u);
}

TEST(SlabPoolTest, PaymentsOfEveryFormOfNewShareThePool) {
  auto* p = new Payment();
  p->Name = "a name longer than the short-string buffer";
  p->AddSubPayment(Currency::FromInt(5)).KID = "1234567890";
  // The copy is made before p is deleted, so the check that follows fails if the two share
  // sub-payments.
  Payment copy(*p);
  delete p;
  EXPECT_EQ(copy.SubPayments().Item(1).KID, "1234567890");

  Payment* q = new (std::nothrow) Payment(copy);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->Name, copy.Name);
  delete q;

  // Placement new uses this stack buffer, which must have the right alignment and needs an
  // explicit destructor call instead of delete.
  alignas(Payment) unsigned char storage[sizeof(Payment)];
  Payment* placed = new (storage) Payment();
  placed->KID = "42";
  placed->~Payment();

  Collection<Payment> list;
  for (int i = 0; i < 5000; ++i) list.Emplace().Amount = Currency::FromInt(i);
  // Item counts from 1, so the 5000th entry holds the loop's last value, 4999.
  EXPECT_EQ(list.Item(5000).Amount, Currency::FromInt(4999));
}

}  // namespace
}  // namespace sorvalen
