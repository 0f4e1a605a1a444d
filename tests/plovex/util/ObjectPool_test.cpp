#include "util/ObjectPool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <typeinfo>
#include <unistd.h>
#include <vector>

#include "TestSupport.h"

using namespace plovex;
using plovex_test::EscapeForRegex;
using plovex_test::RouteStdoutToStderr;

namespace {

class PooledItem : public RefCountable
{
public:
   PooledItem()
      : _value(0)
   {
      _numConstructed++;
   }
   PooledItem(const PooledItem& rhs)
      : RefCountable(rhs)
      , _value(rhs._value)
   {
      _numConstructed++;
   }
   virtual ~PooledItem() { _numDestroyed++; }
   PooledItem& operator=(const PooledItem& rhs)
   {
      RefCountable::operator=(rhs);
      _value = rhs._value;
      return *this;
   }

   int _value;

   static int _numConstructed;
   static int _numDestroyed;
};
int PooledItem::_numConstructed = 0;
int PooledItem::_numDestroyed   = 0;

typedef ObjectPool<PooledItem> ItemPool;
const uint32 N = ItemPool::NUM_OBJECTS_PER_SLAB;

class ObjectPoolTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      // Let the default object exist before counting starts.
      (void) GetDefaultObjectForType<PooledItem>();
      PooledItem::_numConstructed = PooledItem::_numDestroyed = 0;
   }
   void TearDown() override { SetAllocationFailureCountdown(0); }

   static std::vector<PooledItem*> Obtain(ItemPool& pool, uint32 count)
   {
      std::vector<PooledItem*> ret;
      for (uint32 i = 0; i < count; i++)
      {
         PooledItem* p = pool.ObtainObject();
         EXPECT_NE(p, nullptr);
         ret.push_back(p);
      }
      return ret;
   }

   static void ReleaseAll(ItemPool& pool, std::vector<PooledItem*>& items)
   {
      for (PooledItem* p : items) pool.ReleaseObject(p);
      items.clear();
   }
};

TEST_F(ObjectPoolTest, SlabHoldsAsManyNodesAsFitIn4096BytesWithItsRecord)
{
   ItemPool pool;
   std::vector<PooledItem*> items = Obtain(pool, N);
   EXPECT_EQ(PooledItem::_numConstructed, (int) N);  // one slab, all its objects built at once

   // The last node is handed out first, then the one before it, and so on.
   const ptrdiff_t stride = reinterpret_cast<char*>(items[0]) - reinterpret_cast<char*>(items[1]);
   ASSERT_GE(stride, (ptrdiff_t) sizeof(PooledItem));
   EXPECT_EQ(N, (4096 - 4 * sizeof(void*)) / stride);
   for (uint32 i = 0; i < N; i++)
      EXPECT_EQ(reinterpret_cast<char*>(items[i]), reinterpret_cast<char*>(items[0]) - i * stride);
   ReleaseAll(pool, items);
}

TEST_F(ObjectPoolTest, ObjectsPerSlabCount)
{
   struct Case
   {
      uint32 numObjects;
      uint32 expSlabs;
   };
   const Case cases[] = {{1, 1}, {N, 1}, {N + 1, 2}, {2 * N, 2}, {2 * N + 1, 3}};
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.numObjects);
      PooledItem::_numConstructed = PooledItem::_numDestroyed = 0;
      ItemPool pool(10 * N);  // high enough that releasing frees nothing
      std::vector<PooledItem*> items = Obtain(pool, c.numObjects);
      EXPECT_EQ(PooledItem::_numConstructed, (int) (c.expSlabs * N));
      EXPECT_EQ(pool.GetNumCachedObjects(), c.expSlabs * N - c.numObjects);
      ReleaseAll(pool, items);

      uint32 numFreed = 0;
      EXPECT_EQ(pool.Drain(&numFreed), STATUS_OK);
      EXPECT_EQ(numFreed, c.expSlabs * N);
      EXPECT_EQ(PooledItem::_numDestroyed, (int) (c.expSlabs * N));
      EXPECT_EQ(pool.GetNumCachedObjects(), 0u);
   }
}

