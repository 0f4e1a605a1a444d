#include <gtest/gtest.h>

#include <cstring>

#include "support/PlovexSupport.h"

using namespace plovex;

namespace {

// Equal keys with distinct tags, so a test can tell which of two equal objects came back.
struct Tagged
{
   int key;
   int tag;
   bool operator<(const Tagged& rhs) const { return key < rhs.key; }
};

// Counts live instances to check construction and destruction on demand.
struct Tracked
{
   static int live;
   int value;
   Tracked()
      : value(7)
   {
      live++;
   }
   Tracked(const Tracked& rhs)
      : value(rhs.value)
   {
      live++;
   }
   Tracked& operator=(const Tracked& rhs)
   {
      value = rhs.value;
      return *this;
   }
   ~Tracked() { live--; }
};
int Tracked::live = 0;

}  // namespace

TEST(PlovexTemplates, MinMaxTiesAndThreeValueForms)
{
   const Tagged a{1, 10}, b{1, 20}, c{0, 30}, d{2, 40};
   EXPECT_EQ(plovexMin(a, b).tag, 20);  // equal: the second
   EXPECT_EQ(plovexMax(a, b).tag, 10);  // equal: the first
   EXPECT_EQ(&plovexMin(a, d), &a);
   EXPECT_EQ(&plovexMax(a, d), &d);

   EXPECT_EQ(plovexMin(a, d, c).tag, 30);
   EXPECT_EQ(plovexMax(c, a, d).tag, 40);
   EXPECT_EQ(plovexMin(3, 1, 2), 1);
   EXPECT_EQ(plovexMax(3, 1, 2), 3);

   int x = 5, y = 9;
   plovexMin(x, y) = 0;  // writable references for writable arguments
   EXPECT_EQ(x, 0);
}

TEST(PlovexTemplates, ClampInRangeCompare)
{
   struct Case
   {
      int v, low, high, clamped;
      bool inRange;
   };
   const Case cases[] = {
      {5, 0, 10, 5, true}, {-1, 0, 10, 0, false}, {11, 0, 10, 10, false}, {0, 0, 10, 0, true}, {10, 0, 10, 10, true},
   };
   for (const Case& c : cases)
   {
      EXPECT_EQ(plovexClamp(c.v, c.low, c.high), c.clamped) << c.v;
      EXPECT_EQ(plovexInRange(c.v, c.low, c.high), c.inRange) << c.v;
   }
   EXPECT_EQ(plovexCompare(2, 1), 1);
   EXPECT_EQ(plovexCompare(1, 2), -1);
   EXPECT_EQ(plovexCompare(2, 2), 0);
   EXPECT_EQ(plovexCompare(1.5, 1.5), 0);
}

TEST(PlovexTemplates, SwapAndArrayItems)
{
   Tracked::live = 0;
   {
      Tracked p, q;
      p.value = 1;
      q.value = 2;
      plovexSwap(p, q);
      EXPECT_EQ(p.value, 2);
      EXPECT_EQ(q.value, 1);
   }
   EXPECT_EQ(Tracked::live, 0);  // the temporary is gone too

   const int arr[7]  = {};
   const char text[] = "abc";
   EXPECT_EQ(ARRAYITEMS(arr), 7u);
   EXPECT_EQ(ARRAYITEMS(text), 4u);
   static_assert(ARRAYITEMS(arr) == 7, "usable in constant expressions");
}

TEST(PlovexTemplates, CopyInAndOutAtAnyAlignment)
{
   alignas(8) uint8 buf[16];
   for (uint32 offset = 0; offset < 8; offset++)
   {
      memset(buf, 0, sizeof(buf));
      plovexCopyOut(buf + offset, uint32(0x11223344u));
      EXPECT_EQ(buf[offset], 0x44);  // host order: little-endian
      EXPECT_EQ(buf[offset + 3], 0x11);
      EXPECT_EQ(plovexCopyIn<uint32>(buf + offset), 0x11223344u);

      plovexCopyOut(buf + offset, 2.5);
      double d = 0.0;
      plovexCopyIn(d, buf + offset);
      EXPECT_EQ(d, 2.5);
   }
}

TEST(PlovexTemplates, DefaultAndGlobalObjectsAreSharedPerType)
{
   EXPECT_EQ(&GetDefaultObjectForType<int>(), &GetDefaultObjectForType<int>());
   EXPECT_EQ(GetDefaultObjectForType<int>(), 0);
   EXPECT_EQ(GetDefaultObjectForType<double>(), 0.0);
   EXPECT_EQ(GetDefaultObjectForType<Tracked>().value, 7);
   EXPECT_EQ(GetDefaultObjectForType<Rect>(), Rect(0, 0, -1, -1));

   // The writable global object is a different object from the read-only default.
   int& g = GetGlobalObjectForType<int>();
   EXPECT_NE(static_cast<const void*>(&g), static_cast<const void*>(&GetDefaultObjectForType<int>()));
   g = 42;
   EXPECT_EQ(GetGlobalObjectForType<int>(), 42);
   EXPECT_EQ(GetDefaultObjectForType<int>(), 0);
}

TEST(DemandConstructedObject, ConstructsAndDestroysOnDemand)
{
   Tracked::live = 0;
   {
      DemandConstructedObject<Tracked> d;
      EXPECT_FALSE(d.IsObjectConstructed());
      EXPECT_EQ(Tracked::live, 0);
      EXPECT_FALSE(d.EnsureObjectDestructed());

      d.GetObject().value = 3;
      EXPECT_TRUE(d.IsObjectConstructed());
      EXPECT_EQ(Tracked::live, 1);
      d.EnsureObjectConstructed();  // already there: no second object
      EXPECT_EQ(Tracked::live, 1);
      EXPECT_EQ(d.GetObjectUnchecked().value, 3);

      DemandConstructedObject<Tracked> copy(d);
      EXPECT_EQ(copy.GetObjectUnchecked().value, 3);
      EXPECT_EQ(Tracked::live, 2);

      EXPECT_TRUE(d.EnsureObjectDestructed());
      EXPECT_FALSE(d.IsObjectConstructed());
      EXPECT_EQ(Tracked::live, 1);

      copy = d;  // assigning an empty one destroys the copy's object
      EXPECT_FALSE(copy.IsObjectConstructed());
      EXPECT_EQ(Tracked::live, 0);

      d.EnsureObjectConstructed();
   }
   EXPECT_EQ(Tracked::live, 0);  // the holder destroys what it holds
}

namespace {
class Shape : public Cloneable
{
public:
   explicit Shape(int sides)
      : _sides(sides)
   {}
   Cloneable* Clone() const override { return PlovexNew<Shape>(*this); }
   int _sides;
};
}  // namespace

TEST(Cloneable, CloneMakesAnIndependentHeapCopy)
{
   Shape s(3);
   Cloneable* c = s.Clone();
   ASSERT_NE(c, nullptr);
   Shape* copy = static_cast<Shape*>(c);
   EXPECT_NE(copy, &s);
   EXPECT_EQ(copy->_sides, 3);
   delete c;  // through the interface's virtual destructor

   const Void v1, v2;
   EXPECT_TRUE(v1 == v2);
   EXPECT_FALSE(v1 < v2);
}
