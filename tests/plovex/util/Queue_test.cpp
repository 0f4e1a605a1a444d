// Queue: storage growth, removal and release, index checks, layout, sizing, copies and defaults.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>

#include <algorithm>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "util/Queue.h"
#include "TestSupport.h"
#include "QueueTestSupport.h"

using namespace plovex;
using plovex_test::AllocationFailureScope;
using namespace queue_test;

namespace {

// Returns the item count at which each growth (allocation) happens while adding n items.
std::vector<uint32> GrowthPoints(bool atHead, uint32 n)
{
   std::vector<uint32> points;
   Queue<int> q;
   for (uint32 i = 1; i <= n; i++)
   {
      StatusCode ret;
      {
         AllocationFailureScope g(1);
         ret = atHead ? q.AddHead(int(i)) : q.AddTail(int(i));
      }
      if (ret != STATUS_OK)
      {
         EXPECT_EQ(q.GetNumItems(), i - 1);  // unchanged by the failure
         points.push_back(i);
         EXPECT_EQ(atHead ? q.AddHead(int(i)) : q.AddTail(int(i)), STATUS_OK);
      }
   }
   EXPECT_EQ(q.GetNumItems(), n);
   for (uint32 i = 0; i < n; i++) EXPECT_EQ(q[i], atHead ? int(n - i) : int(i + 1));
   return points;
}

// A counted handle without move operations: a slot the queue forgets to reset keeps its object alive.
struct CopyOnlyRef
{
   CopyOnlyRef() {}
   CopyOnlyRef(const std::shared_ptr<int>& p)
      : _p(p)
   {}
   CopyOnlyRef(const CopyOnlyRef& rhs)
      : _p(rhs._p)
   {}
   CopyOnlyRef& operator=(const CopyOnlyRef& rhs)
   {
      _p = rhs._p;
      return *this;
   }
   bool operator==(const CopyOnlyRef& rhs) const { return _p == rhs._p; }
   std::shared_ptr<int> _p;
};

std::ostream& operator<<(std::ostream& os, const CopyOnlyRef& r)
{
   return os << (r._p ? *r._p : -1);
}

// Fills (q), reserved to (capacity) slots, with (items) starting at slot (headSlot).
template <typename T> void FillFromSlot(Queue<T>& q, uint32 capacity, uint32 headSlot, const std::vector<T>& items)
{
   ASSERT_EQ(q.EnsureSize(capacity), STATUS_OK);
   ASSERT_FALSE(items.empty());
   q.AddTail(items[0]);  // an empty queue always starts at slot 0...
   for (uint32 i = 0; i < headSlot; i++)
   {
      q.AddTail(items[0]);
      q.RemoveHead();
   }  // ...so slide it along
   for (size_t i = 1; i < items.size(); i++) q.AddTail(items[i]);
}

}  // namespace

TEST(QueueStorage, CapacitySequenceIsInlineThreeThenEightEighteenThirtyEight)
{
   const std::vector<uint32> expected = {4, 9, 19, 39, 79, 159, 319};
   EXPECT_EQ(GrowthPoints(false, 400), expected);
   EXPECT_EQ(GrowthPoints(true, 400), expected);
}

TEST(QueueStorage, NewQueueHoldsNothingAndFirstItemsLiveInline)
{
   AllocationFailureScope g(1);  // any allocation below would fail
   Queue<std::string> q;
   uint32 len = 5;
   EXPECT_EQ(q.GetArrayPointer(0, len), nullptr);
   EXPECT_EQ(len, 0u);
   for (int i = 0; i < 3; i++) ASSERT_EQ(q.AddTail(std::to_string(i)), STATUS_OK);
   EXPECT_TRUE(UsesInlineArray(q));
   EXPECT_EQ(q.AddTail("x"), STATUS_ERROR);  // the fourth needs the heap
   EXPECT_EQ(ItemsByIndex(q), (std::vector<std::string>{"0", "1", "2"}));
}

TEST(QueueStorage, FirstAdditionAtEitherEndStartsAtSlotZero)
{
   for (bool atHead : {false, true})
   {
      Queue<int> q;
      if (atHead) q.AddHead(7);
      else q.AddTail(7);
      // Two more at the tail fill the inline array without wrapping only if the first sat in slot 0.
      q.AddTail(8);
      q.AddTail(9);
      EXPECT_TRUE(q.IsNormalized());
      uint32 len;
      const int* p = q.GetArrayPointer(0, len);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(len, 3u);
      EXPECT_EQ(p[0], 7);
      EXPECT_EQ(p[2], 9);
   }
}

