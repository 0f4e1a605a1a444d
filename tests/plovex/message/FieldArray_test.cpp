// Field arrays: item operations of every class, copies and equality, pools, and each class's
// own payload (size, writer, reader with its refusals), checksum and dump.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "message/Message.h"
#include "message/FieldArrays.h"
#include "util/Logging.h"
#include "TestSupport.h"

#include <unistd.h>

using namespace plovex;
using plovex_test::ScopedLogRecorder;

namespace {

// Little-endian byte builder for payloads.
struct Bytes
{
   std::vector<uint8> b;
   Bytes& U32(uint32 v) {for (int i=0; i<4; i++) b.push_back((uint8)(v >> (8*i))); return *this;}
   Bytes& Raw(const std::string& s) {b.insert(b.end(), s.begin(), s.end()); return *this;}
   Bytes& Raw(std::initializer_list<uint8> l) {b.insert(b.end(), l.begin(), l.end()); return *this;}
   Bytes& Append(const std::vector<uint8>& v) {b.insert(b.end(), v.begin(), v.end()); return *this;}
};

std::vector<uint8> FlattenOf(const Flattenable& f)
{
   // Guard bytes past the end catch a writer that writes more than it announced.
   const uint32 n = f.FlattenedSize();
   std::vector<uint8> buf(n + 8, 0xEE);
   f.Flatten(buf.data());
   for (uint32 i=n; i<n+8; i++) EXPECT_EQ(buf[i], 0xEE) << "writer ran past FlattenedSize() at " << i;
   buf.resize(n);
   return buf;
}

RefCountableRef NewTag()   {return RefCountableRef(new RefCountable);}
MessageRef NewMessage(uint32 what, int32 payload)
{
   MessageRef m(new Message(what));
   EXPECT_EQ(m()->AddInt32("v", payload), STATUS_OK);
   return m;
}
FlatCountableRef NewBuffer(std::initializer_list<uint8> l)
{
   std::vector<uint8> v(l);
   return FlatCountableRef(new ByteBuffer((uint32)v.size(), v.data()));
}

// ---- per-class traits for the typed tests ----

template <class A, typename T, uint32 TC> struct TraitsBase
{
   typedef A Array;
   typedef T Item;
   static constexpr uint32 typeCode = TC;
   static T Default() {return T();}
   static bool Same(const T& a, const T& b) {return a == b;}
};

struct Int8Traits   : TraitsBase<Int8DataArray, int8, B_INT8_TYPE>     {static int8 Sample(int i) {return (int8)(-3*i - 1);}};
struct BoolTraits   : TraitsBase<BoolDataArray, bool, B_BOOL_TYPE>     {static bool Sample(int i) {return (i % 2) == 0;}};
struct Int16Traits  : TraitsBase<Int16DataArray, int16, B_INT16_TYPE>  {static int16 Sample(int i) {return (int16)(1000*i - 7);}};
struct Int32Traits  : TraitsBase<Int32DataArray, int32, B_INT32_TYPE>  {static int32 Sample(int i) {return 100000*i - 5;}};
struct Int64Traits  : TraitsBase<Int64DataArray, int64, B_INT64_TYPE>  {static int64 Sample(int i) {return (((int64)i) << 40) - 9;}};
struct FloatTraits  : TraitsBase<FloatDataArray, float, B_FLOAT_TYPE>  {static float Sample(int i) {return 0.25f*(float)i - 1.5f;}};
struct DoubleTraits : TraitsBase<DoubleDataArray, double, B_DOUBLE_TYPE> {static double Sample(int i) {return 1e300*(double)(i+1);}};
struct PointerTraits: TraitsBase<PointerDataArray, const void*, B_POINTER_TYPE>
{
   static const void* Sample(int i) {static const char cells[8] = {0}; return &cells[i];}
};
struct PointTraits  : TraitsBase<PointDataArray, Point, B_POINT_TYPE>
{
   static Point Sample(int i) {return Point((float)i, -(float)i - 0.5f);}
   static bool Same(const Point& a, const Point& b) {return (a.x() == b.x())&&(a.y() == b.y());}
};
struct RectTraits   : TraitsBase<RectDataArray, Rect, B_RECT_TYPE>
{
   static Rect Sample(int i) {return Rect((float)i, 1.0f, 2.0f*(float)i, 3.5f);}
   static bool Same(const Rect& a, const Rect& b) {return (a.left() == b.left())&&(a.top() == b.top())&&(a.right() == b.right())&&(a.bottom() == b.bottom());}
};
struct StringTraits : TraitsBase<StringDataArray, String, B_STRING_TYPE>
{
   // Long enough to live on the heap, so copies are real copies.
   static String Sample(int i) {return String("a string longer than the inline buffer #") + String(std::to_string(i).c_str());}
};
struct TagTraits    : TraitsBase<TagDataArray, RefCountableRef, B_TAG_TYPE>
{
   static RefCountableRef Sample(int i) {static RefCountableRef tags[4] = {NewTag(), NewTag(), NewTag(), NewTag()}; return tags[i];}
};
struct MessageTraits: TraitsBase<MessageDataArray, MessageRef, B_MESSAGE_TYPE>
{
   static MessageRef Sample(int i) {static MessageRef msgs[4] = {NewMessage(1, 10), NewMessage(2, 20), NewMessage(3, 30), NewMessage(4, 40)}; return msgs[i];}
};
struct RawTraits    : TraitsBase<ByteBufferDataArray, FlatCountableRef, B_RAW_TYPE>
{
   static FlatCountableRef Sample(int i) {static FlatCountableRef bufs[4] = {NewBuffer({1}), NewBuffer({2, 3}), NewBuffer({}), NewBuffer({4, 5, 6})}; return bufs[i];}
};

template <class Traits> class FieldArrayItems : public ::testing::Test {};
typedef ::testing::Types<Int8Traits, BoolTraits, Int16Traits, Int32Traits, Int64Traits, FloatTraits, DoubleTraits, PointerTraits,
                         PointTraits, RectTraits, StringTraits, TagTraits, MessageTraits, RawTraits> AllArrayTraits;
TYPED_TEST_SUITE(FieldArrayItems, AllArrayTraits);

TYPED_TEST(FieldArrayItems, AddPrependFindReplaceRemove)
{
   typedef typename TypeParam::Item Item;
   const uint32 size = sizeof(Item);
   typename TypeParam::Array a;
   const Item v0 = TypeParam::Sample(0), v1 = TypeParam::Sample(1), v2 = TypeParam::Sample(2);

   EXPECT_EQ(a.TypeCode(), TypeParam::typeCode);
   EXPECT_TRUE(a.IsEmpty());

   // A wrong byte count is refused and changes nothing.
   EXPECT_EQ(a.AddDataItem(&v0, size+1), STATUS_ERROR);
   EXPECT_EQ(a.AddDataItem(&v0, size-1), STATUS_ERROR);
   EXPECT_EQ(a.PrependDataItem(&v0, 0), STATUS_ERROR);
   EXPECT_EQ(a.GetNumItems(), 0u);

   ASSERT_EQ(a.AddDataItem(&v0, size), STATUS_OK);
   ASSERT_EQ(a.PrependDataItem(&v1, size), STATUS_OK);
   ASSERT_EQ(a.AddDataItem(NULL, size), STATUS_OK);   // a default value
   ASSERT_EQ(a.GetNumItems(), 3u);
   EXPECT_TRUE(TypeParam::Same(a.ItemAt(0), v1));
   EXPECT_TRUE(TypeParam::Same(a.ItemAt(1), v0));
   EXPECT_TRUE(TypeParam::Same(a.ItemAt(2), TypeParam::Default()));

   const void* p = NULL;
   ASSERT_EQ(a.FindDataItem(1, &p), STATUS_OK);
   EXPECT_TRUE(TypeParam::Same(*static_cast<const Item*>(p), v0));
   EXPECT_EQ(a.FindDataItem(3, &p), STATUS_ERROR);

   EXPECT_EQ(a.ReplaceDataItem(2, &v2, size), STATUS_OK);
   EXPECT_TRUE(TypeParam::Same(a.ItemAt(2), v2));
   EXPECT_EQ(a.ReplaceDataItem(3, &v2, size), STATUS_ERROR);
   EXPECT_EQ(a.ReplaceDataItem(0, NULL, size), STATUS_ERROR);
   EXPECT_EQ(a.ReplaceDataItem(0, &v2, size+1), STATUS_ERROR);
   EXPECT_TRUE(TypeParam::Same(a.ItemAt(0), v1));

   EXPECT_EQ(a.RemoveDataItem(5), STATUS_ERROR);
   EXPECT_EQ(a.RemoveDataItem(0), STATUS_OK);
   ASSERT_EQ(a.GetNumItems(), 2u);
   EXPECT_TRUE(TypeParam::Same(a.ItemAt(0), v0));
   EXPECT_TRUE(TypeParam::Same(a.ItemAt(1), v2));

   a.Clear(false);
   EXPECT_TRUE(a.IsEmpty());
}

TYPED_TEST(FieldArrayItems, CloneIsPrivateAndEqual)
{
   typedef typename TypeParam::Item Item;
   typename TypeParam::Array a;
   for (int i=0; i<3; i++) {const Item v = TypeParam::Sample(i); ASSERT_EQ(a.AddDataItem(&v, sizeof(v)), STATUS_OK);}

   AbstractDataArrayRef c = a.Clone();
   ASSERT_NE(c(), nullptr);
   EXPECT_NE(dynamic_cast<typename TypeParam::Array*>(c()), nullptr);
   EXPECT_EQ(c()->TypeCode(), a.TypeCode());
   EXPECT_TRUE(a.IsEqualTo(c(), true));
   EXPECT_TRUE(c()->IsEqualTo(&a, true));

   // The clone's values are its own: removing one leaves the source alone.
   ASSERT_EQ(c()->RemoveDataItem(0), STATUS_OK);
   EXPECT_EQ(a.GetNumItems(), 3u);
   EXPECT_FALSE(a.IsEqualTo(c(), false));
}

TYPED_TEST(FieldArrayItems, PoolHandsOutEmptyArrays)
{
   typedef typename TypeParam::Item Item;
   ObjectPool<typename TypeParam::Array>& pool = GetFieldArrayPool<typename TypeParam::Array>();
   {
      Ref<typename TypeParam::Array> r(pool.ObtainObject());
      ASSERT_NE(r(), nullptr);
      const Item v = TypeParam::Sample(1);
      ASSERT_EQ(r()->AddDataItem(&v, sizeof(v)), STATUS_OK);
      EXPECT_EQ(r()->GetManager(), static_cast<AbstractObjectManager*>(&pool));
   }
   for (int i=0; i<3; i++)
   {
      Ref<typename TypeParam::Array> r(pool.ObtainObject());
      ASSERT_NE(r(), nullptr);
      EXPECT_EQ(r()->GetNumItems(), 0u);
      EXPECT_EQ(r()->TypeCode(), TypeParam::typeCode);
   }
}

TEST(FieldArrayPools, RawDataArrayComesBackAsRawt)
{
   AbstractDataArrayRef a = CreateFieldArrayForTypeCode(0x61626364);  // "abcd"
   ASSERT_NE(a(), nullptr);
   EXPECT_EQ(a()->TypeCode(), 0x61626364u);
   EXPECT_NE(dynamic_cast<ByteBufferDataArray*>(a()), nullptr);
   a.Reset();

   // Every cached raw-data array was reset, whatever code it carried before.
   std::vector<AbstractDataArrayRef> held;
   for (int i=0; i<5; i++)
   {
      held.push_back(AbstractDataArrayRef(GetFieldArrayPool<ByteBufferDataArray>().ObtainObject()));
      ASSERT_NE(held.back()(), nullptr);
      EXPECT_EQ(held.back()()->TypeCode(), B_RAW_TYPE);
   }
}

TEST(FieldArrayPools, CreateByTypeCodePicksTheClass)
{
   struct Case {uint32 tc; bool (*isRightClass)(AbstractDataArray*);};
   const Case cases[] = {
      {B_BOOL_TYPE,    [](AbstractDataArray* a) {return dynamic_cast<BoolDataArray*>(a) != nullptr;}},
      {B_INT8_TYPE,    [](AbstractDataArray* a) {return dynamic_cast<Int8DataArray*>(a) != nullptr;}},
      {B_INT16_TYPE,   [](AbstractDataArray* a) {return dynamic_cast<Int16DataArray*>(a) != nullptr;}},
      {B_INT32_TYPE,   [](AbstractDataArray* a) {return dynamic_cast<Int32DataArray*>(a) != nullptr;}},
      {B_INT64_TYPE,   [](AbstractDataArray* a) {return dynamic_cast<Int64DataArray*>(a) != nullptr;}},
      {B_FLOAT_TYPE,   [](AbstractDataArray* a) {return dynamic_cast<FloatDataArray*>(a) != nullptr;}},
      {B_DOUBLE_TYPE,  [](AbstractDataArray* a) {return dynamic_cast<DoubleDataArray*>(a) != nullptr;}},
      {B_POINTER_TYPE, [](AbstractDataArray* a) {return dynamic_cast<PointerDataArray*>(a) != nullptr;}},
      {B_POINT_TYPE,   [](AbstractDataArray* a) {return dynamic_cast<PointDataArray*>(a) != nullptr;}},
      {B_RECT_TYPE,    [](AbstractDataArray* a) {return dynamic_cast<RectDataArray*>(a) != nullptr;}},
      {B_STRING_TYPE,  [](AbstractDataArray* a) {return dynamic_cast<StringDataArray*>(a) != nullptr;}},
      {B_MESSAGE_TYPE, [](AbstractDataArray* a) {return dynamic_cast<MessageDataArray*>(a) != nullptr;}},
      {B_TAG_TYPE,     [](AbstractDataArray* a) {return dynamic_cast<TagDataArray*>(a) != nullptr;}},
      {B_RAW_TYPE,     [](AbstractDataArray* a) {return dynamic_cast<ByteBufferDataArray*>(a) != nullptr;}},
      {B_ANY_TYPE,     [](AbstractDataArray* a) {return dynamic_cast<ByteBufferDataArray*>(a) != nullptr;}},
   };
   for (const Case& c : cases)
   {
      AbstractDataArrayRef a = CreateFieldArrayForTypeCode(c.tc);
      ASSERT_NE(a(), nullptr);
      EXPECT_TRUE(c.isRightClass(a())) << std::hex << c.tc;
      EXPECT_EQ(a()->TypeCode(), c.tc);
   }
}

TEST(FieldArrayProperties, SizesAndFlags)
{
   Int32DataArray i32; PointerDataArray ptr; TagDataArray tag; StringDataArray str; ByteBufferDataArray raw; MessageDataArray msg; RectDataArray rect; BoolDataArray b;
   const String s("abcd");
   ASSERT_EQ(str.AddDataItem(&s, sizeof(s)), STATUS_OK);
   const FlatCountableRef bufs[2] = {NewBuffer({1, 2, 3}), FlatCountableRef()};
   for (const FlatCountableRef& r : bufs) ASSERT_EQ(raw.AddDataItem(&r, sizeof(r)), STATUS_OK);
   const MessageRef m(new Message(7));
   ASSERT_EQ(msg.AddDataItem(&m, sizeof(m)), STATUS_OK);

   struct Case {const char* name; const AbstractDataArray* a; uint32 itemSize; bool fixed; bool flattenable;};
   const Case cases[] = {
      {"LONG", &i32,  4,  true,  true},
      {"BOOL", &b,    1,  true,  true},
      {"RECT", &rect, 16, true,  true},
      {"PNTR", &ptr,  sizeof(void*), true, false},
      {"MTAG", &tag,  sizeof(RefCountableRef), true, false},
      {"CSTR", &str,  5,  false, true},    // length + 1
      {"RAWT", &raw,  3,  false, true},    // the buffer's flattened size
      {"MSGG", &msg,  12, false, true},    // an empty message's flattened size
   };
   for (const Case& c : cases)
   {
      EXPECT_EQ(c.a->GetItemSize(0), c.itemSize) << c.name;
      EXPECT_EQ(c.a->ElementsAreFixedSize(), c.fixed) << c.name;
      EXPECT_EQ(c.a->IsFlattenable(), c.flattenable) << c.name;
      EXPECT_FALSE(c.a->IsFixedSize()) << c.name;
   }
   EXPECT_EQ(raw.GetItemSize(1), 0u);   // an empty reference
}

// ---- equality ----

TEST(FieldArrayEquality, ValuesOrderCountsAndTypeCodes)
{
   auto longs = [](std::initializer_list<int32> l) {
      Ref<Int32DataArray> a(new Int32DataArray);
      for (int32 v : l) EXPECT_EQ(a()->AddDataItem(&v, sizeof(v)), STATUS_OK);
      return a;
   };
   EXPECT_TRUE(longs({1, 2})()->IsEqualTo(longs({1, 2})(), true));
   EXPECT_FALSE(longs({1, 2})()->IsEqualTo(longs({2, 1})(), true));
   EXPECT_TRUE(longs({1, 2})()->IsEqualTo(longs({2, 1})(), false));    // counts only
   EXPECT_FALSE(longs({1, 2})()->IsEqualTo(longs({1})(), false));
   EXPECT_TRUE(longs({})()->IsEqualTo(longs({})(), true));

   // Different type codes are never equal, even empty.
   Int16DataArray shorts; FloatDataArray floats;
   EXPECT_FALSE(longs({})()->IsEqualTo(&shorts, false));
   ByteBufferDataArray rawA, rawB;
   rawB.SetTypeCode(0x61626364);
   EXPECT_FALSE(rawA.IsEqualTo(&rawB, true));
   EXPECT_FALSE(floats.IsEqualTo(NULL, false));
}

TEST(FieldArrayEquality, ReferencesByIdentityOrByContent)
{
   // Tags: two distinct objects differ even when they look alike.
   TagDataArray tagsA, tagsB;
   const RefCountableRef t1 = NewTag(), t2 = NewTag();
   ASSERT_EQ(tagsA.AddDataItem(&t1, sizeof(t1)), STATUS_OK);
   ASSERT_EQ(tagsB.AddDataItem(&t2, sizeof(t2)), STATUS_OK);
   EXPECT_FALSE(tagsA.IsEqualTo(&tagsB, true));
   ASSERT_EQ(tagsB.ReplaceDataItem(0, &t1, sizeof(t1)), STATUS_OK);
   EXPECT_TRUE(tagsA.IsEqualTo(&tagsB, true));

   // Messages: distinct but equal messages are equal; an empty reference equals only another.
   MessageDataArray msgsA, msgsB;
   const MessageRef m1 = NewMessage(5, 1), m2 = NewMessage(5, 1), m3 = NewMessage(5, 2), none;
   ASSERT_EQ(msgsA.AddDataItem(&m1, sizeof(m1)), STATUS_OK);
   ASSERT_EQ(msgsB.AddDataItem(&m2, sizeof(m2)), STATUS_OK);
   EXPECT_TRUE(msgsA.IsEqualTo(&msgsB, true));
   ASSERT_EQ(msgsB.ReplaceDataItem(0, &m3, sizeof(m3)), STATUS_OK);
   EXPECT_FALSE(msgsA.IsEqualTo(&msgsB, true));
   ASSERT_EQ(msgsB.ReplaceDataItem(0, &none, sizeof(none)), STATUS_OK);
   EXPECT_FALSE(msgsA.IsEqualTo(&msgsB, true));
   EXPECT_FALSE(msgsB.IsEqualTo(&msgsA, true));

   // Raw data: distinct buffers with the same bytes are equal.
   ByteBufferDataArray rawA, rawB;
   const FlatCountableRef b1 = NewBuffer({1, 2}), b2 = NewBuffer({1, 2}), b3 = NewBuffer({1, 3});
   ASSERT_EQ(rawA.AddDataItem(&b1, sizeof(b1)), STATUS_OK);
   ASSERT_EQ(rawB.AddDataItem(&b2, sizeof(b2)), STATUS_OK);
   EXPECT_TRUE(rawA.IsEqualTo(&rawB, true));
   ASSERT_EQ(rawB.ReplaceDataItem(0, &b3, sizeof(b3)), STATUS_OK);
   EXPECT_FALSE(rawA.IsEqualTo(&rawB, true));
}

TEST(FieldArrayEquality, SelfNestedMessagesDoNotRecurseForever)
{
   // Two distinct messages that each hold themselves: equality cannot be shown, and asking must end.
   MessageRef a(new Message(1)), b(new Message(1));
   ASSERT_EQ(a()->AddMessage("self", a), STATUS_OK);
   ASSERT_EQ(b()->AddMessage("self", b), STATUS_OK);
   EXPECT_FALSE(*a() == *b());
   EXPECT_TRUE(*a() == *a());
   // Break the cycles so the objects go.
   EXPECT_EQ(a()->RemoveName("self"), STATUS_OK);
   EXPECT_EQ(b()->RemoveName("self"), STATUS_OK);
}

TEST(FieldArrayCopies, ReferenceArraysShareTheirObjects)
{
   MessageDataArray msgs;
   const MessageRef m = NewMessage(1, 1);
   ASSERT_EQ(msgs.AddDataItem(&m, sizeof(m)), STATUS_OK);
   AbstractDataArrayRef c = msgs.Clone();
   ASSERT_NE(c(), nullptr);
   EXPECT_EQ(static_cast<MessageDataArray*>(c())->ItemAt(0)(), m());

   ByteBufferDataArray raw;
   raw.SetTypeCode(0x61626364);
   const FlatCountableRef b = NewBuffer({9});
   ASSERT_EQ(raw.AddDataItem(&b, sizeof(b)), STATUS_OK);
   AbstractDataArrayRef rc = raw.Clone();
   ASSERT_NE(rc(), nullptr);
   EXPECT_EQ(rc()->TypeCode(), 0x61626364u);   // the code travels with the copy
   EXPECT_EQ(static_cast<ByteBufferDataArray*>(rc())->ItemAt(0)(), b());
}

TEST(FieldArrayCopies, CloneFailsCleanlyWhenMemoryRunsOut)
{
   StringDataArray strs;
   for (int i=0; i<6; i++) {const String s = StringTraits::Sample(i); ASSERT_EQ(strs.AddDataItem(&s, sizeof(s)), STATUS_OK);}
   // Whichever allocation fails, the clone is either whole or absent, never short.
   for (uint32 n=1; n<12; n++)
   {
      SetAllocationFailureCountdown(n);
      AbstractDataArrayRef c = strs.Clone();
      SetAllocationFailureCountdown(0);
      if (c()) {EXPECT_TRUE(c()->IsEqualTo(&strs, true)) << n;}
   }
}

// ---- payloads ----

template <class Traits> class FieldArrayPayload : public ::testing::Test {};
typedef ::testing::Types<Int8Traits, BoolTraits, Int16Traits, Int32Traits, Int64Traits, FloatTraits, DoubleTraits,
                         PointTraits, RectTraits, StringTraits, MessageTraits, RawTraits> FlattenableArrayTraits;
TYPED_TEST_SUITE(FieldArrayPayload, FlattenableArrayTraits);

TYPED_TEST(FieldArrayPayload, RoundTripIncludingWrappedStorage)
{
   typedef typename TypeParam::Item Item;
   typename TypeParam::Array a;
   // Appends then prepends leave the values in two runs of the ring buffer.
   for (int i=0; i<2; i++) {const Item v = TypeParam::Sample(i); ASSERT_EQ(a.AddDataItem(&v, sizeof(v)), STATUS_OK);}
   for (int i=2; i<4; i++) {const Item v = TypeParam::Sample(i); ASSERT_EQ(a.PrependDataItem(&v, sizeof(v)), STATUS_OK);}

   const std::vector<uint8> flat = FlattenOf(a);
   typename TypeParam::Array back;
   const Item stale = TypeParam::Sample(0);
   ASSERT_EQ(back.AddDataItem(&stale, sizeof(stale)), STATUS_OK);   // reading replaces old values
   ASSERT_EQ(back.Unflatten(flat.data(), (uint32)flat.size()), STATUS_OK);
   EXPECT_TRUE(back.IsEqualTo(&a, true));
   EXPECT_EQ(FlattenOf(back), flat);
}

TEST(FieldArrayPayload, ExactBytes)
{
   Int32DataArray longs;       for (int32 v : {5, -1}) ASSERT_EQ(longs.AddDataItem(&v, sizeof(v)), STATUS_OK);
   Int16DataArray shorts;      for (int16 v : {0x0102, -2}) ASSERT_EQ(shorts.AddDataItem(&v, sizeof(v)), STATUS_OK);
   BoolDataArray bools;        for (bool v : {true, false, true}) ASSERT_EQ(bools.AddDataItem(&v, sizeof(v)), STATUS_OK);
   FloatDataArray floats;      {const float f = 1.0f; ASSERT_EQ(floats.AddDataItem(&f, sizeof(f)), STATUS_OK);}
   PointDataArray points;      {const Point p(1.0f, 2.0f); ASSERT_EQ(points.AddDataItem(&p, sizeof(p)), STATUS_OK);}
   StringDataArray strs;       for (const char* s : {"ab", ""}) {const String str(s); ASSERT_EQ(strs.AddDataItem(&str, sizeof(str)), STATUS_OK);}
   ByteBufferDataArray rawEmpty; {const FlatCountableRef none; ASSERT_EQ(rawEmpty.AddDataItem(&none, sizeof(none)), STATUS_OK);}
   ByteBufferDataArray raw;    {const FlatCountableRef b = NewBuffer({7, 8}); ASSERT_EQ(raw.AddDataItem(&b, sizeof(b)), STATUS_OK);}
   MessageDataArray msgs;      {const MessageRef m(new Message(0)); ASSERT_EQ(msgs.AddDataItem(&m, sizeof(m)), STATUS_OK);}
   StringDataArray noStrs;

   struct Case {const char* name; const AbstractDataArray* a; std::vector<uint8> expected;};
   const Case cases[] = {
      {"LONG",   &longs,    Bytes().U32(5).U32(0xFFFFFFFF).b},
      {"SHRT",   &shorts,   Bytes().Raw({0x02, 0x01, 0xFE, 0xFF}).b},
      {"BOOL",   &bools,    Bytes().Raw({1, 0, 1}).b},
      {"FLOT",   &floats,   Bytes().Raw({0x00, 0x00, 0x80, 0x3F}).b},
      {"BPNT",   &points,   Bytes().Raw({0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40}).b},
      {"CSTR",   &strs,     Bytes().U32(2).U32(3).Raw({'a', 'b', 0}).U32(1).Raw({0}).b},
      {"CSTR0",  &noStrs,   Bytes().U32(0).b},
      {"RAWT0",  &rawEmpty, Bytes().U32(1).U32(0).b},
      {"RAWT",   &raw,      Bytes().U32(1).U32(2).Raw({7, 8}).b},
      {"MSGG",   &msgs,     Bytes().U32(12).Raw({0x30, 0x30, 0x4D, 0x50}).U32(0).U32(0).b},
   };
   for (const Case& c : cases)
   {
      EXPECT_EQ(c.a->FlattenedSize(), (uint32)c.expected.size()) << c.name;
      EXPECT_EQ(FlattenOf(*c.a), c.expected) << c.name;
   }
}

TEST(FieldArrayPayload, ReaderAcceptsAndNormalises)
{
   // Any non-zero byte is true.
   BoolDataArray bools;
   const std::vector<uint8> b = Bytes().Raw({0, 2, 0xFF}).b;
   ASSERT_EQ(bools.Unflatten(b.data(), (uint32)b.size()), STATUS_OK);
   ASSERT_EQ(bools.GetNumItems(), 3u);
   EXPECT_FALSE(bools.ItemAt(0));
   EXPECT_TRUE(bools.ItemAt(1));
   EXPECT_TRUE(bools.ItemAt(2));

   // Empty payloads of the fixed-size kinds are empty fields.
   Int64DataArray i64; PointDataArray pts; MessageDataArray msgs;
   EXPECT_EQ(i64.Unflatten(b.data(), 0), STATUS_OK);
   EXPECT_EQ(pts.Unflatten(b.data(), 0), STATUS_OK);
   EXPECT_EQ(msgs.Unflatten(b.data(), 0), STATUS_OK);

   // A string stops at its first zero byte, and at its size when it has none; trailing bytes are ignored.
   StringDataArray strs;
   const std::vector<uint8> s = Bytes().U32(2).U32(3).Raw({'a', 0, 'b'}).U32(3).Raw({'x', 'y', 'z'}).Raw({9, 9, 9}).b;
   ASSERT_EQ(strs.Unflatten(s.data(), (uint32)s.size()), STATUS_OK);
   ASSERT_EQ(strs.GetNumItems(), 2u);
   EXPECT_STREQ(strs.ItemAt(0).Cstr(), "a");
   EXPECT_STREQ(strs.ItemAt(1).Cstr(), "xyz");

   // Raw data keeps the entry's code; a zero-size item is an empty buffer.
   ByteBufferDataArray raw;
   raw.SetTypeCode(0x61626364);
   const std::vector<uint8> r = Bytes().U32(2).U32(0).U32(1).Raw({5}).b;
   ASSERT_EQ(raw.Unflatten(r.data(), (uint32)r.size()), STATUS_OK);
   EXPECT_EQ(raw.TypeCode(), 0x61626364u);
   ASSERT_EQ(raw.GetNumItems(), 2u);
   const ByteBuffer* b0 = dynamic_cast<const ByteBuffer*>(raw.ItemAt(0)());
   ASSERT_NE(b0, nullptr);
   EXPECT_EQ(b0->GetNumBytes(), 0u);
   EXPECT_EQ(raw.GetItemSize(1), 1u);
}

TEST(FieldArrayPayload, ReaderRefusesMalformedPayloads)
{
   struct Case {const char* name; uint32 tc; std::vector<uint8> bytes; const char* logged;};
   const Case cases[] = {
      {"LONG not a multiple",   B_INT32_TYPE,  Bytes().Raw({1, 2, 3, 4, 5, 6}).b, "Unexpected numBytes 6/4"},
      {"DBLE not a multiple",   B_DOUBLE_TYPE, Bytes().Raw({1, 2, 3}).b,          "Unexpected numBytes 3/8"},
      {"BPNT not a multiple",   B_POINT_TYPE,  Bytes().Raw({1, 2, 3, 4, 5, 6, 7}).b, "FixedSizeDataArray"},
      {"RECT not a multiple",   B_RECT_TYPE,   Bytes().U32(0).U32(0).b,          "Unexpected numBytes 8/16"},
      {"CSTR no count",         B_STRING_TYPE, Bytes().b,                        "Read of numElements failed"},
      {"CSTR size zero",        B_STRING_TYPE, Bytes().U32(1).U32(0).b,          "Element size was zero!"},
      {"CSTR size too large",   B_STRING_TYPE, Bytes().U32(1).U32(10).Raw("abc").b, "Element size was too large!"},
      {"CSTR size wraps",       B_STRING_TYPE, Bytes().U32(1).U32(0xFFFFFFFF).Raw("abc").b, "Element size was too large!"},
      {"CSTR missing size",     B_STRING_TYPE, Bytes().U32(2).U32(2).Raw({'a', 0}).b, "Read of element size failed"},
      // A count no payload could hold must not size a reservation.
      {"CSTR absurd count",     B_STRING_TYPE, Bytes().U32(0xFFFFFFFF).U32(2).Raw({'a', 0}).b, "Read of element size failed"},
      {"RAWT no count",         B_RAW_TYPE,    Bytes().b,                        "Error reading numItems"},
      {"RAWT missing size",     B_RAW_TYPE,    Bytes().U32(2).U32(1).Raw({1}).b, "Error reading item size"},
      {"RAWT size too large",   B_RAW_TYPE,    Bytes().U32(1).U32(0xFFFFFFFC).Raw({1}).b, "Item size too large"},
      {"MSGG short size",       B_MESSAGE_TYPE, Bytes().Raw({1, 2, 3}).b,        "Read of sub-message size failed"},
      {"MSGG size too large",   B_MESSAGE_TYPE, Bytes().U32(0xFFFFFFFF).U32(0).b, "Sub-message size too large"},
      {"MSGG empty message",    B_MESSAGE_TYPE, Bytes().U32(0).b,                "Sub-message unflatten failed"},
      {"MSGG bad protocol",     B_MESSAGE_TYPE, Bytes().U32(12).U32(0x50303030).U32(0).U32(0).b, "Sub-message unflatten failed"},
      // Outside bytes never become pointers or tags.
      {"PNTR",                  B_POINTER_TYPE, Bytes().U32(0x1000).U32(0).b,    "PointerDataArray"},
      {"MTAG",                  B_TAG_TYPE,     Bytes().U32(0x1000).U32(0).b,    "TagDataArray:Unflatten()"},
   };
   for (const Case& c : cases)
   {
      AbstractDataArrayRef a = CreateFieldArrayForTypeCode(c.tc);
      ASSERT_NE(a(), nullptr);
      ScopedLogRecorder log;
      const uint8 dummy = 0;
      EXPECT_EQ(a()->Unflatten(c.bytes.empty() ? &dummy : c.bytes.data(), (uint32)c.bytes.size()), STATUS_ERROR) << c.name;
      EXPECT_GT(log->CountContaining(c.logged), 0u) << c.name;
   }
}

// The flattened form of a chain of (depth) messages, each holding the next under "m".
std::vector<uint8> NestedMessageBytes(uint32 depth)
{
   std::vector<uint8> inner = Bytes().Raw({0x30, 0x30, 0x4D, 0x50}).U32(0).U32(0).b;
   for (uint32 i=1; i<depth; i++)
   {
      const std::vector<uint8> payload = Bytes().U32((uint32)inner.size()).Append(inner).b;
      inner = Bytes().Raw({0x30, 0x30, 0x4D, 0x50}).U32(i).U32(1).U32(2).Raw({'m', 0}).U32(B_MESSAGE_TYPE).U32((uint32)payload.size()).Append(payload).b;
   }
   return inner;
}

TEST(FieldArrayPayload, NestingIsCappedWhenReading)
{
   // A message array's payload at the cap reads; one level more is refused, not recursed into.
   struct Case {uint32 nestedLevels; StatusCode expected;};
   const Case cases[] = {{1, STATUS_OK}, {MESSAGE_MAX_NESTING_DEPTH, STATUS_OK}, {MESSAGE_MAX_NESTING_DEPTH+1, STATUS_ERROR}, {4*MESSAGE_MAX_NESTING_DEPTH, STATUS_ERROR}};
   for (const Case& c : cases)
   {
      const std::vector<uint8> msg = NestedMessageBytes(c.nestedLevels);
      const std::vector<uint8> payload = Bytes().U32((uint32)msg.size()).Append(msg).b;
      MessageDataArray a;
      EXPECT_EQ(a.Unflatten(payload.data(), (uint32)payload.size()), c.expected) << c.nestedLevels;
   }
   // The count is released on every path: a shallow read still works afterwards.
   const std::vector<uint8> msg = NestedMessageBytes(3);
   const std::vector<uint8> payload = Bytes().U32((uint32)msg.size()).Append(msg).b;
   MessageDataArray a;
   EXPECT_EQ(a.Unflatten(payload.data(), (uint32)payload.size()), STATUS_OK);
}

// ---- checksums ----

TEST(FieldArrayChecksum, PerClassRules)
{
   Int32DataArray longs;  for (int32 v : {5, 7}) ASSERT_EQ(longs.AddDataItem(&v, sizeof(v)), STATUS_OK);
   Int8DataArray bytes;   {const int8 v = -1; ASSERT_EQ(bytes.AddDataItem(&v, sizeof(v)), STATUS_OK);}
   BoolDataArray bools;   for (bool v : {false, true}) ASSERT_EQ(bools.AddDataItem(&v, sizeof(v)), STATUS_OK);
   PointerDataArray ptrs; {const void* p = &ptrs; ASSERT_EQ(ptrs.AddDataItem(&p, sizeof(p)), STATUS_OK);}
   TagDataArray tags;     {const RefCountableRef t = NewTag(); ASSERT_EQ(tags.AddDataItem(&t, sizeof(t)), STATUS_OK);}
   StringDataArray strs;  {const String s("hi"); ASSERT_EQ(strs.AddDataItem(&s, sizeof(s)), STATUS_OK);}
   DoubleDataArray dbls;  {const double d = 2.5; ASSERT_EQ(dbls.AddDataItem(&d, sizeof(d)), STATUS_OK);}
   ByteBufferDataArray raw; {const FlatCountableRef b = NewBuffer({1, 2, 3}), none; ASSERT_EQ(raw.AddDataItem(&none, sizeof(none)), STATUS_OK); ASSERT_EQ(raw.AddDataItem(&b, sizeof(b)), STATUS_OK);}
   MessageDataArray msgs; {const MessageRef m = NewMessage(3, 4), none; ASSERT_EQ(msgs.AddDataItem(&m, sizeof(m)), STATUS_OK); ASSERT_EQ(msgs.AddDataItem(&none, sizeof(none)), STATUS_OK);}
   const uint8 rawBytes[3] = {1, 2, 3};

   struct Case {const char* name; const AbstractDataArray* a; uint32 expected;};
   const Case cases[] = {
      {"LONG", &longs, 0x4C4F4E47u + 2 + 1*5 + 2*7},
      {"BYTE", &bytes, 0x42595445u + 1 + 0xFFFFFFFFu},
      {"BOOL", &bools, 0x424F4F4Cu + 2 + 0 + 2*1},
      {"PNTR", &ptrs,  0x504E5452u + 1},
      {"MTAG", &tags,  0x4D544147u + 1},
      {"CSTR", &strs,  0x43535452u + 1 + String("hi").CalculateChecksum()},
      {"DBLE", &dbls,  0x44424C45u + 1 + CalculateChecksumForDouble(2.5)},
      {"RAWT", &raw,   0x52415754u + 2 + 2*CalculateChecksum(rawBytes, 3)},
      {"MSGG", &msgs,  0x4D534747u + 2 + msgs.ItemAt(0)()->CalculateChecksum(false)},
   };
   for (const Case& c : cases) EXPECT_EQ(c.a->CalculateChecksum(false), c.expected) << c.name;

   // The same bytes under another code give another checksum.
   ByteBufferDataArray other;
   other = raw;
   other.SetTypeCode(0x61626364);
   EXPECT_NE(other.CalculateChecksum(false), raw.CalculateChecksum(false));
}

// ---- dumps ----

TEST(FieldArrayDump, LinesPerValue)
{
   Int32DataArray longs;   for (int32 v : {5, -7}) ASSERT_EQ(longs.AddDataItem(&v, sizeof(v)), STATUS_OK);
   BoolDataArray bools;    {const bool v = true; ASSERT_EQ(bools.AddDataItem(&v, sizeof(v)), STATUS_OK);}
   Int64DataArray i64s;    {const int64 v = -5000000000LL; ASSERT_EQ(i64s.AddDataItem(&v, sizeof(v)), STATUS_OK);}
   FloatDataArray floats;  {const float v = 1.5f; ASSERT_EQ(floats.AddDataItem(&v, sizeof(v)), STATUS_OK);}
   PointDataArray points;  {const Point p(1.0f, 2.0f); ASSERT_EQ(points.AddDataItem(&p, sizeof(p)), STATUS_OK);}
   RectDataArray rects;    {const Rect r; ASSERT_EQ(rects.AddDataItem(&r, sizeof(r)), STATUS_OK);}
   StringDataArray strs;   {const String s("abc"); ASSERT_EQ(strs.AddDataItem(&s, sizeof(s)), STATUS_OK);}
   ByteBufferDataArray raw;
   {
      std::vector<uint8> twelve; for (uint8 i=0; i<12; i++) twelve.push_back(i);
      const FlatCountableRef b12(new ByteBuffer(12, twelve.data())), b0 = NewBuffer({}), b2 = NewBuffer({0xAB, 0x01}), none;
      for (const FlatCountableRef* r : {&b12, &b0, &b2, &none}) ASSERT_EQ(raw.AddDataItem(r, sizeof(*r)), STATUS_OK);
   }
   MessageDataArray msgs;  {const MessageRef m(new Message(0x4C4F4E47)), none; ASSERT_EQ(msgs.AddDataItem(&m, sizeof(m)), STATUS_OK); ASSERT_EQ(msgs.AddDataItem(&none, sizeof(none)), STATUS_OK);}

   struct Case {const char* name; const AbstractDataArray* a; int indent; std::string expected;};
   const Case cases[] = {
      {"LONG", &longs,  0, "    0. [5]\n    1. [-7]\n"},
      {"BOOL", &bools,  2, "      0. [1]\n"},
      {"LLNG", &i64s,   0, "    0. [-5000000000]\n"},
      {"FLOT", &floats, 0, "    0. [1.500000]\n"},
      {"BPNT", &points, 0, "    0. Point: 1.000000 2.000000\n"},
      {"RECT", &rects,  0, "    0. Rect: leftTop=(0.000000,0.000000) rightBottom=(-1.000000,-1.000000)\n"},
      {"CSTR", &strs,   1, "     0. [abc]\n"},
      {"RAWT", &raw,    0, "    0. [flattenedSize=12] [00 01 02 03 04 05 06 07 08 09 ...]\n"
                           "    1. [flattenedSize=0] \n"
                           "    2. [flattenedSize=2] [ab 01]\n"
                           "    3. [NULL]\n"},
      {"MSGG", &msgs,   0, "    0. [what='LONG' (1280265799/0x4c4f4e47), flattenedSize=12, numFields=0]\n"
                           "    1. [NULL]\n"},
   };
   for (const Case& c : cases)
   {
      String s;
      c.a->AddToString(s, 0, c.indent);
      EXPECT_EQ(std::string(s.Cstr()), c.expected) << c.name;
   }

   TagDataArray tags;
   const RefCountableRef t = NewTag();
   ASSERT_EQ(tags.AddDataItem(&t, sizeof(t)), STATUS_OK);
   char expected[64];
   snprintf(expected, sizeof(expected), "    0. %p\n", static_cast<const void*>(t()));
   String s;
   tags.AddToString(s, 0, 0);
   EXPECT_STREQ(s.Cstr(), expected);
}

TEST(FieldArrayDump, NestedMessageRecursesOnlyWhenAllowed)
{
   MessageDataArray msgs;
   const MessageRef m = NewMessage(0, 3);
   ASSERT_EQ(msgs.AddDataItem(&m, sizeof(m)), STATUS_OK);
   String shallow, deep;
   msgs.AddToString(shallow, 0, 0);
   msgs.AddToString(deep, 1, 0);
   EXPECT_EQ(std::string(shallow.Cstr()), "    0. [what='?\?\?\?' (0/0x0), flattenedSize=30, numFields=1]\n");
   EXPECT_GT(deep.Length(), shallow.Length());
   EXPECT_EQ(std::string(deep.Cstr()).find(shallow.Cstr()), 0u);
}

// ---- programming errors ----

TEST(FieldArrayDeathTest, OperationsThatMustNeverRun)
{
   TagDataArray tags;
   uint8 buf[16];
   EXPECT_ASSERTION(tags.Flatten(buf), "Message::TagDataArray:Flatten\\(\\)  This method should never be called!");
   BoolDataArray bools;
   EXPECT_ASSERTION(bools.ConvertToNetworkByteOrder(buf, buf, 1), "BoolDataArray::ConvertToNetworkByteOrder should never be called");
   EXPECT_ASSERTION(bools.ConvertFromNetworkByteOrder(buf, buf, 1), "BoolDataArray::ConvertFromNetworkByteOrder should never be called");
   PointerDataArray ptrs;
   EXPECT_ASSERTION(ptrs.ConvertToNetworkByteOrder(buf, buf, 1), "PointerDataArray::ConvertToNetworkByteOrder should never be called");
}

}  // namespace
