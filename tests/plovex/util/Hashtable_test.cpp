#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "util/Hashtable.h"
#include "util/String.h"
#include "TestSupport.h"

using namespace plovex;
using plovex_test::AllocationFailureScope;

namespace {

template <class K, class V, class H>
std::vector<std::pair<K, V>> Pairs(const HashtableBase<K, V, H>& t, uint32 flags = 0)
{
   std::vector<std::pair<K, V>> ret;
   for (HashtableIterator<K, V, H> it(t, flags); it.HasData(); it++)
      ret.push_back(std::make_pair(it.GetKey(), it.GetValue()));
   return ret;
}

template <class K, class V, class H> std::vector<K> Keys(const HashtableBase<K, V, H>& t, uint32 flags = 0)
{
   std::vector<K> ret;
   for (HashtableIterator<K, V, H> it(t, flags); it.HasData(); it++) ret.push_back(it.GetKey());
   return ret;
}

// Buckets full of equal hashes, and some keys whose hash is the value that marks free entries.
struct CollidingHashFunctor
{
   uint32 operator()(int key) const { return ((key % 13) == 0) ? 0xFFFFFFFFu : (static_cast<uint32>(key) / 4); }
   bool AreKeysEqual(int a, int b) const { return a == b; }
};

}  // namespace

static_assert(std::is_same<AutoChooseHashFunctor<String>, MethodHashFunctor<String>>::value,
              "String hashes through HashCode()");
static_assert(std::is_same<AutoChooseHashFunctor<int>, PODHashFunctor<int>>::value,
              "plain values hash through their bytes");
static_assert(std::is_same<AutoChooseHashFunctor<const char*>, PODHashFunctor<const char*>>::value,
              "C strings hash their characters");

namespace {

// Tables made inside the scope take (seed); the process's own seed comes back afterwards.
class ScopedHashtableSeed
{
public:
   explicit ScopedHashtableSeed(uint32 seed)
      : _saved(GetHashtableSeed())
   {
      SetHashtableSeedForTesting(seed);
   }
   ~ScopedHashtableSeed() { SetHashtableSeedForTesting(_saved); }

private:
   uint32 _saved;
};

// The int32 whose seed-0 hash is (h): the steps of the 4-byte MurmurHash2, undone.
int32 KeyWithSeedZeroHash(uint32 h)
{
   const uint32 M = 0x5bd1e995u, MInv = 0xe59b19bdu;  // M * MInv == 1 (mod 2^32)
   h ^= h >> 15;
   h ^= h >> 30;  // undo h ^= h >> 15
   h *= MInv;
   h ^= h >> 13;
   h ^= h >> 26;             // undo h ^= h >> 13
   uint32 k = h ^ (4u * M);  // undo (4*M) ^ k
   k *= MInv;
   k ^= k >> 24;  // undo k ^= k >> 24
   k *= MInv;
   return static_cast<int32>(k);
}

}  // namespace

TEST(HashtableFunctors, HashesAreTheLibraryHashWithTheTableSeed)
{
   for (uint32 seed : {0u, 1u, 0xDEADBEEFu})
   {
      SCOPED_TRACE(seed);
      ScopedHashtableSeed scope(seed);
      const String s("some key text that lives on the heap");
      const uint32 sh = s.HashCode();
      EXPECT_EQ(MethodHashFunctor<String>()(s), CalculateHashCode(&sh, sizeof(sh), seed));
      // Word-sized keys are hashed in line: the result must be the library hash of their bytes.
      for (int64 v : {0LL, 1LL, -1LL, 0x123456789abcdefLL, 0x7FFFFFFFFFFFFFFFLL})
      {
         EXPECT_EQ(PODHashFunctor<int64>()(v), CalculateHashCode(&v, sizeof(v), seed)) << v;
         const int32 i = int32(v);
         EXPECT_EQ(PODHashFunctor<int32>()(i), CalculateHashCode(&i, sizeof(i), seed)) << i;
         const uint16 s16 = uint16(v);
         EXPECT_EQ(PODHashFunctor<uint16>()(s16), CalculateHashCode(&s16, sizeof(s16), seed)) << s16;
         const double d = double(v);
         EXPECT_EQ(PODHashFunctor<double>()(d), CalculateHashCode(&d, sizeof(d), seed)) << d;
      }
      const void* ptr = &s;
      EXPECT_EQ(PODHashFunctor<const void*>()(ptr), CalculateHashCode(&ptr, sizeof(ptr), seed));
      EXPECT_EQ(PODHashFunctor<const char*>()("abc"), CalculateHashCode("abc", 3, seed));
      EXPECT_EQ(PODHashFunctor<const char*>()(nullptr), CalculateHashCode("", 0, seed));
      EXPECT_TRUE(PODHashFunctor<const char*>().AreKeysEqual(nullptr, ""));
   }
   // What is stored or checked keeps seed 0 whatever the tables use.
   ScopedHashtableSeed scope(12345);
   const String s("some key text that lives on the heap");
   EXPECT_EQ(s.HashCode(), CalculateHashCode(s(), s.Length(), 0));
   EXPECT_EQ(CalculateChecksum("abc", 3), CalculateHashCode("abc", 3, 0));
}

TEST(HashtableSeed, KeysPickedToShareASeedZeroBucketSpreadUnderAnotherSeed)
{
   // 4096 keys whose seed-0 hashes are equal modulo every table size up to 7*2^16.
   const uint32 step = 7u << 16;
   std::vector<int32> keys;
   for (uint32 i = 1; i <= 4096; i++) keys.push_back(KeyWithSeedZeroHash(i * step));

   const uint32 tableSize = 7u << 10;
   auto distinctSlots     = [&](uint32 seed) {
      ScopedHashtableSeed scope(seed);
      PODHashFunctor<int32> f;
      std::vector<uint32> slots;
      for (int32 k : keys) slots.push_back(f(k) % tableSize);
      std::sort(slots.begin(), slots.end());
      return uint32(std::unique(slots.begin(), slots.end()) - slots.begin());
   };
   EXPECT_EQ(distinctSlots(0), 1u);  // the attack works against a known seed
   EXPECT_GT(distinctSlots(0x9E3779B9u), 2000u);
   EXPECT_GT(distinctSlots(GetHashtableSeed()), 2000u) << "the process seed must not be 0";

   // And a table of them behaves like any other.
   ScopedHashtableSeed scope(0);
   Hashtable<int32, int32> t;
   for (size_t i = 0; i < keys.size(); i++) ASSERT_EQ(t.Put(keys[i], int32(i)), STATUS_OK);
   for (size_t i = 0; i < keys.size(); i++)
   {
      ASSERT_NE(t.Get(keys[i]), nullptr);
      EXPECT_EQ(*t.Get(keys[i]), int32(i));
   }
}