TEST(QueueStorage, ClearWithReleaseFreesHeapButKeepsInlineArray)
{
   Queue<int> small;
   small.AddTail(1);
   small.AddTail(2);
   small.Clear(true);
   EXPECT_TRUE(small.IsEmpty());
   {
      AllocationFailureScope g(1);
      EXPECT_EQ(small.AddTail(3), STATUS_OK);
   }
   EXPECT_TRUE(UsesInlineArray(small));

   Queue<int> big;
   for (int i = 0; i < 10; i++) big.AddTail(i);
   EXPECT_FALSE(UsesInlineArray(big));
   big.Clear(true);
   EXPECT_TRUE(big.IsEmpty());
   uint32 len;
   EXPECT_EQ(big.GetArrayPointer(0, len), nullptr);
   // Back to no storage: three additions fit inline again, the fourth allocates.
   {
      AllocationFailureScope g(1);
      for (int i = 0; i < 3; i++) EXPECT_EQ(big.AddTail(i), STATUS_OK);
   }
   EXPECT_TRUE(UsesInlineArray(big));
   {
      AllocationFailureScope g(1);
      EXPECT_EQ(big.AddTail(3), STATUS_ERROR);
   }
}

TEST(QueueStorage, ClearWithoutReleaseKeepsHeapArray)
{
   Queue<int> q;
   for (int i = 0; i < 8; i++) q.AddTail(i);
   q.Clear();
   EXPECT_TRUE(q.IsEmpty());
   AllocationFailureScope g(1);
   for (int i = 0; i < 8; i++) EXPECT_EQ(q.AddHead(i), STATUS_OK);
   EXPECT_EQ(q[0], 7);
}

// Adding a copy of one of the queue's own items while the storage is full: the growth moves
// (or, leaving the inline array, resets) the item the reference points to.
TEST(QueueSelfReference, AddingOwnItemToFullQueueStoresItsValue)
{
   struct Case
   {
      uint32 count;
      uint32 rotate;
   };  // rotate: items moved from head to tail first, to wrap
   const Case cases[] = {{3, 0}, {3, 2}, {8, 0}, {8, 5}, {18, 17}};
   for (const Case& c : cases)
   {
      for (bool atHead : {false, true})
      {
         for (uint32 idx = 0; idx < c.count; idx++)
         {
            SCOPED_TRACE(testing::Message()
                         << "count=" << c.count << " rotate=" << c.rotate << " atHead=" << atHead << " idx=" << idx);
            Queue<std::string> q;
            std::deque<std::string> model;
            for (uint32 i = 0; i < c.count; i++)
            {
               q.AddTail("item" + std::to_string(i));
               model.push_back("item" + std::to_string(i));
            }
            for (uint32 r = 0; r < c.rotate; r++)
            {
               std::string s = q[0];
               q.RemoveHead();
               q.AddTail(s);
               model.push_back(model.front());
               model.pop_front();
            }
            const std::string expected = model[idx];
            std::string* added         = atHead ? q.AddHeadAndGet(q[idx]) : q.AddTailAndGet(q[idx]);
            ASSERT_NE(added, nullptr);
            EXPECT_EQ(*added, expected);
            if (atHead) model.push_front(expected);
            else model.push_back(expected);
            ExpectSame(q, model);
         }
      }
   }
}

TEST(QueueSelfReference, RemoveTailIntoOwnItem)
{
   Queue<std::string> q;
   for (const char* s : {"a", "b", "c", "d"}) q.AddTail(s);
   ASSERT_EQ(q.RemoveTail(q[0]), STATUS_OK);
   EXPECT_EQ(ItemsByIndex(q), (std::vector<std::string>{"d", "b", "c"}));
   std::string last = "unchanged";
   Queue<std::string> empty;
   EXPECT_EQ(empty.RemoveTail(last), STATUS_ERROR);
   EXPECT_EQ(last, "unchanged");
}

