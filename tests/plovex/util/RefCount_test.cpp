#include "util/ObjectPool.h"
#include "util/RefCount.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "TestSupport.h"

using namespace plovex;
using plovex_test::EscapeForRegex;
using plovex_test::RouteStdoutToStderr;

namespace {

// Counts destructions so a test can see exactly when an object goes away.
class Tracked : public RefCountable
{
public:
   Tracked()
      : _value(0)
   {}
   explicit Tracked(int v)
      : _value(v)
   {}
   virtual ~Tracked() { _numDestroyed++; }

   int _value;
   Ref<Tracked> _next;  // lets a test keep one object alive only through another

   static int _numDestroyed;
};
int Tracked::_numDestroyed = 0;

class OtherCounted : public RefCountable
{};

class RefTest : public ::testing::Test
{
protected:
   void SetUp() override { Tracked::_numDestroyed = 0; }
};

TEST(RefCountableTest, CopiesAndAssignmentsCarryNeitherCountNorManager)
{
   ObjectPool<Tracked> pool;
   Tracked* pooled = pool.ObtainObject();
   ASSERT_NE(pooled, nullptr);
   pooled->IncrementRefCount();
   pooled->IncrementRefCount();

   Tracked copy(*pooled);
   EXPECT_EQ(copy.GetRefCount(), 0u);
   EXPECT_EQ(copy.GetManager(), nullptr);

   Tracked target;
   target.IncrementRefCount();
   target = *pooled;
   EXPECT_EQ(target.GetRefCount(), 1u);
   EXPECT_EQ(target.GetManager(), nullptr);

   *pooled = target;  // the pooled object stays the pool's, with its own count
   EXPECT_EQ(pooled->GetRefCount(), 2u);
   EXPECT_EQ(pooled->GetManager(), static_cast<AbstractObjectManager*>(&pool));

   EXPECT_FALSE(pooled->DecrementRefCount());
   EXPECT_TRUE(pooled->DecrementRefCount());
   target.DecrementRefCount();
   pool.ReleaseObject(pooled);
}

TEST(PointerAndBoolTest, PointerAndFlagAreIndependent)
{
   alignas(8) static char storage[16];
   struct Case
   {
      char* pointer;
      bool flag;
   };
   const Case cases[] = {{nullptr, false}, {nullptr, true}, {storage, false}, {storage + 8, true}};
   for (const Case& c : cases)
   {
      PointerAndBool<char> pb(c.pointer, c.flag);
      EXPECT_EQ(pb.GetPointer(), c.pointer);
      EXPECT_EQ(pb.GetBool(), c.flag);

      pb.SetBool(!c.flag);
      EXPECT_EQ(pb.GetPointer(), c.pointer);
      EXPECT_EQ(pb.GetBool(), !c.flag);

      pb.SetPointer(storage + 2);
      EXPECT_EQ(pb.GetPointer(), storage + 2);
      EXPECT_EQ(pb.GetBool(), !c.flag);

      pb.SetPointerAndBool(c.pointer, c.flag);
      EXPECT_EQ(pb.GetPointer(), c.pointer);
      EXPECT_EQ(pb.GetBool(), c.flag);
   }
#ifndef PLOVEX_AVOID_BITSTUFFING
   EXPECT_EQ(sizeof(PointerAndBool<char>), sizeof(void*));  // the flag lives in the pointer's low bit
#endif
}

#ifndef PLOVEX_AVOID_BITSTUFFING
TEST(PointerAndBoolDeathTest, OddPointerIsAProgramError)
{
   alignas(8) static char storage[16];
   const std::string text =
      "Unaligned pointer detected!  PointerAndBool's bit-stuffing code can't handle that.  Either align your pointers to even memory addresses, or recompile with -DPLOVEX_AVOID_BITSTUFFING.";
   EXPECT_DEATH(
      {
         RouteStdoutToStderr();
         PointerAndBool<char> pb(storage + 1, false);
      },
      EscapeForRegex(text));
   EXPECT_DEATH(
      {
         RouteStdoutToStderr();
         PointerAndBool<char> pb(storage, true);
         pb.SetPointer(storage + 3);
      },
      EscapeForRegex(text));
}
#endif

TEST_F(RefTest, DefaultHandleIsEmptyAndCounting)
{
   ConstRef<Tracked> c;
   Ref<Tracked> r;
   EXPECT_EQ(c(), nullptr);
   EXPECT_EQ(r.GetItemPointer(), nullptr);
   EXPECT_TRUE(c.IsRefCounting());
   EXPECT_TRUE(r.IsRefCounting());
#ifndef PLOVEX_AVOID_BITSTUFFING
   EXPECT_EQ(sizeof(Ref<Tracked>), sizeof(void*));
#endif
}

TEST_F(RefTest, CountingHandlesShareAndTheLastOneDeletes)
{
   Tracked* t = new Tracked(7);
   {
      Ref<Tracked> a(t);
      EXPECT_EQ(t->GetRefCount(), 1u);
      {
         Ref<Tracked> b(a);
         ConstRef<Tracked> c;
         c = a;
         EXPECT_EQ(t->GetRefCount(), 3u);
         EXPECT_EQ(b(), t);
         EXPECT_EQ(c(), t);
      }
      EXPECT_EQ(t->GetRefCount(), 1u);
      EXPECT_EQ(Tracked::_numDestroyed, 0);
   }
   EXPECT_EQ(Tracked::_numDestroyed, 1);
}

TEST_F(RefTest, NonCountingHandleNeverCountsOrDeletes)
{
   Tracked t(3);
   {
      Ref<Tracked> a(&t, false);
      Ref<Tracked> b(a);  // copies the flag too
      EXPECT_FALSE(b.IsRefCounting());
      EXPECT_EQ(t.GetRefCount(), 0u);
      EXPECT_EQ(b()->_value, 3);
   }
   EXPECT_EQ(Tracked::_numDestroyed, 0);
}

TEST_F(RefTest, ResetEmptiesAndKeepsTheFlag)
{
   Tracked keep;
   Ref<Tracked> nc(&keep, false);
   nc.Reset();
   EXPECT_EQ(nc(), nullptr);
   EXPECT_FALSE(nc.IsRefCounting());

   Ref<Tracked> c(new Tracked);
   c.Reset();
   EXPECT_EQ(c(), nullptr);
   EXPECT_TRUE(c.IsRefCounting());
   EXPECT_EQ(Tracked::_numDestroyed, 1);
}

// The new object is alive only through the old one: the handle must take it before letting go.
TEST_F(RefTest, SetRefToAnObjectKeptAliveOnlyByTheOldOne)
{
   Tracked* second = new Tracked(2);
   Ref<Tracked> r(new Tracked(1));
   r()->_next.SetRef(second);
   ASSERT_EQ(second->GetRefCount(), 1u);

   r.SetRef(r()->_next());                // walk down a list held only by its head
   EXPECT_EQ(Tracked::_numDestroyed, 1);  // the head, and only the head
   ASSERT_EQ(r(), second);
   EXPECT_EQ(second->GetRefCount(), 1u);
   EXPECT_EQ(second->_value, 2);

   // The same through assignment.
   second->_next.SetRef(new Tracked(3));
   r = second->_next;
   EXPECT_EQ(Tracked::_numDestroyed, 2);
   EXPECT_EQ(r()->_value, 3);
   EXPECT_EQ(r()->GetRefCount(), 1u);
}

TEST_F(RefTest, SetRefToAPooledObjectKeptAliveOnlyByTheOldOneIsNotHandedOutAgain)
{
   ObjectPool<Tracked> pool;
   Ref<Tracked> r(pool.ObtainObject());
   r()->_next.SetRef(pool.ObtainObject());
   Tracked* child = r()->_next();
   child->_value  = 55;

   r.SetRef(r()->_next());
   ASSERT_EQ(r(), child);
   EXPECT_EQ(child->GetRefCount(), 1u);
   EXPECT_EQ(child->_value, 55);  // not reset: it never went back to the pool
   EXPECT_EQ(pool.GetNumCachedObjects(), (uint32) ObjectPool<Tracked>::NUM_OBJECTS_PER_SLAB - 1);

   // Obtaining the whole slab's worth of objects never gives the one we hold.
   Ref<Tracked> others[ObjectPool<Tracked>::NUM_OBJECTS_PER_SLAB];
   for (Ref<Tracked>& o : others)
   {
      o.SetRef(pool.ObtainObject());
      ASSERT_NE(o(), nullptr);
      EXPECT_NE(o(), child);
   }
}

TEST_F(RefTest, SetRefWithTheSameObject)
{
   struct Case
   {
      bool startCounting;
      bool newCounting;
      int otherHolders;
      uint32 expCount;
      bool expPointing;
      int expDestroyed;
   };
   const Case cases[] = {
      {true, true, 0, 1, true, 0},                                  // same object and flag: nothing
      {false, false, 1, 1, true, 0}, {false, true, 1, 2, true, 0},  // counting switched on: counts
      {true, false, 1, 1, true, 0},   // switched off with another holder: still points, no count
      {true, false, 0, 0, false, 1},  // switched off on the last count: the object is gone
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(testing::Message() << c.startCounting << c.newCounting << c.otherHolders);
      Tracked::_numDestroyed = 0;
      Tracked* t             = new Tracked;
      Ref<Tracked> other;
      if (c.otherHolders) other.SetRef(t);
      {
         Ref<Tracked> h(t, c.startCounting);
         h.SetRef(t, c.newCounting);
         EXPECT_EQ(h.IsRefCounting(), c.newCounting);
         EXPECT_EQ(h() == t, c.expPointing);
         EXPECT_EQ(Tracked::_numDestroyed, c.expDestroyed);
         if (c.expDestroyed == 0)
         {
            EXPECT_EQ(t->GetRefCount(), c.expCount);
         }
         if (h.IsRefCounting() == false) h.Reset();
      }
      if (c.otherHolders == 0 && c.expDestroyed == 0 && c.startCounting == false) delete t;
   }
}

TEST_F(RefTest, SetRefCountingAdjustsTheCount)
{
   Ref<Tracked> owner(new Tracked);
   Ref<Tracked> h(owner(), false);
   h.SetRefCounting(true);
   EXPECT_EQ(owner()->GetRefCount(), 2u);
   h.SetRefCounting(false);
   EXPECT_EQ(owner()->GetRefCount(), 1u);
   EXPECT_EQ(h(), owner());

   Ref<Tracked> empty;
   empty.SetRefCounting(false);
   EXPECT_FALSE(empty.IsRefCounting());
   EXPECT_EQ(Tracked::_numDestroyed, 0);
}

TEST_F(RefTest, IsRefPrivate)
{
   Tracked* t = new Tracked;
   Ref<Tracked> empty;
   Ref<Tracked> only(t);
   EXPECT_TRUE(empty.IsRefPrivate());
   EXPECT_TRUE(only.IsRefPrivate());
   {
      Ref<Tracked> second(only);
      EXPECT_FALSE(only.IsRefPrivate());
      EXPECT_FALSE(second.IsRefPrivate());
   }
   EXPECT_TRUE(only.IsRefPrivate());
   Ref<Tracked> nonCounting(t, false);
   EXPECT_FALSE(nonCounting.IsRefPrivate());
}

TEST_F(RefTest, ComparisonIsByObject)
{
   Ref<Tracked> a(new Tracked(1));
   Ref<Tracked> a2(a(), false);
   Ref<Tracked> b(new Tracked(1));
   EXPECT_FALSE(a != a2);
   EXPECT_TRUE(a == a2);
   EXPECT_TRUE(a != b);
   EXPECT_TRUE(Ref<Tracked>() == Ref<Tracked>());
}

TEST_F(RefTest, SetFromRefCountableRef)
{
   Ref<Tracked> source(new Tracked(9));
   Ref<Tracked> previous(new Tracked(1));

   struct Case
   {
      const char* name;
      ConstRef<RefCountable> from;
      StatusCode expStatus;
      const Tracked* expItem;
      bool expCounting;
   };
   const Case cases[] = {
      {"empty source", ConstRef<RefCountable>(), STATUS_OK, nullptr, true},
      {"same type", source.GetRefCountableRef(), STATUS_OK, source(), true},
      {"non-counting", ConstRef<RefCountable>(source(), false), STATUS_OK, source(), false},
      {"other type", ConstRef<RefCountable>(new OtherCounted), STATUS_ERROR, previous(), true},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      ConstRef<Tracked> h(previous);
      EXPECT_EQ(h.SetFromRefCountableRef(c.from), c.expStatus);
      EXPECT_EQ(h(), c.expItem);
      EXPECT_EQ(h.IsRefCounting(), c.expCounting);

      ConstRef<Tracked> built(c.from, true);  // the flag is not used
      EXPECT_EQ(built(), (c.expStatus == STATUS_OK) ? c.expItem : nullptr);
   }
   EXPECT_EQ(source()->GetRefCount(), 2u);  // source and cases[1]
   EXPECT_EQ(previous()->GetRefCount(), 1u);
}

TEST_F(RefTest, RefCountableRefKeepsObjectAndFlag)
{
   Ref<Tracked> counted(new Tracked);
   Ref<RefCountable> rc = counted.GetRefCountableRef();
   EXPECT_EQ(rc(), static_cast<RefCountable*>(counted()));
   EXPECT_TRUE(rc.IsRefCounting());
   EXPECT_EQ(counted()->GetRefCount(), 2u);

   Ref<Tracked> nonCounting(counted(), false);
   EXPECT_FALSE(nonCounting.GetRefCountableRef().IsRefCounting());

   Ref<Tracked> back(rc, true);
   EXPECT_EQ(back(), counted());
   EXPECT_EQ(counted()->GetRefCount(), 3u);

   Ref<OtherCounted> wrong(rc, true);
   EXPECT_EQ(wrong(), nullptr);
}

TEST_F(RefTest, DerivedToBaseAndMovesKeepTheCountRight)
{
   class Derived : public Tracked
   {};
   Ref<Derived> d(new Derived);
   Ref<Tracked> base       = d;
   ConstRef<Tracked> cbase = d;
   EXPECT_EQ(d()->GetRefCount(), 3u);

   Ref<Tracked> moved(std::move(base));
   EXPECT_EQ(base(), nullptr);
   EXPECT_EQ(moved(), d());
   EXPECT_EQ(d()->GetRefCount(), 3u);

   Ref<Tracked> target(new Tracked);
   target = std::move(moved);  // the old target goes, nothing else changes
   EXPECT_EQ(Tracked::_numDestroyed, 1);
   EXPECT_EQ(d()->GetRefCount(), 3u);
}

TEST_F(RefTest, PooledObjectGoesBackToItsPoolOnceAndReset)
{
   ObjectPool<Tracked> pool;
   Tracked* t = pool.ObtainObject();
   ASSERT_NE(t, nullptr);
   t->_value                 = 42;
   const uint32 cachedBefore = pool.GetNumCachedObjects();
   {
      Ref<Tracked> a(t);
      Ref<Tracked> b(a);
      EXPECT_EQ(t->GetRefCount(), 2u);
   }
   EXPECT_EQ(pool.GetNumCachedObjects(), cachedBefore + 1);
   EXPECT_EQ(t->_value, 0);
   EXPECT_EQ(t->GetManager(), nullptr);
   EXPECT_EQ(Tracked::_numDestroyed, 0);  // recycled, not destroyed
}

}  // namespace
