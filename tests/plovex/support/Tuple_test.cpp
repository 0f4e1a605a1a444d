#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "support/PlovexSupport.h"

using namespace plovex;

typedef Tuple<2, int> Pair;

static Pair MakePair(int a, int b)
{
   Pair p;
   p[0] = a;
   p[1] = b;
   return p;
}

TEST(Tuple, DefaultIsZeroAndAssignmentSetsAll)
{
   Tuple<3, int32> t;
   EXPECT_EQ(t.GetNumItemsInTuple(), 3u);
   for (uint32 i = 0; i < 3; i++) EXPECT_EQ(t[i], 0);
   t = int32(-1);
   for (uint32 i = 0; i < 3; i++) EXPECT_EQ(t[i], -1);

   Tuple<3, int32> u(t);
   EXPECT_EQ(u, t);
   const Tuple<3, int32>& alias = u;
   u                            = alias;  // self-assignment leaves it as it is
   EXPECT_EQ(u[2], -1);
}

TEST(Tuple, Ordering)
{
   struct Case
   {
      Pair a, b;
      bool less, greater, equal;
   };
   const Case cases[] = {
      {MakePair(1, 2), MakePair(1, 3), true, false, false},
      {MakePair(1, 2), MakePair(2, 0), true, false, false},  // the first differing element decides
      {MakePair(2, 0), MakePair(1, 9), false, true, false},
      {MakePair(1, 2), MakePair(1, 2), false, false, true},
   };
   for (const Case& c : cases)
   {
      EXPECT_EQ(c.a < c.b, c.less);
      EXPECT_EQ(c.a > c.b, c.greater);
      EXPECT_EQ(c.a == c.b, c.equal);
      EXPECT_EQ(c.a != c.b, !c.equal);
      EXPECT_EQ(c.a <= c.b, !c.greater);
      EXPECT_EQ(c.a >= c.b, !c.less);
   }
   const Pair self = MakePair(1, 2);
   EXPECT_FALSE(self < self);
   EXPECT_FALSE(self > self);
   EXPECT_TRUE(self <= self);
}

TEST(Tuple, NaNElementsAreUnequalUnlessItIsTheSameObject)
{
   Point p(std::nanf(""), 1.0f);
   const Point q(p);
   EXPECT_FALSE(p == q);
   EXPECT_TRUE(p != q);
   EXPECT_TRUE(p == p);
}

TEST(Tuple, IndexOf)
{
   Tuple<4, int> t;
   t[1] = 5;
   t[3] = 5;
   EXPECT_EQ(t.IndexOf(5), 1u);
   EXPECT_EQ(t.IndexOf(0), 0u);
   EXPECT_EQ(t.IndexOf(9), MUINT32_MAX);
}

TEST(Point, DefaultSetAndAccessors)
{
   Point p;
   EXPECT_EQ(p.x(), 0.0f);
   EXPECT_EQ(p.y(), 0.0f);
   p.Set(1.5f, -2.0f);
   EXPECT_EQ(p.x(), 1.5f);
   p.y() = 4.0f;
   EXPECT_EQ(p, Point(1.5f, 4.0f));

   const Rect r;
   EXPECT_EQ(r.left(), 0.0f);
   EXPECT_EQ(r.top(), 0.0f);
   EXPECT_EQ(r.right(), -1.0f);
   EXPECT_EQ(r.bottom(), -1.0f);
}

TEST(Point, FlattensLittleEndianAndRoundTrips)
{
   const uint8 expected[8] = {0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0xC0};  // 1.5f, -2.0f
   EXPECT_EQ(Point::FlattenedSize(), 8u);
   uint8 buf[9];
   memset(buf, 0xEE, sizeof(buf));
   Point(1.5f, -2.0f).Flatten(buf);
   EXPECT_EQ(memcmp(buf, expected, 8), 0);
   EXPECT_EQ(buf[8], 0xEE);  // nothing written past the 8 bytes

   // Unflatten from an odd address too.
   uint8 shifted[9];
   memcpy(shifted + 1, expected, 8);
   Point p;
   EXPECT_EQ(p.Unflatten(shifted + 1, 8), STATUS_OK);
   EXPECT_EQ(p, Point(1.5f, -2.0f));
}

TEST(Rect, FlattensLittleEndianAndRoundTrips)
{
   const uint8 expected[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x80, 0xBF};  // 0, 0, -1, -1
   EXPECT_EQ(Rect::FlattenedSize(), 16u);
   uint8 buf[16];
   Rect().Flatten(buf);
   EXPECT_EQ(memcmp(buf, expected, 16), 0);

   const Rect r(1.0f, 2.0f, 3.5f, -4.25f);
   r.Flatten(buf);
   Rect back;
   EXPECT_EQ(back.Unflatten(buf, 16), STATUS_OK);
   EXPECT_EQ(back, r);
}

TEST(PointAndRect, UnflattenRefusesShortInputAndKeepsTheOldValue)
{
   const uint8 bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
   for (uint32 size = 0; size < 8; size++)
   {
      Point p(7.0f, 8.0f);
      EXPECT_EQ(p.Unflatten(bytes, size), STATUS_ERROR) << size;
      EXPECT_EQ(p, Point(7.0f, 8.0f)) << size;
   }
   for (uint32 size = 0; size < 16; size++)
   {
      Rect r(1.0f, 2.0f, 3.0f, 4.0f);
      EXPECT_EQ(r.Unflatten(bytes, size), STATUS_ERROR) << size;
      EXPECT_EQ(r, Rect(1.0f, 2.0f, 3.0f, 4.0f)) << size;
   }
   Point p;
   EXPECT_EQ(p.Unflatten(bytes, 16), STATUS_OK);  // more than enough is fine
}

TEST(PointAndRect, ChecksumsWeighTheElements)
{
   const float vals[] = {0.0f, -0.0f, 1.0f, -3.5f, 1e30f};
   for (float a : vals)
   {
      for (float b : vals)
      {
         EXPECT_EQ(Point(a, b).CalculateChecksum(), CalculateChecksumForFloat(a) + 3 * CalculateChecksumForFloat(b));
         EXPECT_EQ(Rect(a, b, b, a).CalculateChecksum(),
                   CalculateChecksumForFloat(a) + 3 * CalculateChecksumForFloat(b) + 5 * CalculateChecksumForFloat(b) +
                      7 * CalculateChecksumForFloat(a));
      }
   }
   EXPECT_NE(Point(1.0f, 2.0f).CalculateChecksum(), Point(2.0f, 1.0f).CalculateChecksum());
   EXPECT_EQ(Point(-0.0f, 0.0f).CalculateChecksum(), Point().CalculateChecksum());
}