TEST(HashtableSeed, TablesOfDifferentSeedsCopySwapAndAssignSoundly)
{
   std::unique_ptr<Hashtable<String, int>> a, b;
   {
      ScopedHashtableSeed scope(1);
      a.reset(new Hashtable<String, int>);
   }
   {
      ScopedHashtableSeed scope(2);
      b.reset(new Hashtable<String, int>);
   }
   for (int i = 0; i < 300; i++) ASSERT_EQ(a->Put(String("a%1").Arg(i), i), STATUS_OK);
   for (int i = 0; i < 200; i++) ASSERT_EQ(b->Put(String("b%1").Arg(i), -i), STATUS_OK);

   auto findsAll = [](const Hashtable<String, int>& t, const char* prefix, int n, int sign) {
      if (t.GetNumItems() < uint32(n)) return false;
      for (int i = 0; i < n; i++)
      {
         const int* v = t.Get(String(prefix).Arg(i));
         if ((v == nullptr) || (*v != sign * i)) return false;
      }
      return true;
   };

   Hashtable<String, int> copy(*a);  // made under the process seed, copied from seed 1
   EXPECT_TRUE(findsAll(copy, "a%1", 300, 1));
   EXPECT_EQ(copy.CopyFrom(*b), STATUS_OK);
   EXPECT_TRUE(findsAll(copy, "a%1", 300, 1));
   EXPECT_TRUE(findsAll(copy, "b%1", 200, -1));
   EXPECT_EQ(copy.GetNumItems(), 500u);

   Hashtable<String, int> assigned;
   assigned = *b;
   EXPECT_TRUE(findsAll(assigned, "b%1", 200, -1));
   EXPECT_EQ(assigned.GetNumItems(), 200u);

   a->SwapContents(*b);
   EXPECT_TRUE(findsAll(*a, "b%1", 200, -1));
   EXPECT_TRUE(findsAll(*b, "a%1", 300, 1));
   EXPECT_EQ(a->Remove(String("b7")), STATUS_OK);
   EXPECT_EQ(b->Put(String("a7"), 70), STATUS_OK);
   EXPECT_EQ(b->GetNumItems(), 300u);  // replaced, not added twice

   // A table made before the seed changes keeps working.
   Hashtable<int32, int32> before;
   for (int32 i = 0; i < 100; i++) ASSERT_EQ(before.Put(i, i), STATUS_OK);
   ScopedHashtableSeed scope(77);
   for (int32 i = 100; i < 1000; i++) ASSERT_EQ(before.Put(i, i), STATUS_OK);
   for (int32 i = 0; i < 1000; i++) ASSERT_TRUE(before.ContainsKey(i)) << i;
}

TEST(HashtableSeed, EachProcessChoosesItsOwn)
{
   if (getenv("PLOVEX_PRINT_HASHTABLE_SEED"))
   {
      printf("seed=%u\n", unsigned(GetHashtableSeed()));
      return;
   }

   char self[4096];
   const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
   ASSERT_GT(n, 0);
   self[n] = '\0';
   std::vector<std::string> seeds;
   for (int i = 0; i < 3; i++)
   {
      const std::string cmd = std::string("PLOVEX_PRINT_HASHTABLE_SEED=1 '") + self +
                              "' --gtest_filter=HashtableSeed.EachProcessChoosesItsOwn 2>/dev/null";
      FILE* p = popen(cmd.c_str(), "r");
      ASSERT_NE(p, nullptr);
      char line[256];
      std::string seed;
      while (fgets(line, sizeof(line), p))
         if (strncmp(line, "seed=", 5) == 0) seed = line;
      pclose(p);
      ASSERT_FALSE(seed.empty());
      seeds.push_back(seed);
   }
   EXPECT_FALSE((seeds[0] == seeds[1]) && (seeds[1] == seeds[2])) << seeds[0];
}

TEST(HashtableKeys, CStringKeysCompareByCharacters)
{
   Hashtable<const char*, int> t;
   char buf1[] = "alpha", buf2[] = "alpha";
   ASSERT_EQ(t.Put(buf1, 1), STATUS_OK);
   ASSERT_NE(t.Get(buf2), nullptr);
   EXPECT_EQ(*t.Get(buf2), 1);
   ASSERT_EQ(t.Put(buf2, 2), STATUS_OK);  // same text: replaces
   EXPECT_EQ(t.GetNumItems(), 1u);
   EXPECT_EQ(t.Put(nullptr, 3), STATUS_OK);  // NULL is the empty text
   EXPECT_EQ(t.GetWithDefault(""), 3);
}

TEST(HashtableKeys, StringKeysFromDifferentBuffers)
{
   Hashtable<String, int> t;
   for (int i = 0; i < 50; i++) t.Put(String(("key number " + std::to_string(i)).c_str()), i);
   for (int i = 0; i < 50; i++)
   {
      const String k(("key number " + std::to_string(i)).c_str());
      ASSERT_NE(t.Get(k), nullptr) << i;
      EXPECT_EQ(*t.Get(k), i);
   }
   EXPECT_FALSE(t.ContainsKey("key number 50"));
}