TEST_F(ObjectPoolTest, NoAllocationUntilTheSlabIsUsedUp)
{
   ItemPool pool;
   std::vector<PooledItem*> items = Obtain(pool, 1);
   SetAllocationFailureCountdown(1);  // the next allocation fails
   for (uint32 i = 1; i < N; i++)
   {
      items.push_back(pool.ObtainObject());
      ASSERT_NE(items.back(), nullptr) << i;
   }

   EXPECT_EQ(pool.ObtainObject(), nullptr);  // needs a second slab, which fails
   EXPECT_EQ(PooledItem::_numConstructed, (int) N);
   EXPECT_EQ(pool.GetNumCachedObjects(), 0u);

   SetAllocationFailureCountdown(0);
   PooledItem* extra = pool.ObtainObject();
   ASSERT_NE(extra, nullptr);
   EXPECT_EQ(PooledItem::_numConstructed, (int) (2 * N));
   EXPECT_EQ(pool.GetNumCachedObjects(), N - 1);

   // Only the second slab is free once its one object is back.
   pool.ReleaseObject(extra);
   uint32 numFreed = 0;
   EXPECT_EQ(pool.Drain(&numFreed), STATUS_OK);
   EXPECT_EQ(numFreed, N);
   EXPECT_EQ(PooledItem::_numDestroyed, (int) N);
   ReleaseAll(pool, items);
}

TEST_F(ObjectPoolTest, FailedFirstSlabLeavesThePoolUnchanged)
{
   ItemPool pool;
   SetAllocationFailureCountdown(1);
   EXPECT_EQ(pool.ObtainObject(), nullptr);
   EXPECT_EQ(pool.GetNumCachedObjects(), 0u);
   EXPECT_EQ(PooledItem::_numConstructed, 0);

   uint32 numFreed = 99;
   EXPECT_EQ(pool.Drain(&numFreed), STATUS_OK);
   EXPECT_EQ(numFreed, 0u);

   Ref<PooledItem> r(pool.ObtainObject());  // the pool still works
   ASSERT_NE(r(), nullptr);
   EXPECT_EQ(r()->GetManager(), static_cast<AbstractObjectManager*>(&pool));
}

TEST_F(ObjectPoolTest, ReleasedObjectIsResetAndHandedOutAgainFirst)
{
   ItemPool pool;
   std::vector<PooledItem*> items = Obtain(pool, 3);
   PooledItem* middle             = items[1];
   middle->_value                 = 1234;
   pool.ReleaseObject(middle);
   EXPECT_EQ(middle->_value, 0);
   EXPECT_EQ(middle->GetManager(), nullptr);
   EXPECT_EQ(PooledItem::_numDestroyed, 0);  // recycled, not destroyed

   PooledItem* again = pool.ObtainObject();
   EXPECT_EQ(again, middle);
   EXPECT_EQ(again->GetManager(), static_cast<AbstractObjectManager*>(&pool));
   items[1] = again;
   ReleaseAll(pool, items);
   pool.ReleaseObject(nullptr);  // nothing happens
}

// Slabs with free nodes go to the front, so a free node in any slab is found
// without allocating.
TEST_F(ObjectPoolTest, FreeNodeInAnOlderSlabIsFoundWithoutAllocating)
{
   ItemPool pool;
   std::vector<PooledItem*> items = Obtain(pool, 3 * N);
   const uint32 picks[]           = {0, 2 * N + 5, N + 1};  // one from each slab
   for (uint32 idx : picks) pool.ReleaseObject(items[idx]);

   SetAllocationFailureCountdown(1);
   for (uint32 i = 0; i < 3; i++)
   {
      PooledItem* p = pool.ObtainObject();
      ASSERT_NE(p, nullptr) << i;
      EXPECT_TRUE(p == items[0] || p == items[N + 1] || p == items[2 * N + 5]);
   }
   EXPECT_EQ(PooledItem::_numConstructed, (int) (3 * N));
   SetAllocationFailureCountdown(0);
   ReleaseAll(pool, items);
}

TEST_F(ObjectPoolTest, IdleSlabIsFreedOnlyBeyondTheCacheLimit)
{
   // Limit 0: the first completely free slab is kept (N cached is not above 0 + N),
   // a second one is freed at the release that empties it.
   {
      ItemPool pool(0);
      std::vector<PooledItem*> items = Obtain(pool, 2 * N);
      for (uint32 i = 0; i < N; i++) pool.ReleaseObject(items[i]);
      EXPECT_EQ(pool.GetNumCachedObjects(), N);
      EXPECT_EQ(PooledItem::_numDestroyed, 0);
      for (uint32 i = N; i < 2 * N - 1; i++) pool.ReleaseObject(items[i]);
      EXPECT_EQ(PooledItem::_numDestroyed, 0);  // that slab still has a node in use
      pool.ReleaseObject(items[2 * N - 1]);
      EXPECT_EQ(PooledItem::_numDestroyed, (int) N);
      EXPECT_EQ(pool.GetNumCachedObjects(), N);
   }

   // Limit 100: releasing everything keeps at least 100 and at most 100 + N cached.
   PooledItem::_numConstructed = PooledItem::_numDestroyed = 0;
   {
      ItemPool pool(100);
      std::vector<PooledItem*> items = Obtain(pool, 4 * N);
      ReleaseAll(pool, items);
      const uint32 cached = pool.GetNumCachedObjects();
      EXPECT_GE(cached, 100u);
      EXPECT_LE(cached, 100u + N);
      EXPECT_EQ(cached % N, 0u);
      EXPECT_EQ(PooledItem::_numDestroyed, (int) (4 * N - cached));
   }
   EXPECT_EQ(PooledItem::_numDestroyed, (int) (4 * N));  // the pool's destructor frees the rest
}

