// Shared by the field-array tests: a little-endian byte builder, a checked flattener,
// sample objects and the per-class traits the typed tests run over.
#ifndef PLOVEX_TEST_FIELDARRAYTESTSUPPORT_H
#define PLOVEX_TEST_FIELDARRAYTESTSUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "message/Message.h"
#include "message/FieldArrays.h"

namespace fieldarray_test {

using namespace plovex;

// Little-endian byte builder for payloads.
struct Bytes
{
   std::vector<uint8> b;
   Bytes& U32(uint32 v)
   {
      for (int i = 0; i < 4; i++) b.push_back((uint8) (v >> (8 * i)));
      return *this;
   }
   Bytes& Raw(const std::string& s)
   {
      b.insert(b.end(), s.begin(), s.end());
      return *this;
   }
   Bytes& Raw(std::initializer_list<uint8> l)
   {
      b.insert(b.end(), l.begin(), l.end());
      return *this;
   }
   Bytes& Append(const std::vector<uint8>& v)
   {
      b.insert(b.end(), v.begin(), v.end());
      return *this;
   }
};

inline std::vector<uint8> FlattenOf(const Flattenable& f)
{
   // Guard bytes past the end catch a writer that writes more than it announced.
   const uint32 n = f.FlattenedSize();
   std::vector<uint8> buf(n + 8, 0xEE);
   f.Flatten(buf.data());
   for (uint32 i = n; i < n + 8; i++) EXPECT_EQ(buf[i], 0xEE) << "writer ran past FlattenedSize() at " << i;
   buf.resize(n);
   return buf;
}

inline RefCountableRef NewTag()
{
   return RefCountableRef(new RefCountable);
}
inline MessageRef NewMessage(uint32 what, int32 payload)
{
   MessageRef m(new Message(what));
   EXPECT_EQ(m()->AddInt32("v", payload), STATUS_OK);
   return m;
}
inline FlatCountableRef NewBuffer(std::initializer_list<uint8> l)
{
   std::vector<uint8> v(l);
   return FlatCountableRef(new ByteBuffer((uint32) v.size(), v.data()));
}

// ---- per-class traits for the typed tests ----

template <class A, typename T, uint32 TC> struct TraitsBase
{
   typedef A Array;
   typedef T Item;
   static constexpr uint32 typeCode = TC;
   static T Default() { return T(); }
   static bool Same(const T& a, const T& b) { return a == b; }
};

struct Int8Traits : TraitsBase<Int8DataArray, int8, B_INT8_TYPE>
{
   static int8 Sample(int i) { return (int8) (-3 * i - 1); }
};
struct BoolTraits : TraitsBase<BoolDataArray, bool, B_BOOL_TYPE>
{
   static bool Sample(int i) { return (i % 2) == 0; }
};
struct Int16Traits : TraitsBase<Int16DataArray, int16, B_INT16_TYPE>
{
   static int16 Sample(int i) { return (int16) (1000 * i - 7); }
};
struct Int32Traits : TraitsBase<Int32DataArray, int32, B_INT32_TYPE>
{
   static int32 Sample(int i) { return 100000 * i - 5; }
};
struct Int64Traits : TraitsBase<Int64DataArray, int64, B_INT64_TYPE>
{
   static int64 Sample(int i) { return (((int64) i) << 40) - 9; }
};
struct FloatTraits : TraitsBase<FloatDataArray, float, B_FLOAT_TYPE>
{
   static float Sample(int i) { return 0.25f * (float) i - 1.5f; }
};
struct DoubleTraits : TraitsBase<DoubleDataArray, double, B_DOUBLE_TYPE>
{
   static double Sample(int i) { return 1e300 * (double) (i + 1); }
};
struct PointerTraits : TraitsBase<PointerDataArray, const void*, B_POINTER_TYPE>
{
   static const void* Sample(int i)
   {
      static const char cells[8] = {0};
      return &cells[i];
   }
};
struct PointTraits : TraitsBase<PointDataArray, Point, B_POINT_TYPE>
{
   static Point Sample(int i) { return Point((float) i, -(float) i - 0.5f); }
   static bool Same(const Point& a, const Point& b) { return (a.x() == b.x()) && (a.y() == b.y()); }
};
struct RectTraits : TraitsBase<RectDataArray, Rect, B_RECT_TYPE>
{
   static Rect Sample(int i) { return Rect((float) i, 1.0f, 2.0f * (float) i, 3.5f); }
   static bool Same(const Rect& a, const Rect& b)
   {
      return (a.left() == b.left()) && (a.top() == b.top()) && (a.right() == b.right()) && (a.bottom() == b.bottom());
   }
};
struct StringTraits : TraitsBase<StringDataArray, String, B_STRING_TYPE>
{
   // Long enough to live on the heap, so copies are real copies.
   static String Sample(int i)
   {
      return String("a string longer than the inline buffer #") + String(std::to_string(i).c_str());
   }
};
struct TagTraits : TraitsBase<TagDataArray, RefCountableRef, B_TAG_TYPE>
{
   static RefCountableRef Sample(int i)
   {
      static RefCountableRef tags[4] = {NewTag(), NewTag(), NewTag(), NewTag()};
      return tags[i];
   }
};
struct MessageTraits : TraitsBase<MessageDataArray, MessageRef, B_MESSAGE_TYPE>
{
   static MessageRef Sample(int i)
   {
      static MessageRef msgs[4] = {NewMessage(1, 10), NewMessage(2, 20), NewMessage(3, 30), NewMessage(4, 40)};
      return msgs[i];
   }
};
struct RawTraits : TraitsBase<ByteBufferDataArray, FlatCountableRef, B_RAW_TYPE>
{
   static FlatCountableRef Sample(int i)
   {
      static FlatCountableRef bufs[4] = {NewBuffer({1}), NewBuffer({2, 3}), NewBuffer({}), NewBuffer({4, 5, 6})};
      return bufs[i];
   }
};

// The typed suite over every array class (item operations, clones and pools).
template <class Traits> class FieldArrayItems : public ::testing::Test
{};
typedef ::testing::Types<Int8Traits, BoolTraits, Int16Traits, Int32Traits, Int64Traits, FloatTraits, DoubleTraits,
                         PointerTraits, PointTraits, RectTraits, StringTraits, TagTraits, MessageTraits, RawTraits>
   AllArrayTraits;

}  // namespace fieldarray_test

#endif