TEST(HashtableKeys, FreeMarkerHashIsStoredAsZeroAndFound)
{
   struct AllOnes
   {
      uint32 operator()(int k) const { return (k < 0) ? 0xFFFFFFFFu : 0u; }
      bool AreKeysEqual(int a, int b) const { return a == b; }
   };
   Hashtable<int, int, AllOnes> t;
   for (int k : {-1, 0, 1, -2, 2}) ASSERT_EQ(t.Put(k, k * 10), STATUS_OK);
   for (int k : {-1, 0, 1, -2, 2})
   {
      ASSERT_NE(t.Get(k), nullptr) << k;
      EXPECT_EQ(*t.Get(k), k * 10);
   }
   EXPECT_EQ(t.Remove(-1), STATUS_OK);
   EXPECT_FALSE(t.ContainsKey(-1));
   EXPECT_TRUE(t.ContainsKey(-2));
}

TEST(HashtableGrowth, SlotCountsDoubleWhenEveryEntryIsUsed)
{
   Hashtable<int, int> t;
   EXPECT_EQ(t.GetNumAllocatedItemSlots(), 7u);
   std::vector<std::pair<uint32, uint32>> changes;  // (item count after the put, new slot count)
   uint32 slots = 7;
   for (int i = 0; i < 120000; i++)
   {
      ASSERT_EQ(t.Put(i, -i), STATUS_OK);
      if (t.GetNumAllocatedItemSlots() != slots)
      {
         slots = t.GetNumAllocatedItemSlots();
         changes.push_back(std::make_pair(t.GetNumItems(), slots));
      }
   }
   // 224 -> 448 changes the link width from 8 to 16 bits, 57344 -> 114688 from 16 to 32.
   const std::vector<std::pair<uint32, uint32>> expected = {
      {8, 14},       {15, 28},       {29, 56},       {57, 112},       {113, 224},
      {225, 448},    {449, 896},     {897, 1792},    {1793, 3584},    {3585, 7168},
      {7169, 14336}, {14337, 28672}, {28673, 57344}, {57345, 114688}, {114689, 229376}};
   EXPECT_EQ(changes, expected);

   // Everything survives the moves across the link widths, in order.
   int expectedKey = 0;
   for (HashtableIterator<int, int> it(t); it.HasData(); it++, expectedKey++)
   {
      ASSERT_EQ(it.GetKey(), expectedKey);
      ASSERT_EQ(it.GetValue(), -expectedKey);
   }
   EXPECT_EQ(expectedKey, 120000);
   for (int i = 0; i < 120000; i += 7) ASSERT_EQ(*t.Get(i), -i);
   EXPECT_EQ(t.Get(120000), nullptr);
}

TEST(HashtableGrowth, NothingIsAllocatedBeforeTheFirstPut)
{
   AllocationFailureScope g(1);
   Hashtable<int, String> t;
   EXPECT_EQ(t.Get(3), nullptr);
   EXPECT_FALSE(t.ContainsKey(3));
   EXPECT_EQ(t.Remove(3), STATUS_ERROR);
   EXPECT_EQ(t.RemoveLast(), STATUS_ERROR);
   EXPECT_EQ(t.MoveToFront(3), STATUS_ERROR);
   EXPECT_EQ(t.EnsureSize(100), STATUS_OK);  // only remembers the size
   EXPECT_FALSE(t.GetIterator().HasData());
   t.SortByKey();
   t.Clear();
   EXPECT_EQ(t.Put(1, "one"), STATUS_ERROR);  // the first Put is the one that allocates
   EXPECT_TRUE(t.IsEmpty());
   EXPECT_EQ(t.Put(1, "one"), STATUS_OK);
   EXPECT_EQ(t.GetNumAllocatedItemSlots(), 100u);
}

TEST(HashtableGrowth, ClearWithReleaseReturnsToSevenSlots)
{
   Hashtable<int, int> t;
   for (int i = 0; i < 30; i++) t.Put(i, i);
   EXPECT_EQ(t.GetNumAllocatedItemSlots(), 56u);
   t.Clear();
   EXPECT_EQ(t.GetNumAllocatedItemSlots(), 56u);
   {
      AllocationFailureScope g(1);
      EXPECT_EQ(t.Put(1, 1), STATUS_OK);  // array kept
   }
   t.Clear(true);
   EXPECT_EQ(t.GetNumAllocatedItemSlots(), 7u);
   {
      AllocationFailureScope g(1);
      EXPECT_EQ(t.Put(1, 1), STATUS_ERROR);  // a fresh array is needed
   }
   EXPECT_EQ(t.Put(1, 1), STATUS_OK);
   EXPECT_EQ(t.GetNumAllocatedItemSlots(), 7u);
}

TEST(HashtableGrowth, FailedGrowthLeavesTableAndIteratorsUnchanged)
{
   Hashtable<int, std::string> t;
   for (int i = 0; i < 14; i++) t.Put(i, std::to_string(i));
   const auto before = Pairs(t);
   HashtableIterator<int, std::string> it(t);
   for (int i = 0; i < 5; i++) it++;
   {
      AllocationFailureScope g(1);
      EXPECT_EQ(t.Put(100, "x"), STATUS_ERROR);
      SetAllocationFailureCountdown(1);
      EXPECT_EQ(t.PutAndGet(100, "x"), nullptr);
      SetAllocationFailureCountdown(1);
      EXPECT_EQ(t.GetOrPut(100, "x"), nullptr);
      SetAllocationFailureCountdown(1);
      EXPECT_EQ(t.EnsureSize(1000), STATUS_ERROR);
   }
   EXPECT_EQ(Pairs(t), before);
   EXPECT_EQ(t.GetNumAllocatedItemSlots(), 14u);
   EXPECT_EQ(it.GetKey(), 5);
   // A value replacement needs no allocation.
   {
      AllocationFailureScope g(1);
      EXPECT_EQ(t.Put(3, "three"), STATUS_OK);
   }
   it++;
   EXPECT_EQ(it.GetKey(), 6);
}