TEST_F(ObjectPoolTest, DrainFreesOnlySlabsWithNothingInUse)
{
   ItemPool pool(10 * N);
   std::vector<PooledItem*> items = Obtain(pool, 3 * N);
   PooledItem* kept               = items[N + 7];  // keeps the middle slab alive
   kept->_value                   = 77;
   for (PooledItem* p : items)
      if (p != kept) pool.ReleaseObject(p);

   uint32 numFreed = 0;
   EXPECT_EQ(pool.Drain(&numFreed), STATUS_OK);
   EXPECT_EQ(numFreed, 2 * N);
   EXPECT_EQ(pool.GetNumCachedObjects(), N - 1);
   EXPECT_EQ(kept->_value, 77);

   EXPECT_EQ(pool.FlushCachedObjects(), 0u);  // nothing more to free
   pool.ReleaseObject(kept);
   EXPECT_EQ(pool.Drain(), STATUS_OK);  // the count output is optional
   EXPECT_EQ(pool.GetNumCachedObjects(), 0u);
   EXPECT_EQ(PooledItem::_numDestroyed, (int) (3 * N));

   // Refill after a drain: the pool starts over with a fresh slab.
   items = Obtain(pool, 1);
   EXPECT_EQ(PooledItem::_numConstructed, (int) (4 * N));
   ReleaseAll(pool, items);
   EXPECT_EQ(pool.FlushCachedObjects(), N);
}

// A type whose RefCountable part is not at its start.
class SecondBase : public RefCountable
{
public:
   char _pad[24] = {0};
};
class OtherFirst
{
public:
   virtual ~OtherFirst() {}
   long _other = 0;
};
class MultiBase : public OtherFirst, public SecondBase
{};

TEST_F(ObjectPoolTest, GenericHandlesPassTheRefCountablePart)
{
   ObjectPool<MultiBase> pool;
   MultiBase* obj = pool.ObtainObject();
   ASSERT_NE(obj, nullptr);
   ASSERT_NE(static_cast<void*>(obj), static_cast<void*>(static_cast<RefCountable*>(obj)));
   const uint32 cachedBefore = pool.GetNumCachedObjects();
   {
      Ref<RefCountable> generic(obj);  // released through the generic path
   }
   EXPECT_EQ(pool.GetNumCachedObjects(), cachedBefore + 1);

   void* g = pool.ObtainObjectGeneric();
   ASSERT_NE(g, nullptr);
   RefCountable* rc = static_cast<RefCountable*>(g);
   EXPECT_EQ(rc->GetManager(), static_cast<AbstractObjectManager*>(&pool));
   EXPECT_NE(dynamic_cast<MultiBase*>(rc), nullptr);
   pool.RecycleObject(g);
   EXPECT_EQ(pool.GetNumCachedObjects(), cachedBefore + 1);
}

class FakeRecycler : public AbstractObjectRecycler
{
public:
   explicit FakeRecycler(std::vector<uint32> results)
      : _results(results)
      , _numCalls(0)
   {}

   void RecycleObject(void*) override {}
   uint32 FlushCachedObjects() override
   {
      const uint32 r = (_numCalls < _results.size()) ? _results[_numCalls] : 0;
      _numCalls++;
      return r;
   }

   std::vector<uint32> _results;
   uint32 _numCalls;
};

TEST(RecyclerListTest, GlobalFlushRepeatsUntilAWholePassFreesNothing)
{
   AbstractObjectRecycler::GlobalFlushAllCachedObjects();  // settle whatever else exists

   // The newest recycler is the head of the list; a non-zero result starts over from it.
   struct Case
   {
      std::vector<uint32> older;
      std::vector<uint32> newer;
      uint32 expOlder;
      uint32 expMiddle;
      uint32 expNewer;
   };
   const Case cases[] = {
      {{}, {}, 1, 1, 1},
      {{}, {7}, 1, 1, 2},
      {{5}, {}, 2, 2, 2},  // the last one freed: a whole pass more
      {{5, 3}, {0, 2}, 3, 3, 4},
   };
   for (const Case& c : cases)
   {
      FakeRecycler older(c.older);
      FakeRecycler middle({});
      FakeRecycler newer(c.newer);
      AbstractObjectRecycler::GlobalFlushAllCachedObjects();
      EXPECT_EQ(older._numCalls, c.expOlder);
      EXPECT_EQ(middle._numCalls, c.expMiddle);
      EXPECT_EQ(newer._numCalls, c.expNewer);
   }
}

