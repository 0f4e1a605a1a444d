#include <gtest/gtest.h>

#include <cstring>
#include <typeinfo>

#include "support/PlovexSupport.h"

using namespace plovex;

namespace {

class Widget : public CountedObject<Widget>
{
public:
   Widget() {}
   explicit Widget(int v)
      : _v(v)
   {}
   int _v = 0;
};

class Gadget : public CountedObject<Gadget>
{};

struct LocalTagA
{};
struct LocalTagB
{};
struct LocalTagC
{};

// Number of times (counter) appears in the global list.
int TimesListed(const ObjectCounterBase* counter)
{
   MutexGuard mg(_counterListMutex);
   int n = 0;
   for (const ObjectCounterBase* c = _firstObjectCounter; c; c = c->GetNextCounter())
      if (c == counter) n++;
   return n;
}

const ObjectCounterBase* FindByName(const char* name)
{
   MutexGuard mg(_counterListMutex);
   for (const ObjectCounterBase* c = _firstObjectCounter; c; c = c->GetNextCounter())
      if (strcmp(c->GetCounterTypeName(), name) == 0) return c;
   return nullptr;
}

}  // namespace

TEST(ObjectCounter, CountsLiveObjectsOfEachTypeSeparately)
{
   const ObjectCounter<Widget>& wc = GetGlobalObjectForType<ObjectCounter<Widget>>();
   const ObjectCounter<Gadget>& gc = GetGlobalObjectForType<ObjectCounter<Gadget>>();
   const uint32 w0 = wc.GetCount(), g0 = gc.GetCount();
   {
      Widget a, b(5);
      Widget c(a);  // copies count too
      Gadget g;
      EXPECT_EQ(wc.GetCount(), w0 + 3);
      EXPECT_EQ(gc.GetCount(), g0 + 1);
      a = b;  // assignment makes no new object
      EXPECT_EQ(wc.GetCount(), w0 + 3);
      Widget* heap = PlovexNew<Widget>(1);
      ASSERT_NE(heap, nullptr);
      EXPECT_EQ(wc.GetCount(), w0 + 4);
      delete heap;
   }
   EXPECT_EQ(wc.GetCount(), w0);
   EXPECT_EQ(gc.GetCount(), g0);
}

TEST(ObjectCounter, EachCounterIsListedOnceUnderItsRunTimeTypeName)
{
   Widget w;
   Gadget g;
   const ObjectCounterBase* wc = &GetGlobalObjectForType<ObjectCounter<Widget>>();
   EXPECT_EQ(TimesListed(wc), 1);
   EXPECT_EQ(TimesListed(&GetGlobalObjectForType<ObjectCounter<Gadget>>()), 1);
   EXPECT_STREQ(wc->GetCounterTypeName(), typeid(Widget).name());
   EXPECT_EQ(FindByName(typeid(Widget).name()), wc);
   EXPECT_GE(wc->GetCount(), 1u);
}

// Counters unlink themselves wherever they stand in the list: head, middle or tail.
TEST(ObjectCounter, DestroyedCountersLeaveTheListIntact)
{
   struct Order
   {
      int first, second, third;
   };
   const Order orders[] = {{0, 1, 2}, {1, 0, 2}, {2, 1, 0}, {0, 2, 1}};
   for (const Order& o : orders)
   {
      ObjectCounterBase* before   = _firstObjectCounter;
      ObjectCounter<LocalTagA>* a = new ObjectCounter<LocalTagA>;
      ObjectCounter<LocalTagB>* b = new ObjectCounter<LocalTagB>;
      ObjectCounter<LocalTagC>* c = new ObjectCounter<LocalTagC>;
      EXPECT_EQ(_firstObjectCounter, c);  // new counters go in front
      EXPECT_EQ(c->GetNextCounter(), b);
      EXPECT_EQ(b->GetNextCounter(), a);
      EXPECT_EQ(a->GetNextCounter(), before);

      ObjectCounterBase* all[3] = {a, b, c};
      const int seq[3]          = {o.first, o.second, o.third};
      for (int i = 0; i < 3; i++)
      {
         const ObjectCounterBase* gone = all[seq[i]];
         delete all[seq[i]];
         all[seq[i]] = nullptr;
         EXPECT_EQ(TimesListed(gone), 0);
         for (ObjectCounterBase* remaining : all)
         {
            if (remaining)
            {
               EXPECT_EQ(TimesListed(remaining), 1);
            }
         }
      }
      EXPECT_EQ(_firstObjectCounter, before);
   }
}