TEST(HashtableGrowth, PuttingAValueThatLivesInTheTableWhileItGrows)
{
   Hashtable<int, std::string> t;
   for (int i = 0; i < 7; i++) t.Put(i, std::string(40, char('a' + i)));  // full: the next new key grows it
   ASSERT_EQ(t.Put(7, *t.Get(3)), STATUS_OK);
   EXPECT_EQ(t.GetNumAllocatedItemSlots(), 14u);
   EXPECT_EQ(*t.Get(7), std::string(40, 'd'));
   for (int i = 7; i < 14; i++) t.Put(i, std::string(40, char('a' + i)));
   std::string* v = t.GetOrPut(14, *t.Get(0));
   ASSERT_NE(v, nullptr);
   EXPECT_EQ(*v, std::string(40, 'a'));
}

TEST(HashtableOrder, ReplaceKeepsPositionAndReinsertMovesToEnd)
{
   Hashtable<int, int> t;
   for (int i : {5, 3, 9, 1}) t.Put(i, i);
   t.Put(3, 30);
   EXPECT_EQ(Keys(t), (std::vector<int>{5, 3, 9, 1}));
   EXPECT_EQ(*t.Get(3), 30);
   t.Remove(3);
   t.Put(3, 33);
   EXPECT_EQ(Keys(t), (std::vector<int>{5, 9, 1, 3}));
   EXPECT_EQ(Keys(t, HTIT_FLAG_BACKWARDS), (std::vector<int>{3, 1, 9, 5}));
}

TEST(HashtableOrder, MoveToFrontAndRemoveLast)
{
   struct Case
   {
      std::vector<int> start;
      int moved;
      std::vector<int> expected;
   };
   const Case cases[] = {
      {{1, 2, 3}, 1, {1, 2, 3}},
      {{1, 2, 3}, 2, {2, 1, 3}},
      {{1, 2, 3}, 3, {3, 1, 2}},
      {{1}, 1, {1}},
   };
   for (const Case& c : cases)
   {
      Hashtable<int, int> t;
      for (int k : c.start) t.Put(k, k);
      EXPECT_EQ(t.MoveToFront(c.moved), STATUS_OK);
      EXPECT_EQ(Keys(t), c.expected);
      EXPECT_EQ(Keys(t, HTIT_FLAG_BACKWARDS), std::vector<int>(c.expected.rbegin(), c.expected.rend()));
      EXPECT_EQ(t.MoveToFront(99), STATUS_ERROR);
      EXPECT_EQ(t.RemoveLast(), STATUS_OK);
      EXPECT_EQ(Keys(t), std::vector<int>(c.expected.begin(), c.expected.end() - 1));
   }
   Hashtable<int, int> empty;
   EXPECT_EQ(empty.RemoveLast(), STATUS_ERROR);
}

TEST(HashtableAccess, LookupsAndRemovalsOfPresentAndAbsentKeys)
{
   Hashtable<int, std::string> t;
   t.Put(1, "one");
   t.PutWithDefault(2);
   const Hashtable<int, std::string>& ct = t;
   std::string out                       = "untouched";
   EXPECT_EQ(ct.Get(3, out), STATUS_ERROR);
   EXPECT_EQ(out, "untouched");
   EXPECT_EQ(ct.Get(1, out), STATUS_OK);
   EXPECT_EQ(out, "one");
   EXPECT_EQ(*ct.GetValue(2), "");
   EXPECT_EQ(ct.GetWithDefault(3), "");
   EXPECT_EQ(*t.GetOrPut(1, "uno"), "one");
   EXPECT_EQ(*t.GetOrPut(3, "three"), "three");
   EXPECT_EQ(t.Remove(1, out), STATUS_OK);
   EXPECT_EQ(out, "one");
   out = "untouched";
   EXPECT_EQ(t.Remove(1, out), STATUS_ERROR);
   EXPECT_EQ(out, "untouched");
   EXPECT_EQ(Keys(t), (std::vector<int>{2, 3}));
}

TEST(HashtableAccess, RemovedValuesAreReleasedAtOnce)
{
   auto obj = std::make_shared<int>(1);
   Hashtable<int, std::shared_ptr<int>> t;
   for (int i = 0; i < 20; i++) t.Put(i, obj);
   EXPECT_EQ(obj.use_count(), 21);
   t.Remove(4);
   t.RemoveLast();
   EXPECT_EQ(obj.use_count(), 19);
   t.Put(0, nullptr);
   EXPECT_EQ(obj.use_count(), 18);
   // Removing into the removed pair's own value slot must not leave the value in the freed entry.
   EXPECT_EQ(t.Remove(7, *t.Get(7)), STATUS_OK);
   EXPECT_EQ(obj.use_count(), 17);
   std::shared_ptr<int> out;
   EXPECT_EQ(t.Remove(8, out), STATUS_OK);
   EXPECT_EQ(out, obj);
   EXPECT_EQ(obj.use_count(), 17);
   out.reset();
   t.Clear();
   EXPECT_EQ(obj.use_count(), 1);
}

TEST(HashtableAccess, ValueDestructorMayChangeTheTable)
{
   Hashtable<int, std::shared_ptr<int>> t;
   for (int i = 0; i < 10; i++) t.Put(i, std::make_shared<int>(i));
   // Dropping key 0's value removes key 5 and adds key 100 from inside the removal.
   t.Put(0, std::shared_ptr<int>(new int(0), [&t](int* p) {
            delete p;
            t.Remove(5);
            t.Put(100, nullptr);
         }));
   EXPECT_EQ(t.Remove(0), STATUS_OK);
   EXPECT_EQ(Keys(t), (std::vector<int>{1, 2, 3, 4, 6, 7, 8, 9, 100}));
   t.Put(1, std::shared_ptr<int>(new int(0), [&t](int* p) {
            delete p;
            t.Remove(9);
         }));
   t.Clear();
   EXPECT_TRUE(t.IsEmpty());
}

