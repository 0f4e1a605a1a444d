// GetOrPutWith: the one-hash lookup-or-insert that builds the value only when the key is absent.
#include <gtest/gtest.h>

#include <vector>

#include "util/Hashtable.h"
#include "util/String.h"
#include "TestSupport.h"

using namespace plovex;
using plovex_test::AllocationFailureScope;

namespace {

// Counts its calls, so that a test sees whether the key was hashed once or more.
struct CountingHashFunctor
{
   static int _calls;
   uint32 operator()(const String& s) const
   {
      _calls++;
      return s.HashCode();
   }
   bool AreKeysEqual(const String& a, const String& b) const { return (a == b); }
};
int CountingHashFunctor::_calls = 0;

typedef Hashtable<String, int, CountingHashFunctor> CountingTable;

std::vector<String> Keys(const CountingTable& t)
{
   std::vector<String> ret;
   for (HashtableIterator<String, int, CountingHashFunctor> it(t); it.HasData(); it++) ret.push_back(it.GetKey());
   return ret;
}

TEST(HashtableGetOrPutWith, BuildsTheValueOnlyForAnAbsentKeyAndHashesOnce)
{
   CountingTable t;
   ASSERT_EQ(t.Put("a", 1), STATUS_OK);

   struct Case
   {
      const char* key;
      bool makerSucceeds;
      bool wantPresent;
      bool wantMakerCalled;
      const int* wantValue;
      uint32 wantCount;
   };
   static const int one = 1, seven = 7;
   const Case cases[] = {
      {"a", true, true, false, &one, 1},      // present: the maker is never asked
      {"b", false, false, true, nullptr, 1},  // absent and the maker fails: nothing put
      {"b", true, false, true, &seven, 2},    // absent: the made value is put at the end
      {"b", true, true, false, &seven, 2},    // and found the next time
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.key);
      bool makerCalled            = false;
      bool present                = !c.wantPresent;
      CountingHashFunctor::_calls = 0;
      int* v                      = t.GetOrPutWith(
                              c.key,
                              [&](int& out) -> bool {
            makerCalled = true;
            EXPECT_EQ(out, 0);  // starts as the default object
            out = 7;
            return c.makerSucceeds;
         },
                              &present);
      EXPECT_EQ(CountingHashFunctor::_calls, 1);
      EXPECT_EQ(present, c.wantPresent);
      EXPECT_EQ(makerCalled, c.wantMakerCalled);
      if (c.wantValue)
      {
         ASSERT_NE(v, nullptr);
         EXPECT_EQ(*v, *c.wantValue);
         EXPECT_EQ(v, t.Get(c.key));
      }
      else EXPECT_EQ(v, nullptr);
      EXPECT_EQ(t.GetNumItems(), c.wantCount);
   }
   EXPECT_EQ(Keys(t), (std::vector<String>{"a", "b"}));
}

TEST(HashtableGetOrPutWith, GrowsByTheSameRuleAsPut)
{
   CountingTable viaPut, viaMaker;
   for (int i = 0; i < 30; i++)
   {
      char k[16];
      snprintf(k, sizeof(k), "key%d", i);
      ASSERT_EQ(viaPut.Put(k, i), STATUS_OK);
      ASSERT_NE(viaMaker.GetOrPutWith(k,
                                      [i](int& out) {
                                         out = i;
                                         return true;
                                      }),
                nullptr);
      ASSERT_EQ(viaMaker.GetNumAllocatedItemSlots(), viaPut.GetNumAllocatedItemSlots());
   }
   EXPECT_EQ(viaMaker.GetNumAllocatedItemSlots(), 56u);
   EXPECT_EQ(Keys(viaMaker), Keys(viaPut));
}

TEST(HashtableGetOrPutWith, AnAllocationFailureLeavesTheTableUnchanged)
{
   for (uint32 n = 1; n <= 3; n++)
   {
      SCOPED_TRACE(n);
      CountingTable t;
      for (int i = 0; i < 7; i++) ASSERT_EQ(t.Put(String("k").Arg(i), i), STATUS_OK);  // full: the next key grows it
      const std::vector<String> before = Keys(t);

      int* v;
      {
         AllocationFailureScope fail(n);
         v = t.GetOrPutWith("new", [](int& out) {
            out = 1;
            return true;
         });
      }
      if (v == nullptr)
      {
         EXPECT_EQ(Keys(t), before);
         EXPECT_EQ(t.GetNumAllocatedItemSlots(), 7u);
      }
      else EXPECT_EQ(*t.Get("new"), 1);
   }
}

}  // namespace