TEST(QueueRemoval, RemoveItemAtMovesTheShorterSide)
{
   struct Case
   {
      uint32 count;
      uint32 index;
      int headShift;
   };  // head pointer shift in slots
   const Case cases[] = {
      {5, 0, 1}, {5, 1, 1}, {5, 2, 0}, {5, 3, 0}, {5, 4, 0}, {6, 2, 1}, {6, 3, 0}, {1, 0, 0}, {2, 0, 1}, {2, 1, 0},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(testing::Message() << "count=" << c.count << " index=" << c.index);
      Queue<int> q;
      q.EnsureSize(8);
      std::deque<int> model;
      for (uint32 i = 0; i < c.count; i++)
      {
         q.AddTail(int(i));
         model.push_back(int(i));
      }
      uint32 len;
      const int* before = q.GetArrayPointer(0, len);
      ASSERT_EQ(q.RemoveItemAt(c.index), STATUS_OK);
      model.erase(model.begin() + c.index);
      ExpectSame(q, model);
      if (model.size() > 0)
      {
         EXPECT_EQ(q.GetArrayPointer(0, len), before + c.headShift);
      }
   }
}

template <typename Handle> class QueueRelease : public testing::Test
{};
typedef testing::Types<std::shared_ptr<int>, CopyOnlyRef> HandleTypes;
TYPED_TEST_SUITE(QueueRelease, HandleTypes);

TYPED_TEST(QueueRelease, RemovedItemsAreReleasedAtOnce)
{
   auto obj = std::make_shared<int>(42);
   const TypeParam h(obj);
   Queue<TypeParam> q;
   for (int i = 0; i < 10; i++) q.AddTail(h);
   EXPECT_EQ(obj.use_count(), 12);
   q.RemoveHead();
   q.RemoveTail();
   q.RemoveItemAt(2);
   q.RemoveItemAt(5);
   EXPECT_EQ(obj.use_count(), 8);
   q.EnsureSize(3, true);
   EXPECT_EQ(obj.use_count(), 5);
   q.Clear();
   EXPECT_EQ(obj.use_count(), 2);

   // Leaving the inline array resets its slots.
   Queue<TypeParam> q2;
   for (int i = 0; i < 4; i++) q2.AddTail(h);
   EXPECT_EQ(obj.use_count(), 6);
   q2.Clear(true);
   EXPECT_EQ(obj.use_count(), 2);
}

TYPED_TEST(QueueRelease, NormalizeLeavesNothingBehind)
{
   // Capacity 8, head in slot 6: 3 and 4 items go into the gap, 5 and 8 are rotated.
   for (uint32 count : {3u, 4u, 5u, 8u})
   {
      SCOPED_TRACE(count);
      std::vector<std::shared_ptr<int>> objs;
      std::vector<TypeParam> items;
      for (uint32 i = 0; i < count; i++)
      {
         objs.push_back(std::make_shared<int>(int(i)));
         items.push_back(TypeParam(objs.back()));
      }
      Queue<TypeParam> q;
      FillFromSlot(q, 8, 6, items);
      items.clear();
      q.Normalize();
      for (uint32 i = 0; i < count; i++)
      {
         EXPECT_EQ(objs[i].use_count(), 2) << i;  // ours and the queue's
         EXPECT_EQ(q[i], TypeParam(objs[i]));
      }
   }
}

TEST(QueueBadIndex, CheckedAccessorsRefuseIndexAtOrPastCount)
{
   Queue<int> q;
   EXPECT_EQ(q.RemoveHead(), STATUS_ERROR);
   EXPECT_EQ(q.RemoveTail(), STATUS_ERROR);
   EXPECT_EQ(q.RemoveItemAt(0), STATUS_ERROR);
   EXPECT_EQ(q.GetItemAt(0), nullptr);
   for (int i = 0; i < 4; i++) q.AddTail(i);
   for (uint32 bad : {4u, 5u, MUINT32_MAX})
   {
      EXPECT_EQ(q.GetItemAt(bad), nullptr);
      EXPECT_EQ(static_cast<const Queue<int>&>(q).GetItemAt(bad), nullptr);
      EXPECT_EQ(q.ReplaceItemAt(bad, 9), STATUS_ERROR);
      EXPECT_EQ(q.RemoveItemAt(bad), STATUS_ERROR);
   }
   EXPECT_EQ(ItemsByIndex(q), (std::vector<int>{0, 1, 2, 3}));
   EXPECT_EQ(q.ReplaceItemAt(3, 9), STATUS_OK);
   EXPECT_EQ(*q.GetItemAt(3), 9);
   EXPECT_EQ(q.GetItemAtUnchecked(3), 9);
}