TEST(HashtableIterators, RemovingTheCurrentPairKeepsItUntilTheNextStep)
{
   for (uint32 flags : {0u, uint32(HTIT_FLAG_BACKWARDS)})
   {
      SCOPED_TRACE(flags);
      Hashtable<int, std::string> t;
      for (int i = 0; i < 6; i++) t.Put(i, "v" + std::to_string(i));
      const bool back = (flags != 0);
      HashtableIterator<int, std::string> it(t, flags);
      it++;
      const int cur = back ? 4 : 1, follower = back ? 3 : 2;
      ASSERT_EQ(it.GetKey(), cur);
      EXPECT_EQ(t.Remove(it.GetKey()), STATUS_OK);
      EXPECT_TRUE(it.HasData());
      EXPECT_EQ(it.GetKey(), cur);
      EXPECT_EQ(it.GetValue(), "v" + std::to_string(cur));
      // The follower goes too while we still show the copy: we step past it.
      EXPECT_EQ(t.Remove(follower), STATUS_OK);
      EXPECT_EQ(it.GetKey(), cur);
      it++;
      EXPECT_EQ(it.GetKey(), back ? 2 : 3);
      // Removing the pair after ours leaves us alone.
      EXPECT_EQ(t.Remove(back ? 1 : 4), STATUS_OK);
      EXPECT_EQ(it.GetKey(), back ? 2 : 3);
      it++;
      EXPECT_EQ(it.GetKey(), back ? 0 : 5);
      it++;
      EXPECT_FALSE(it.HasData());
      it++;
      EXPECT_FALSE(it.HasData());
   }
}

TEST(HashtableIterators, RemoveEverythingWhileIterating)
{
   Hashtable<int, int> t;
   for (int i = 0; i < 300; i++) t.Put(i, i);
   std::vector<int> seen;
   for (HashtableIterator<int, int> it(t); it.HasData(); it++)
   {
      seen.push_back(it.GetKey());
      if (it.GetKey() % 2 == 0)
      {
         t.Remove(it.GetKey() + 1);
         t.Remove(it.GetKey());
      }
   }
   std::vector<int> evens;
   for (int i = 0; i < 300; i += 2) evens.push_back(i);
   EXPECT_EQ(seen, evens);
   EXPECT_TRUE(t.IsEmpty());
}

TEST(HashtableIterators, PutsDuringIterationIncludingGrowth)
{
   Hashtable<int, int> t;
   for (int i = 0; i < 7; i++) t.Put(i, i);
   std::vector<int> seen;
   HashtableIterator<int, int> back(t, HTIT_FLAG_BACKWARDS);
   back++;  // on 5
   for (HashtableIterator<int, int> it(t); it.HasData(); it++)
   {
      seen.push_back(it.GetKey());
      if (it.GetKey() < 50) t.Put(it.GetKey() + 7, 0);  // appended after everything: visited later
   }
   std::vector<int> expected;
   for (int i = 0; i < 57; i++) expected.push_back(i);
   EXPECT_EQ(seen, expected);
   EXPECT_EQ(t.GetNumAllocatedItemSlots(), 112u);
   ASSERT_TRUE(back.HasData());
   EXPECT_EQ(back.GetKey(), 5);
   back++;
   EXPECT_EQ(back.GetKey(), 4);
}

TEST(HashtableIterators, SwapContentsCarriesIteratorsAlong)
{
   Hashtable<int, int> a, b;
   for (int i = 0; i < 5; i++) a.Put(i, i);
   for (int i = 100; i < 103; i++) b.Put(i, i);
   HashtableIterator<int, int> ia(a), ib(b);
   ia++;
   a.SwapContents(b);
   EXPECT_EQ(Keys(b), (std::vector<int>{0, 1, 2, 3, 4}));
   EXPECT_EQ(Keys(a), (std::vector<int>{100, 101, 102}));
   // ia now belongs to b: a removal there is reported to it.
   EXPECT_EQ(b.Remove(1), STATUS_OK);
   EXPECT_EQ(ia.GetKey(), 1);
   ia++;
   EXPECT_EQ(ia.GetKey(), 2);
   // and growth of b remaps it.
   for (int i = 10; i < 40; i++) b.Put(i, i);
   ia++;
   EXPECT_EQ(ia.GetKey(), 3);
   EXPECT_EQ(ib.GetKey(), 100);
   a.Clear();  // detaches ib, not ia
   EXPECT_FALSE(ib.HasData());
   EXPECT_EQ(ia.GetKey(), 3);
}

TEST(HashtableIterators, ClearAndDestructionDetachIterators)
{
   auto t = std::make_unique<Hashtable<int, std::string>>();
   for (int i = 0; i < 10; i++) t->Put(i, std::string(30, 'x'));
   HashtableIterator<int, std::string> a(*t), b(*t);
   b++;
   t->Remove(1);  // b now shows a private copy
   t->Clear();
   EXPECT_FALSE(a.HasData());
   EXPECT_FALSE(b.HasData());
   a++;
   EXPECT_FALSE(a.HasData());
   t->Put(5, "five");
   HashtableIterator<int, std::string> c(*t);
   HashtableIterator<int, std::string> d(c);  // a copy is registered as well
   t.reset();
   EXPECT_FALSE(c.HasData());
   EXPECT_FALSE(d.HasData());
   d++;
   EXPECT_FALSE(d.HasData());
}

TEST(HashtableIterators, CopiedIteratorFollowsRemovalOnItsOwn)
{
   Hashtable<int, int> t;
   for (int i = 0; i < 4; i++) t.Put(i, i);
   HashtableIterator<int, int> a(t);
   a++;
   HashtableIterator<int, int> b(a);
   HashtableIterator<int, int> c;
   EXPECT_FALSE(c.HasData());
   c = a;
   t.Remove(1);
   for (auto* it : {&a, &b, &c})
   {
      EXPECT_EQ(it->GetKey(), 1);
      (*it)++;
      EXPECT_EQ(it->GetKey(), 2);
   }
}

TEST(HashtableIterators, UnregisteredIteratorWalksAnUnchangedTable)
{
   Hashtable<int, int> t;
   for (int i = 0; i < 20; i++) t.Put(i, i);
   std::vector<int> keys;
   for (HashtableIterator<int, int> it(t, HTIT_FLAG_NOREGISTER | HTIT_FLAG_BACKWARDS); it.HasData(); it++)
      keys.push_back(it.GetKey());
   EXPECT_EQ(keys.size(), 20u);
   EXPECT_EQ(keys.front(), 19);
   EXPECT_EQ(keys.back(), 0);
}

