// ForEachPair() and ForEachPairMutable(): a long table is walked from both ends at once, so these
// cover the sizes where the walk changes its way (short lists, odd and even counts, the buffer on
// the stack and on the heap, each link width) against what a registered iterator sees.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "util/Hashtable.h"
#include "util/String.h"
#include "TestSupport.h"

using namespace plovex;
using plovex_test::AllocationFailureScope;

namespace {

typedef Hashtable<int32, int32> IntTable;

std::vector<std::pair<int32, int32>> IteratorPairs(const IntTable& t)
{
   std::vector<std::pair<int32, int32>> ret;
   for (HashtableIterator<int32, int32> it(t); it.HasData(); it++)
      ret.push_back(std::make_pair(it.GetKey(), it.GetValue()));
   return ret;
}

std::vector<std::pair<int32, int32>> ForEachPairs(const IntTable& t)
{
   std::vector<std::pair<int32, int32>> ret;
   t.ForEachPair([&ret](const int32& k, const int32& v) { ret.push_back(std::make_pair(k, v)); });
   return ret;
}

int32 KeyOf(uint32 i)
{
   return int32(i * 7919u);
}

// (count) pairs, after (grownTo) were put and the rest removed again (so a table of few pairs can
// have wide links), with the order shuffled by removals, re-insertions and moves to the front.
void Fill(IntTable& t, uint32 count, uint32 grownTo)
{
   for (uint32 i = 0; i < grownTo; i++) ASSERT_EQ(t.Put(KeyOf(i), int32(i)), STATUS_OK);
   for (uint32 i = count; i < grownTo; i++) ASSERT_EQ(t.Remove(KeyOf(i)), STATUS_OK);
   for (uint32 i = 1; i < count; i += 5)
   {
      ASSERT_EQ(t.Remove(KeyOf(i)), STATUS_OK);
      ASSERT_EQ(t.Put(KeyOf(i), int32(i)), STATUS_OK);  // to the end
   }
   for (uint32 i = 2; i < count; i += 11) ASSERT_EQ(t.MoveToFront(KeyOf(i)), STATUS_OK);
   ASSERT_EQ(t.GetNumItems(), count);
}

struct WalkCase
{
   uint32 count;
   uint32 grownTo;
   const char* what;
};

const WalkCase WALK_CASES[] = {
   {0, 0, "empty, never allocated"},
   {0, 40, "empty after removals"},
   {1, 1, "one pair"},
   {2, 2, "two pairs"},
   {31, 31, "longest list walked from one end"},
   {32, 32, "shortest list walked from both ends"},
   {33, 33, "odd count, both ends"},
   {224, 224, "8-bit links, full"},
   {1024, 1024, "16-bit links, buffer on the stack"},
   {1025, 1025, "16-bit links, last count the stack buffer holds"},
   {1026, 1026, "16-bit links, buffer on the heap"},
   {3001, 3001, "16-bit links, odd count"},
   {300, 60000, "32-bit links, buffer on the stack"},
   {60000, 60000, "32-bit links, buffer on the heap"},
};

TEST(HashtableForEachPair, SameOrderAsAnIteratorAtEverySizeAndLinkWidth)
{
   for (const WalkCase& c : WALK_CASES)
   {
      IntTable t;
      Fill(t, c.count, c.grownTo);
      EXPECT_EQ(ForEachPairs(t), IteratorPairs(t)) << c.what;

      // The same after a sort, which relinks every pair.
      t.SortByKey();
      EXPECT_EQ(ForEachPairs(t), IteratorPairs(t)) << c.what << " (sorted)";
   }
}

TEST(HashtableForEachPair, VisitsEveryPairInIterationOrderAtEveryLinkWidth)
{
   for (uint32 n : {0u, 1u, 200u, 3000u, 70000u})  // 8-, 16- and 32-bit links
   {
      Hashtable<int32, int32> t;
      for (uint32 i = 0; i < n; i++) ASSERT_EQ(t.Put(int32(i * 7919u), int32(i)), STATUS_OK);
      for (uint32 i = 0; i < n; i += 3) ASSERT_EQ(t.Remove(int32(i * 7919u)), STATUS_OK);  // holes in the array
      if (n > 1) t.SortByKey();

      std::vector<std::pair<int32, int32>> seen;
      t.ForEachPair([&seen](const int32& k, const int32& v) { seen.push_back(std::make_pair(k, v)); });
      EXPECT_EQ(seen, IteratorPairs(t)) << n;

      t.ForEachPairMutable([](const int32&, int32& v) { v = -v; });
      uint32 count    = 0;
      bool allNegated = true;
      for (HashtableIterator<int32, int32> it(t); it.HasData(); it++, count++)
         allNegated = allNegated && (it.GetValue() == -(int32(uint32(it.GetKey()) / 7919u)));
      EXPECT_TRUE(allNegated) << n;
      EXPECT_EQ(count, t.GetNumItems()) << n;
   }
}

TEST(HashtableForEachPair, MutableWalkWritesEachStoredValueOnce)
{
   for (const WalkCase& c : WALK_CASES)
   {
      IntTable t;
      Fill(t, c.count, c.grownTo);
      const auto before = IteratorPairs(t);

      // (fn) gets the table's own value: what it writes there stays, and may be looked up at once.
      bool sawStoredValue = true;
      t.ForEachPairMutable([&t, &sawStoredValue](const int32& k, int32& v) {
         sawStoredValue = sawStoredValue && (t.Get(k) == &v);
         v              = v * 2 + 1;
      });
      EXPECT_TRUE(sawStoredValue) << c.what;

      auto expected = before;
      for (auto& p : expected) p.second = p.second * 2 + 1;
      EXPECT_EQ(IteratorPairs(t), expected) << c.what;
   }
}

// A walk may read the table it walks, and may have a registered iterator walk it too.
TEST(HashtableForEachPair, CallbackMayReadTheTableAndIterateIt)
{
   IntTable t;
   Fill(t, 2000, 2000);
   uint32 found = 0, nested = 0;
   t.ForEachPair([&](const int32& k, const int32& v) {
      const int32* p = t.Get(k);
      if ((p) && (*p == v) && (t.ContainsKey(k + 1) == false)) found++;
      if (v == 0)
         for (HashtableIterator<int32, int32> it(t); it.HasData(); it++) nested++;
   });
   EXPECT_EQ(found, 2000u);
   EXPECT_EQ(nested, 2000u);
}

// Without memory for the hind half's indices the walk goes from one end, in the same order.
TEST(HashtableForEachPair, WalksInOrderWhenTheBufferCannotBeHad)
{
   for (uint32 count : {1026u, 60000u})
   {
      IntTable t;
      Fill(t, count, count);
      const auto expected = IteratorPairs(t);
      std::vector<std::pair<int32, int32>> seen;
      seen.reserve(count);
      {
         AllocationFailureScope failNext(1);
         t.ForEachPair([&seen](const int32& k, const int32& v) { seen.push_back(std::make_pair(k, v)); });
      }
      EXPECT_EQ(seen, expected) << count;
   }
}

// Keys and values that own memory are handed over by reference to what the table holds.
TEST(HashtableForEachPair, StringPairsAreTheStoredObjects)
{
   Hashtable<String, String> t;
   std::vector<std::string> order;
   for (uint32 i = 0; i < 700; i++)
   {
      char k[64];
      snprintf(k, sizeof(k), "key number %u with some length", i * 37u);
      ASSERT_EQ(t.Put(String(k), String(k) + " value"), STATUS_OK);
      order.push_back(k);
   }
   ASSERT_EQ(t.Remove(String(order[0].c_str())), STATUS_OK);
   order.erase(order.begin());

   std::vector<std::string> seen;
   bool allStored = true;
   t.ForEachPair([&](const String& k, const String& v) {
      seen.push_back(k.Cstr());
      allStored = allStored && (t.Get(k) == &v) && (v == k + " value");
   });
   EXPECT_EQ(seen, order);
   EXPECT_TRUE(allStored);
}

}  // namespace