TEST(QueueBadIndexDeathTest, IndexOperatorAssertsWithItsText)
{
   Queue<int> q;
   q.AddTail(1);
   EXPECT_ASSERTION((void) q[1], "ASSERTION FAILED: .*Invalid index to Queue::\\[\\]");
   const Queue<int>& cq = q;
   EXPECT_ASSERTION((void) cq[7], "ASSERTION FAILED: .*Invalid index to Queue::\\[\\]");
   Queue<int> empty;
   EXPECT_ASSERTION((void) empty[0], "ASSERTION FAILED: .*Invalid index to Queue::\\[\\]");
}

TEST(QueueLayout, GetArrayPointerRunsAndNormalize)
{
   // Capacity 8 with the head in slot 6: the items wrap after two of them.  Up to 4 items
   // Normalize moves them into the gap, above that it rotates the storage.
   for (uint32 count : {3u, 4u, 5u, 8u})
   {
      SCOPED_TRACE(count);
      Queue<std::shared_ptr<int>> q;
      std::vector<std::shared_ptr<int>> items;
      for (uint32 i = 0; i < count; i++) items.push_back(std::make_shared<int>(int(i)));
      FillFromSlot(q, 8, 6, items);
      std::deque<std::shared_ptr<int>> model(items.begin(), items.end());

      EXPECT_FALSE(q.IsNormalized());
      uint32 len0, len1;
      ASSERT_NE(q.GetArrayPointer(0, len0), nullptr);
      ASSERT_NE(q.GetArrayPointer(1, len1), nullptr);
      EXPECT_EQ(len0, 2u);
      EXPECT_EQ(len0 + len1, count);
      EXPECT_EQ(q.GetArrayPointer(2, len1), nullptr);
      ExpectSame(q, model);

      q.Normalize();
      EXPECT_TRUE(q.IsNormalized());
      EXPECT_EQ(q.GetArrayPointer(1, len1), nullptr);
      ASSERT_NE(q.GetArrayPointer(0, len0), nullptr);
      EXPECT_EQ(len0, count);
      ExpectSame(q, model);
      // The queue keeps working at both ends after the rearrangement.
      auto h = std::make_shared<int>(-1), t = std::make_shared<int>(99);
      q.AddHead(h);
      model.push_front(h);
      q.AddTail(t);
      model.push_back(t);
      ExpectSame(q, model);
   }
}

TEST(QueueLayout, NormalizeRotatesEveryCycle)
{
   // Capacity 18 and every head slot: rotations with gcd(18, head) of 1, 2, 3, 6 and 9.
   for (uint32 head = 1; head < 18; head++)
   {
      for (uint32 count : {5u, 9u, 10u, 17u, 18u})
      {
         SCOPED_TRACE(testing::Message() << "head=" << head << " count=" << count);
         Queue<int> q;
         std::vector<int> items;
         for (uint32 i = 0; i < count; i++) items.push_back(int(i) + 100);
         FillFromSlot(q, 18, head, items);
         q.Normalize();
         EXPECT_TRUE(q.IsNormalized());
         ExpectSame(q, std::deque<int>(items.begin(), items.end()));
      }
   }
}