TEST(RecyclerListTest, DestroyedRecyclersLeaveTheList)
{
   FakeRecycler* a = new FakeRecycler({});
   FakeRecycler* b = new FakeRecycler({});
   FakeRecycler* c = new FakeRecycler({});
   delete b;  // middle
   AbstractObjectRecycler::GlobalFlushAllCachedObjects();
   EXPECT_EQ(a->_numCalls, 1u);
   EXPECT_EQ(c->_numCalls, 1u);
   delete c;  // head
   AbstractObjectRecycler::GlobalFlushAllCachedObjects();
   EXPECT_EQ(a->_numCalls, 2u);
   delete a;  // last
   AbstractObjectRecycler::GlobalFlushAllCachedObjects();
}

TEST_F(ObjectPoolTest, GlobalFlushEmptiesEveryPool)
{
   ItemPool one, two;
   std::vector<PooledItem*> a = Obtain(one, 5);
   std::vector<PooledItem*> b = Obtain(two, N + 1);
   PooledItem* held           = b.back();
   b.pop_back();
   ReleaseAll(one, a);
   ReleaseAll(two, b);

   AbstractObjectRecycler::GlobalFlushAllCachedObjects();
   EXPECT_EQ(one.GetNumCachedObjects(), 0u);
   EXPECT_EQ(two.GetNumCachedObjects(), N - 1);  // the slab of the held object stays
   EXPECT_EQ(held->GetManager(), static_cast<AbstractObjectManager*>(&two));
   two.ReleaseObject(held);
}

TEST(ObjectPoolDeathTest, ReleasingAnObjectFromElsewhereIsAProgramError)
{
   const std::string text = EscapeForRegex("ObjectPool::ReleaseObject was passed an object that it never allocated!");
   EXPECT_DEATH(
      {
         RouteStdoutToStderr();
         ItemPool a;
         ItemPool b;
         b.ReleaseObject(a.ObtainObject());
      },
      text);
   EXPECT_DEATH(
      {
         RouteStdoutToStderr();
         ItemPool a;
         PooledItem* loose = new PooledItem;
         a.ReleaseObject(loose);
      },
      text);
}

TEST(ObjectPoolDeathTest, DestroyingAPoolWithObjectsInUseIsAProgramError)
{
   const std::string typeName = EscapeForRegex(typeid(PooledItem).name());
   const std::string pattern =
      "~ObjectPool 0x[0-9a-f]+ \\(" + typeName + "\\):  slab 0x[0-9a-f]+ is still in use when we destroy it!\n" +
      "   ObjectSlab 0x[0-9a-f]+:  1 nodes in use\n" + ".*      " + std::to_string(N - 1) + "/" + std::to_string(N) +
      ":   " + typeName + " 0x[0-9a-f]+ is possibly still in use\\?\n" + ".*" +
      EscapeForRegex(
         "ObjectPool destroyed while its objects were still in use (CompleteSetupSystem object not declared at the top of main(), or Ref objects were leaked?)");
   EXPECT_DEATH(
      {
         RouteStdoutToStderr();
         ItemPool* pool = new ItemPool;
         (void) pool->ObtainObject();
         delete pool;
      },
      pattern);
}

// A type that notices being reset from a default object that is already gone.
class Guarded : public RefCountable
{
public:
   enum { ALIVE = 0x600D, DEAD = 0xDEAD };
   Guarded()
      : _state(ALIVE)
   {}
   Guarded(const Guarded& rhs)
      : RefCountable(rhs)
      , _state(ALIVE)
   {}
   virtual ~Guarded() { _state = DEAD; }
   Guarded& operator=(const Guarded& rhs)
   {
      if (rhs._state != ALIVE) _exit(3);
      return *this;
   }

   volatile int _state;
};

// At exit, a handle destroyed after the pool was built, but while the pool still
// exists, resets its object from the default object: that must still be alive,
// even though nothing used it before the pool was built.
TEST(ObjectPoolDeathTest, DefaultObjectOutlivesThePoolAtExit)
{
   EXPECT_EXIT(
      {
         static ObjectPool<Guarded> pool;
         static Ref<Guarded> heldUntilExit(pool.ObtainObject());
         Ref<Guarded> released(pool.ObtainObject());
         released.Reset();  // first reset of this type at run time
         exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