TEST(HashtableIteratorsDeathTest, AccessWithoutDataAsserts)
{
   Hashtable<int, int> t;
   HashtableIterator<int, int> it(t);
   EXPECT_ASSERTION((void) it.GetKey(), "ASSERTION FAILED: .*_currentKey != NULL");
   EXPECT_ASSERTION((void) it.GetValue(), "ASSERTION FAILED: .*_currentVal != NULL");
}

TEST(HashtableSorting, SortByValueIsStable)
{
   Hashtable<String, int> t;
   const std::vector<std::pair<const char*, int>> input = {{"e", 2}, {"a", 1}, {"d", 2}, {"b", 0},
                                                           {"c", 1}, {"f", 2}, {"g", 0}, {"h", 1}};
   for (auto& p : input) t.Put(p.first, p.second);
   HashtableIterator<String, int> it(t);
   it++;  // on "a"
   t.SortByValue();
   std::vector<std::string> keys;
   for (auto& k : Keys(t)) keys.push_back(k.Cstr());
   EXPECT_EQ(keys, (std::vector<std::string>{"b", "g", "a", "c", "h", "e", "d", "f"}));
   EXPECT_EQ(it.GetKey(), "a");  // the iterator stays on its pair and walks the new order
   it++;
   EXPECT_EQ(it.GetKey(), "c");
   t.SortByKey();
   keys.clear();
   for (auto& k : Keys(t)) keys.push_back(k.Cstr());
   EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h"}));
   EXPECT_EQ(*t.Get("h"), 1);  // lookups untouched
}

TEST(HashtableSorting, CustomComparatorReceivesTheCookie)
{
   struct ByDistance
   {
      int Compare(int a, int b, void* cookie) const
      {
         const int center = *static_cast<const int*>(cookie);
         return plovexCompare(std::abs(a - center), std::abs(b - center));
      }
   };
   Hashtable<int, Void> t;
   for (int i = 0; i < 10; i++) t.PutWithDefault(i);
   int center = 4;
   t.SortByKey(ByDistance(), &center);
   EXPECT_EQ(Keys(t), (std::vector<int>{4, 3, 5, 2, 6, 1, 7, 0, 8, 9}));

   Hashtable<const char*, int> cs;
   for (const char* s : {"pear", "apple", "fig"}) cs.Put(s, 0);
   cs.SortByKey();
   std::vector<std::string> names;
   for (const char* s : Keys(cs)) names.push_back(s);
   EXPECT_EQ(names, (std::vector<std::string>{"apple", "fig", "pear"}));
}

TEST(HashtableSorting, SortsOfManySizesAgreeWithStableSort)
{
   std::mt19937 rng(7);
   for (uint32 n : {0u, 1u, 2u, 3u, 5u, 8u, 63u, 64u, 65u, 1000u})
   {
      Hashtable<int, int> t;
      std::vector<std::pair<int, int>> model;
      for (uint32 i = 0; i < n; i++)
      {
         const int k = int(rng() % 100000), v = int(rng() % 10);
         if (t.ContainsKey(k)) continue;
         t.Put(k, v);
         model.push_back(std::make_pair(k, v));
      }
      t.SortByValue();
      std::stable_sort(model.begin(), model.end(), [](auto& a, auto& b) { return a.second < b.second; });
      EXPECT_EQ(Pairs(t), model) << n;
      const std::vector<std::pair<int, int>> reversed(model.rbegin(), model.rend());
      EXPECT_EQ(Pairs(t, HTIT_FLAG_BACKWARDS), reversed) << n;
   }
}

TEST(HashtableSorting, InputsInOrderOrNearlySoStillSortAndStayStable)
{
   // Sorted, equal values, one pair out of place at either end or in the middle, reversed.
   struct Case
   {
      const char* what;
      std::vector<std::pair<int, int>> pairs;
   };
   std::vector<Case> cases = {
      {"sorted", {}},         {"all equal", {}}, {"last out of place", {}}, {"first out of place", {}},
      {"middle swapped", {}}, {"reversed", {}}};
   for (int i = 0; i < 300; i++)
   {
      cases[0].pairs.push_back({i, i});
      cases[1].pairs.push_back({i, 7});
      cases[2].pairs.push_back({i, (i == 299) ? -1 : i});
      cases[3].pairs.push_back({i, (i == 0) ? 1000 : i});
      cases[4].pairs.push_back({i, (i == 150) ? 151 : ((i == 151) ? 150 : i)});
      cases[5].pairs.push_back({i, 300 - i});
   }
   for (const Case& c : cases)
   {
      Hashtable<int, int> t;
      for (const auto& p : c.pairs) ASSERT_EQ(t.Put(p.first, p.second), STATUS_OK);
      t.SortByValue();
      std::vector<std::pair<int, int>> model = c.pairs;
      std::stable_sort(model.begin(), model.end(), [](auto& a, auto& b) { return a.second < b.second; });
      EXPECT_EQ(Pairs(t), model) << c.what;
      const std::vector<std::pair<int, int>> reversed(model.rbegin(), model.rend());
      EXPECT_EQ(Pairs(t, HTIT_FLAG_BACKWARDS), reversed) << c.what;
   }
}

TEST(HashtableCopy, CopyConstructionAssignmentAndMerge)
{
   Hashtable<int, std::string> src;
   for (int i = 0; i < 20; i++) src.Put(i, std::to_string(i));
   src.Remove(3);
   Hashtable<int, std::string> copy(src);
   EXPECT_EQ(Pairs(copy), Pairs(src));
   EXPECT_EQ(copy.GetNumAllocatedItemSlots(), src.GetNumAllocatedItemSlots());

   Hashtable<int, std::string> dst;
   dst.Put(100, "x");
   dst.Put(5, "old");
   ASSERT_EQ(dst.CopyFrom(src), STATUS_OK);  // merge: 5 keeps its place and takes the new value
   std::vector<int> expectedKeys = {100, 5};
   for (int i = 0; i < 20; i++)
      if ((i != 3) && (i != 5)) expectedKeys.push_back(i);
   EXPECT_EQ(Keys(dst), expectedKeys);
   EXPECT_EQ(*dst.Get(5), "5");

   dst = src;
   EXPECT_EQ(Pairs(dst), Pairs(src));
   const Hashtable<int, std::string>& alias = dst;
   dst                                      = alias;
   EXPECT_EQ(Pairs(dst), Pairs(src));
   EXPECT_EQ(dst.CopyFrom(dst), STATUS_OK);
   EXPECT_EQ(Pairs(dst), Pairs(src));

   Hashtable<int, std::string> fails;
   fails.Put(1, "keep");
   {
      AllocationFailureScope g(1);
      EXPECT_EQ(fails.CopyFrom(src), STATUS_ERROR);
   }
   EXPECT_EQ(Pairs(fails), (std::vector<std::pair<int, std::string>>{{1, "keep"}}));
}

