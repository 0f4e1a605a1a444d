// Shared by the per-type family tests of the typed message access: one family per type,
// each naming its Add, Prepend, Find, Replace and Remove calls, and the typed suite over them.
#ifndef PLOVEX_TEST_MESSAGETYPEDFAMILIES_H
#define PLOVEX_TEST_MESSAGETYPEDFAMILIES_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "message/Message.h"
#include "message/FieldArrays.h"

using namespace plovex;

namespace messagetyped_test {

inline FlatCountableRef NewBuffer(std::initializer_list<uint8> l)
{
   std::vector<uint8> v(l);
   return FlatCountableRef(new ByteBuffer((uint32) v.size(), v.data()));
}

// ---- one family per type ----

template <typename T, uint32 TC> struct FamilyBase
{
   typedef T Value;
   static constexpr uint32 typeCode = TC;
   static bool Same(const T& a, const T& b) { return a == b; }
};

// For the types without a typed Find, the value is read through FindData.
template <typename T> StatusCode FindThroughData(const Message& m, const String& name, uint32 tc, uint32 idx, T& out)
{
   const void* p;
   uint32 n = 0;
   if (m.FindData(name, tc, idx, &p, &n) != STATUS_OK) return STATUS_ERROR;
   EXPECT_EQ(n, sizeof(T));
   memcpy(static_cast<void*>(&out), p, sizeof(T));
   return STATUS_OK;
}

struct StringFamily : FamilyBase<String, B_STRING_TYPE>
{
   static String Sample(int i)
   {
      return String("value number ") + String(std::to_string(i).c_str()) + " with heap-sized text";
   }
   static StatusCode Add(Message& m, const String& n, const String& v) { return m.AddString(n, v); }
   static StatusCode Prepend(Message& m, const String& n, const String& v) { return m.PrependString(n, v); }
   static StatusCode Find(const Message& m, const String& n, uint32 i, String& v) { return m.FindString(n, i, v); }
   static StatusCode Replace(Message& m, bool ok, const String& n, uint32 i, const String& v)
   {
      return m.ReplaceString(ok, n, i, v);
   }
};
struct Int8Family : FamilyBase<int8, B_INT8_TYPE>
{
   static int8 Sample(int i) { return (int8) (-10 * i - 1); }
   static StatusCode Add(Message& m, const String& n, int8 v) { return m.AddInt8(n, v); }
   static StatusCode Prepend(Message& m, const String& n, int8 v) { return m.PrependInt8(n, v); }
   static StatusCode Find(const Message& m, const String& n, uint32 i, int8& v) { return m.FindInt8(n, i, v); }
   static StatusCode Replace(Message& m, bool ok, const String& n, uint32 i, int8 v)
   {
      return m.ReplaceInt8(ok, n, i, v);
   }
};
struct Int16Family : FamilyBase<int16, B_INT16_TYPE>
{
   static int16 Sample(int i) { return (int16) (-1000 * i - 1); }
   static StatusCode Add(Message& m, const String& n, int16 v) { return m.AddInt16(n, v); }
   static StatusCode Prepend(Message& m, const String& n, int16 v) { return m.PrependInt16(n, v); }
   static StatusCode Find(const Message& m, const String& n, uint32 i, int16& v) { return m.FindInt16(n, i, v); }
   static StatusCode Replace(Message& m, bool ok, const String& n, uint32 i, int16 v)
   {
      return m.ReplaceInt16(ok, n, i, v);
   }
};
struct Int32Family : FamilyBase<int32, B_INT32_TYPE>
{
   static int32 Sample(int i) { return -100000 * i - 1; }
   static StatusCode Add(Message& m, const String& n, int32 v) { return m.AddInt32(n, v); }
   static StatusCode Prepend(Message& m, const String& n, int32 v) { return m.PrependInt32(n, v); }
   static StatusCode Find(const Message& m, const String& n, uint32 i, int32& v) { return m.FindInt32(n, i, v); }
   static StatusCode Replace(Message& m, bool ok, const String& n, uint32 i, int32 v)
   {
      return m.ReplaceInt32(ok, n, i, v);
   }
};
struct Int64Family : FamilyBase<int64, B_INT64_TYPE>
{
   static int64 Sample(int i) { return -(((int64) i + 1) << 40); }
   static StatusCode Add(Message& m, const String& n, int64 v) { return m.AddInt64(n, v); }
   static StatusCode Prepend(Message& m, const String& n, int64 v) { return m.PrependInt64(n, v); }
   static StatusCode Find(const Message& m, const String& n, uint32 i, int64& v) { return m.FindInt64(n, i, v); }
   static StatusCode Replace(Message& m, bool ok, const String& n, uint32 i, int64 v)
   {
      return m.ReplaceInt64(ok, n, i, v);
   }
};
struct BoolFamily : FamilyBase<bool, B_BOOL_TYPE>
{
   static bool Sample(int i) { return (i % 2) == 1; }
   static StatusCode Add(Message& m, const String& n, bool v) { return m.AddBool(n, v); }
   static StatusCode Prepend(Message& m, const String& n, bool v) { return m.PrependBool(n, v); }
   static StatusCode Find(const Message& m, const String& n, uint32 i, bool& v)
   {
      return FindThroughData(m, n, typeCode, i, v);
   }
   static StatusCode Replace(Message& m, bool ok, const String& n, uint32 i, bool v)
   {
      return m.ReplaceBool(ok, n, i, v);
   }
};
struct FloatFamily : FamilyBase<float, B_FLOAT_TYPE>
{
   static float Sample(int i) { return 0.5f * (float) i - 3.25f; }
   static StatusCode Add(Message& m, const String& n, float v) { return m.AddFloat(n, v); }
   static StatusCode Prepend(Message& m, const String& n, float v) { return m.PrependFloat(n, v); }
   static StatusCode Find(const Message& m, const String& n, uint32 i, float& v) { return m.FindFloat(n, i, v); }
   static StatusCode Replace(Message& m, bool ok, const String& n, uint32 i, float v)
   {
      return m.ReplaceFloat(ok, n, i, v);
   }
};
struct DoubleFamily : FamilyBase<double, B_DOUBLE_TYPE>
{
   static double Sample(int i) { return 1e-300 * (double) (i + 1); }
   static StatusCode Add(Message& m, const String& n, double v) { return m.AddDouble(n, v); }
   static StatusCode Prepend(Message& m, const String& n, double v) { return m.PrependDouble(n, v); }
   static StatusCode Find(const Message& m, const String& n, uint32 i, double& v)
   {
      return FindThroughData(m, n, typeCode, i, v);
   }
   static StatusCode Replace(Message& m, bool ok, const String& n, uint32 i, double v)
   {
      return m.ReplaceDouble(ok, n, i, v);
   }
};
struct PointerFamily : FamilyBase<const void*, B_POINTER_TYPE>
{
   static const void* Sample(int i)
   {
      static const char cells[8] = {0};
      return &cells[i];
   }
   static StatusCode Add(Message& m, const String& n, const void* v) { return m.AddPointer(n, v); }
   static StatusCode Prepend(Message& m, const String& n, const void* v) { return m.PrependPointer(n, v); }
   static StatusCode Find(const Message& m, const String& n, uint32 i, const void*& v)
   {
      return FindThroughData(m, n, typeCode, i, v);
   }
   static StatusCode Replace(Message& m, bool ok, const String& n, uint32 i, const void* v)
   {
      return m.ReplacePointer(ok, n, i, v);
   }
};
struct PointFamily : FamilyBase<Point, B_POINT_TYPE>
{
   static Point Sample(int i) { return Point((float) i, -2.0f * (float) i); }
   static bool Same(const Point& a, const Point& b) { return (a.x() == b.x()) && (a.y() == b.y()); }
   static StatusCode Add(Message& m, const String& n, const Point& v) { return m.AddPoint(n, v); }
   static StatusCode Prepend(Message& m, const String& n, const Point& v) { return m.PrependPoint(n, v); }
   static StatusCode Find(const Message& m, const String& n, uint32 i, Point& v) { return m.FindPoint(n, i, v); }
   static StatusCode Replace(Message& m, bool ok, const String& n, uint32 i, const Point& v)
   {
      return m.ReplacePoint(ok, n, i, v);
   }
};
struct RectFamily : FamilyBase<Rect, B_RECT_TYPE>
{
   static Rect Sample(int i) { return Rect((float) i, 0.5f, 10.0f + (float) i, 20.0f); }
   static bool Same(const Rect& a, const Rect& b)
   {
      return (a.left() == b.left()) && (a.top() == b.top()) && (a.right() == b.right()) && (a.bottom() == b.bottom());
   }
   static StatusCode Add(Message& m, const String& n, const Rect& v) { return m.AddRect(n, v); }
   static StatusCode Prepend(Message& m, const String& n, const Rect& v) { return m.PrependRect(n, v); }
   static StatusCode Find(const Message& m, const String& n, uint32 i, Rect& v) { return m.FindRect(n, i, v); }
   static StatusCode Replace(Message& m, bool ok, const String& n, uint32 i, const Rect& v)
   {
      return m.ReplaceRect(ok, n, i, v);
   }
};
struct TagFamily : FamilyBase<RefCountableRef, B_TAG_TYPE>
{
   static RefCountableRef Sample(int i)
   {
      static RefCountableRef t[4] = {RefCountableRef(new RefCountable), RefCountableRef(new RefCountable),
                                     RefCountableRef(new RefCountable), RefCountableRef(new RefCountable)};
      return t[i];
   }
   static StatusCode Add(Message& m, const String& n, const RefCountableRef& v) { return m.AddTag(n, v); }
   static StatusCode Prepend(Message& m, const String& n, const RefCountableRef& v) { return m.PrependTag(n, v); }
   static StatusCode Find(const Message& m, const String& n, uint32 i, RefCountableRef& v)
   {
      return m.FindTag(n, i, v);
   }
   static StatusCode Replace(Message& m, bool ok, const String& n, uint32 i, const RefCountableRef& v)
   {
      return m.ReplaceTag(ok, n, i, v);
   }
};
struct MessageFamily : FamilyBase<MessageRef, B_MESSAGE_TYPE>
{
   static MessageRef Sample(int i)
   {
      static MessageRef t[4] = {MessageRef(new Message(1)), MessageRef(new Message(2)), MessageRef(new Message(3)),
                                MessageRef(new Message(4))};
      return t[i];
   }
   static StatusCode Add(Message& m, const String& n, const MessageRef& v) { return m.AddMessage(n, v); }
   static StatusCode Prepend(Message& m, const String& n, const MessageRef& v) { return m.PrependMessage(n, v); }
   static StatusCode Find(const Message& m, const String& n, uint32 i, MessageRef& v) { return m.FindMessage(n, i, v); }
   static StatusCode Replace(Message& m, bool ok, const String& n, uint32 i, const MessageRef& v)
   {
      return m.ReplaceMessage(ok, n, i, v);
   }
};
struct FlatFamily : FamilyBase<FlatCountableRef, B_RAW_TYPE>
{
   static FlatCountableRef Sample(int i)
   {
      static FlatCountableRef t[4] = {NewBuffer({1}), NewBuffer({2, 2}), NewBuffer({3, 3, 3}), NewBuffer({})};
      return t[i];
   }
   static StatusCode Add(Message& m, const String& n, const FlatCountableRef& v) { return m.AddFlat(n, v); }
   static StatusCode Prepend(Message& m, const String& n, const FlatCountableRef& v) { return m.PrependFlat(n, v); }
   static StatusCode Find(const Message& m, const String& n, uint32 i, FlatCountableRef& v)
   {
      return m.FindFlat(n, i, v);
   }
   static StatusCode Replace(Message& m, bool ok, const String& n, uint32 i, const FlatCountableRef& v)
   {
      return m.ReplaceFlat(ok, n, i, v);
   }
};

template <class F> class MessageTypedFamily : public ::testing::Test
{};
typedef ::testing::Types<StringFamily, Int8Family, Int16Family, Int32Family, Int64Family, BoolFamily, FloatFamily,
                         DoubleFamily, PointerFamily, PointFamily, RectFamily, TagFamily, MessageFamily, FlatFamily>
   AllFamilies;
TYPED_TEST_SUITE(MessageTypedFamily, AllFamilies);

}  // namespace messagetyped_test

#endif