TEST(QueueEnsureSize, SetItemCountCases)
{
   struct Case
   {
      std::vector<int> start;
      uint32 size;
      std::vector<int> expected;
   };
   const Case cases[] = {
      {{1, 2, 3, 4, 5}, 2, {1, 2}},
      {{1, 2}, 6, {1, 2, 0, 0, 0, 0}},
      {{1, 2, 3}, 3, {1, 2, 3}},
      {{}, 0, {}},
      {{}, 2, {0, 0}},
      {{1, 2, 3}, 20, {1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
   };
   for (const Case& c : cases)
   {
      Queue<int> q;
      q.EnsureSize(8);
      for (int v : c.start) q.AddTail(v);
      ASSERT_EQ(q.EnsureSize(c.size, true), STATUS_OK);
      EXPECT_EQ(ItemsByIndex(q), c.expected);
      EXPECT_EQ(ItemsByRuns(q), c.expected);
      if (!c.expected.empty())
      {
         EXPECT_EQ(q.TailPointer(), &q[c.size - 1]);
      }
   }
}

TEST(QueueEnsureSize, SetItemCountOnEmptiedQueueKeepsTailOnLastItem)
{
   // Emptied in three ways: each leaves head and tail indices in a different relation.
   for (int how = 0; how < 3; how++)
   {
      SCOPED_TRACE(how);
      Queue<int> q;
      for (int i = 0; i < 6; i++) q.AddTail(i);
      switch (how)
      {
      case 0: q.Clear(); break;
      case 1:
         while (q.HasItems()) q.RemoveHead();
         break;
      default:
         while (q.HasItems()) q.RemoveTail();
         break;
      }
      ASSERT_EQ(q.EnsureSize(3, true), STATUS_OK);
      ASSERT_EQ(q.GetNumItems(), 3u);
      EXPECT_EQ(q.TailPointer(), &q[2]);
      q[0] = 10;
      q[1] = 11;
      q[2] = 12;
      ASSERT_EQ(q.AddTail(13), STATUS_OK);
      EXPECT_EQ(ItemsByIndex(q), (std::vector<int>{10, 11, 12, 13}));
      EXPECT_EQ(ItemsByRuns(q), (std::vector<int>{10, 11, 12, 13}));
      q.RemoveTail();
      EXPECT_EQ(*q.TailPointer(), 12);
   }
}

TEST(QueueEnsureSize, ExtraSlotsAndFailureLeaveQueueUnchanged)
{
   Queue<int> q;
   for (int i = 0; i < 3; i++) q.AddTail(i);
   ASSERT_EQ(q.EnsureSize(4, false, 6), STATUS_OK);  // capacity 10
   {
      AllocationFailureScope g(1);
      for (int i = 3; i < 10; i++) EXPECT_EQ(q.AddTail(i), STATUS_OK);
      EXPECT_EQ(q.AddTail(10), STATUS_ERROR);
   }
   std::deque<int> model;
   for (int i = 0; i < 10; i++) model.push_back(i);
   ExpectSame(q, model);
   {
      AllocationFailureScope g(1);
      EXPECT_EQ(q.EnsureSize(50, true), STATUS_ERROR);
      SetAllocationFailureCountdown(1);
      EXPECT_EQ(q.AddHeadAndGet(), nullptr);
      SetAllocationFailureCountdown(1);
      EXPECT_EQ(q.AddTailAndGet(), nullptr);
   }
   ExpectSame(q, model);
}

TEST(QueueCopy, AssignmentAndCopyConstruction)
{
   Queue<std::string> src;
   for (int i = 0; i < 12; i++) src.AddHead(std::to_string(i));
   src.RemoveTail();
   Queue<std::string> copy(src);
   EXPECT_EQ(ItemsByIndex(copy), ItemsByIndex(src));

   Queue<std::string> small;
   small.AddTail("keep");
   const Queue<std::string>& alias = small;
   small                           = alias;
   EXPECT_EQ(ItemsByIndex(small), (std::vector<std::string>{"keep"}));

   Queue<std::string> longer;
   for (int i = 0; i < 20; i++) longer.AddTail("x");
   longer = small;  // shrinks the count, keeps storage
   EXPECT_EQ(ItemsByIndex(longer), (std::vector<std::string>{"keep"}));

   Queue<std::string> target;
   target.AddTail("old");
   {
      AllocationFailureScope g(1);
      target = src;  // needs a heap array, which fails: nothing is copied
   }
   EXPECT_EQ(ItemsByIndex(target), (std::vector<std::string>{"old"}));
}

TEST(QueueCopy, QueuesNestInQueues)
{
   Queue<Queue<int>> outer;
   for (int i = 0; i < 10; i++)
   {
      Queue<int> inner;
      for (int j = 0; j <= i; j++) inner.AddTail(j);
      outer.AddHead(inner);
   }
   ASSERT_EQ(outer.GetNumItems(), 10u);
   for (uint32 i = 0; i < 10; i++) EXPECT_EQ(outer[i].GetNumItems(), 10 - i);
   outer.RemoveItemAt(4);
   EXPECT_EQ(outer[4].GetNumItems(), 5u);
}

// Slots handed out without a value must read as the default, inline ones included.
TEST(QueueDefaults, UnsetSlotsReadAsTheDefaultValue)
{
   Queue<int> q;
   int* t = q.AddTailAndGet();
   ASSERT_NE(t, nullptr);
   EXPECT_EQ(*t, 0);
   Queue<int> r;
   ASSERT_EQ(r.EnsureSize(3, true), STATUS_OK);
   for (uint32 i = 0; i < 3; i++) EXPECT_EQ(r[i], 0);
}