// ---------------------------------------------------------------------------------------------
// Long random operation sequences against a model: std::unordered_map plus an order list, with
// a forward and a backward iterator walking along and modelled too.

namespace {

struct IntKeys
{
   typedef int KeyType;
   typedef PODHashFunctor<int> HashType;
   static KeyType Make(int i) { return i; }
};

struct CollidingKeys
{
   typedef int KeyType;
   typedef CollidingHashFunctor HashType;
   static KeyType Make(int i) { return i; }
};

struct StringKeys
{
   typedef String KeyType;
   typedef AutoChooseHashFunctor<String> HashType;
   static KeyType Make(int i) { return String(("k" + std::to_string(i)).c_str()); }
};

// Keys are ids; the table holds Traits::Make(id).
class Model
{
public:
   std::unordered_map<int, int> map;
   std::vector<int> order;

   struct Iter
   {
      bool backwards = false;
      bool hasPos    = false;
      int pos        = 0;
      bool hasCopy   = false;
      int copyKey = 0, copyVal = 0;
   };

   bool Has(int k) const { return map.count(k) > 0; }

   void Put(int k, int v)
   {
      if (!Has(k)) order.push_back(k);
      map[k] = v;
   }

   bool Remove(int k, std::vector<Iter*>& iters)
   {
      if (!Has(k)) return false;
      for (Iter* it : iters)
      {
         if (it->hasPos && it->pos == k)
         {
            if (!it->hasCopy)
            {
               it->hasCopy = true;
               it->copyKey = k;
               it->copyVal = map[k];
            }
            Step(*it);
         }
      }
      order.erase(std::find(order.begin(), order.end(), k));
      map.erase(k);
      return true;
   }

   void Step(Iter& it) const
   {
      if (!it.hasPos) return;
      const size_t i = std::find(order.begin(), order.end(), it.pos) - order.begin();
      if (it.backwards)
      {
         if (i == 0) it.hasPos = false;
         else it.pos = order[i - 1];
      }
      else
      {
         if (i + 1 == order.size()) it.hasPos = false;
         else it.pos = order[i + 1];
      }
   }

   void Advance(Iter& it) const
   {
      if (it.hasCopy) it.hasCopy = false;
      else Step(it);
   }

   void Start(Iter& it, bool backwards) const
   {
      it           = Iter();
      it.backwards = backwards;
      it.hasPos    = !order.empty();
      if (it.hasPos) it.pos = backwards ? order.back() : order.front();
   }

   void Clear(std::vector<Iter*>& iters)
   {
      for (Iter* it : iters)
      {
         it->hasPos  = false;
         it->hasCopy = false;
      }
      map.clear();
      order.clear();
   }

   template <class Less> void Sort(Less less) { std::stable_sort(order.begin(), order.end(), less); }
};

}  // namespace

template <class Traits> class HashtableDifferential : public testing::Test
{};
typedef testing::Types<IntKeys, CollidingKeys, StringKeys> KeyKinds;
TYPED_TEST_SUITE(HashtableDifferential, KeyKinds);

TYPED_TEST(HashtableDifferential, MatchesModelOverRandomOperations)
{
   typedef typename TypeParam::KeyType K;
   typedef typename TypeParam::HashType H;
   typedef Hashtable<K, int, H> Table;
   typedef HashtableIterator<K, int, H> Iterator;
   auto key = [](int id) { return TypeParam::Make(id); };
   CompareFunctor<K> keyCmp;

   for (uint32 seed : {11u, 12u, 13u})
   {
      SCOPED_TRACE(seed);
      std::mt19937 rng(seed);
      auto pick = [&](uint32 n) { return std::uniform_int_distribution<uint32>(0, n - 1)(rng); };
      Table t;
      Model m;
      Iterator fwd(t), bwd(t, HTIT_FLAG_BACKWARDS);
      Model::Iter mf, mb;
      m.Start(mf, false);
      m.Start(mb, true);
      std::vector<Model::Iter*> miters = {&mf, &mb};

      auto checkIter = [&](const Iterator& it, const Model::Iter& mi, int step) {
         const bool has = mi.hasCopy || mi.hasPos;
         ASSERT_EQ(it.HasData(), has) << "step " << step << " backwards " << mi.backwards;
         if (!has) return;
         const int k = mi.hasCopy ? mi.copyKey : mi.pos;
         const int v = mi.hasCopy ? mi.copyVal : m.map.at(mi.pos);
         ASSERT_TRUE(it.GetKey() == key(k)) << "step " << step;
         ASSERT_EQ(it.GetValue(), v) << "step " << step;
      };

      for (int step = 0; step < 4000; step++)
      {
         // The key range swings between small and large so the table grows and empties repeatedly.
         const uint32 phase = (step / 400) % 4;
         const uint32 range = (phase == 0) ? 12 : ((phase == 1) ? 600 : ((phase == 2) ? 60 : 2500));
         const int k        = int(pick(range));
         const int v        = int(pick(5));  // few distinct values: sorting by value has many ties
         const bool inject  = (pick(12) == 0);
         const uint32 op    = pick(20);
         SetAllocationFailureCountdown(inject ? 1 : 0);
         switch (op)
         {
         case 0:
         case 1:
         case 2:
         case 3:
         case 4:
         case 5: {
            const bool existed   = m.Has(k);
            const StatusCode ret = t.Put(key(k), v);
            if (ret == STATUS_OK) m.Put(k, v);
            else ASSERT_TRUE(inject && !existed);
            break;
         }
         case 6: {
            const bool isPut   = (pick(2) == 0);
            const bool existed = m.Has(k);
            int* p             = isPut ? t.PutAndGet(key(k), v) : t.GetOrPut(key(k), v);
            if (p == nullptr)
            {
               ASSERT_TRUE(inject && !existed);
               break;
            }
            if (isPut || !existed) m.Put(k, v);
            ASSERT_EQ(*p, m.map.at(k));
            break;
         }
         case 7:
         case 8:
         case 9: {
            int out               = -1;
            const bool had        = m.Has(k);
            const int expectedOut = had ? m.map.at(k) : -1;
            ASSERT_EQ(t.Remove(key(k), out), had ? STATUS_OK : STATUS_ERROR);
            ASSERT_EQ(out, expectedOut);
            m.Remove(k, miters);
            break;
         }
         case 10:
            // Remove the pair an iterator shows, the common pattern.
            if (fwd.HasData())
            {
               const K shown  = fwd.GetKey();
               const int id   = mf.hasCopy ? mf.copyKey : mf.pos;
               const bool had = m.Has(id);
               ASSERT_EQ(t.Remove(shown), had ? STATUS_OK : STATUS_ERROR);
               m.Remove(id, miters);
            }
            break;
         case 11:
            ASSERT_EQ(t.RemoveLast(), m.order.empty() ? STATUS_ERROR : STATUS_OK);
            if (!m.order.empty()) m.Remove(m.order.back(), miters);
            break;
         case 12:
            ASSERT_EQ(t.MoveToFront(key(k)), m.Has(k) ? STATUS_OK : STATUS_ERROR);
            if (m.Has(k))
            {
               m.order.erase(std::find(m.order.begin(), m.order.end(), k));
               m.order.insert(m.order.begin(), k);
            }
            break;
         case 13:
            if (pick(2) == 0)
            {
               t.SortByValue();
               m.Sort([&](int a, int b) { return m.map[a] < m.map[b]; });
            }
            else
            {
               t.SortByKey();
               m.Sort([&](int a, int b) { return keyCmp.Compare(key(a), key(b), nullptr) < 0; });
            }
            break;
         case 14:
            fwd++;
            m.Advance(mf);
            if (!fwd.HasData())
            {
               fwd = t.GetIterator();
               m.Start(mf, false);
            }
            break;
         case 15:
            bwd++;
            m.Advance(mb);
            if (!bwd.HasData() && pick(3) == 0)
            {
               bwd = t.GetIterator(HTIT_FLAG_BACKWARDS);
               m.Start(mb, true);
            }
            break;
         case 16:
            if (pick(8) == 0)
            {
               const bool release = (pick(2) == 0);
               t.Clear(release);
               m.Clear(miters);
               if (release)
               {
                  ASSERT_EQ(t.GetNumAllocatedItemSlots(), 7u);
               }
            }
            break;
         case 17: {
            // Merge a small table in (only when nothing fails: a failed merge changes nothing).
            SetAllocationFailureCountdown(0);
            Table other;
            std::vector<std::pair<int, int>> add;
            for (uint32 i = 0, n = pick(20); i < n; i++)
            {
               const int ok = int(pick(range)), ov = int(pick(5));
               other.Put(key(ok), ov);
               add.push_back(std::make_pair(ok, ov));
            }
            SetAllocationFailureCountdown(inject ? 1 : 0);
            const bool clearFirst = (pick(4) == 0);
            const StatusCode ret  = t.CopyFrom(other, clearFirst);
            if (clearFirst) m.Clear(miters);
            if (ret == STATUS_OK)
               for (auto& p : add) m.Put(p.first, p.second);
            else ASSERT_TRUE(inject);
            break;
         }
         case 18: {
            const uint32 before  = t.GetNumAllocatedItemSlots();
            const uint32 want    = before + pick(3000);
            const StatusCode ret = t.EnsureSize(want);
            if (ret == STATUS_OK) ASSERT_GE(t.GetNumAllocatedItemSlots(), want);
            else
            {
               ASSERT_TRUE(inject);
               ASSERT_EQ(t.GetNumAllocatedItemSlots(), before);
            }
            break;
         }
         default: {
            // Lookups of present and absent keys, and a swap there and back.
            SetAllocationFailureCountdown(0);
            ASSERT_EQ(t.ContainsKey(key(k)), m.Has(k));
            ASSERT_EQ(t.GetWithDefault(key(k)), m.Has(k) ? m.map.at(k) : 0);
            Table other;
            other.Put(key(-1), 42);
            t.SwapContents(other);
            ASSERT_EQ(t.GetNumItems(), 1u);
            ASSERT_EQ(other.GetNumItems(), m.map.size());
            t.SwapContents(other);
            break;
         }
         }
         SetAllocationFailureCountdown(0);

         // Full comparison after every step.
         ASSERT_EQ(t.GetNumItems(), m.map.size()) << "step " << step << " op " << op;
         ASSERT_EQ(t.IsEmpty(), m.map.empty());
         uint32 i = 0;
         for (Iterator it(t); it.HasData(); it++, i++)
         {
            ASSERT_LT(i, m.order.size());
            ASSERT_TRUE(it.GetKey() == key(m.order[i])) << "step " << step << " op " << op << " index " << i;
            ASSERT_EQ(it.GetValue(), m.map.at(m.order[i]));
         }
         ASSERT_EQ(i, m.order.size());
         if ((step % 16) == 0)
            for (int id : m.order)
            {
               const int* p = t.Get(key(id));
               ASSERT_NE(p, nullptr);
               ASSERT_EQ(*p, m.map.at(id));
            }
         ASSERT_NO_FATAL_FAILURE(checkIter(fwd, mf, step));
         ASSERT_NO_FATAL_FAILURE(checkIter(bwd, mb, step));
      }
   }
}
