// Field arrays: clones and pools of every class, and the per-class properties.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "message/Message.h"
#include "message/FieldArrays.h"
#include "util/Logging.h"
#include "TestSupport.h"
#include "FieldArrayTestSupport.h"

#include <unistd.h>

using namespace plovex;
using namespace fieldarray_test;
using plovex_test::ScopedLogRecorder;

namespace {

TYPED_TEST_SUITE(FieldArrayItems, AllArrayTraits);

TYPED_TEST(FieldArrayItems, CloneIsPrivateAndEqual)
{
   typedef typename TypeParam::Item Item;
   typename TypeParam::Array a;
   for (int i = 0; i < 3; i++)
   {
      const Item v = TypeParam::Sample(i);
      ASSERT_EQ(a.AddDataItem(&v, sizeof(v)), STATUS_OK);
   }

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
   for (int i = 0; i < 3; i++)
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
   for (int i = 0; i < 5; i++)
   {
      held.push_back(AbstractDataArrayRef(GetFieldArrayPool<ByteBufferDataArray>().ObtainObject()));
      ASSERT_NE(held.back()(), nullptr);
      EXPECT_EQ(held.back()()->TypeCode(), B_RAW_TYPE);
   }
}

TEST(FieldArrayPools, CreateByTypeCodePicksTheClass)
{
   struct Case
   {
      uint32 tc;
      bool (*isRightClass)(AbstractDataArray*);
   };
   const Case cases[] = {
      {B_BOOL_TYPE, [](AbstractDataArray* a) { return dynamic_cast<BoolDataArray*>(a) != nullptr; }},
      {B_INT8_TYPE, [](AbstractDataArray* a) { return dynamic_cast<Int8DataArray*>(a) != nullptr; }},
      {B_INT16_TYPE, [](AbstractDataArray* a) { return dynamic_cast<Int16DataArray*>(a) != nullptr; }},
      {B_INT32_TYPE, [](AbstractDataArray* a) { return dynamic_cast<Int32DataArray*>(a) != nullptr; }},
      {B_INT64_TYPE, [](AbstractDataArray* a) { return dynamic_cast<Int64DataArray*>(a) != nullptr; }},
      {B_FLOAT_TYPE, [](AbstractDataArray* a) { return dynamic_cast<FloatDataArray*>(a) != nullptr; }},
      {B_DOUBLE_TYPE, [](AbstractDataArray* a) { return dynamic_cast<DoubleDataArray*>(a) != nullptr; }},
      {B_POINTER_TYPE, [](AbstractDataArray* a) { return dynamic_cast<PointerDataArray*>(a) != nullptr; }},
      {B_POINT_TYPE, [](AbstractDataArray* a) { return dynamic_cast<PointDataArray*>(a) != nullptr; }},
      {B_RECT_TYPE, [](AbstractDataArray* a) { return dynamic_cast<RectDataArray*>(a) != nullptr; }},
      {B_STRING_TYPE, [](AbstractDataArray* a) { return dynamic_cast<StringDataArray*>(a) != nullptr; }},
      {B_MESSAGE_TYPE, [](AbstractDataArray* a) { return dynamic_cast<MessageDataArray*>(a) != nullptr; }},
      {B_TAG_TYPE, [](AbstractDataArray* a) { return dynamic_cast<TagDataArray*>(a) != nullptr; }},
      {B_RAW_TYPE, [](AbstractDataArray* a) { return dynamic_cast<ByteBufferDataArray*>(a) != nullptr; }},
      {B_ANY_TYPE, [](AbstractDataArray* a) { return dynamic_cast<ByteBufferDataArray*>(a) != nullptr; }},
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
   Int32DataArray i32;
   PointerDataArray ptr;
   TagDataArray tag;
   StringDataArray str;
   ByteBufferDataArray raw;
   MessageDataArray msg;
   RectDataArray rect;
   BoolDataArray b;
   const String s("abcd");
   ASSERT_EQ(str.AddDataItem(&s, sizeof(s)), STATUS_OK);
   const FlatCountableRef bufs[2] = {NewBuffer({1, 2, 3}), FlatCountableRef()};
   for (const FlatCountableRef& r : bufs) ASSERT_EQ(raw.AddDataItem(&r, sizeof(r)), STATUS_OK);
   const MessageRef m(new Message(7));
   ASSERT_EQ(msg.AddDataItem(&m, sizeof(m)), STATUS_OK);

   struct Case
   {
      const char* name;
      const AbstractDataArray* a;
      uint32 itemSize;
      bool fixed;
      bool flattenable;
   };
   const Case cases[] = {
      {"LONG", &i32, 4, true, true},
      {"BOOL", &b, 1, true, true},
      {"RECT", &rect, 16, true, true},
      {"PNTR", &ptr, sizeof(void*), true, false},
      {"MTAG", &tag, sizeof(RefCountableRef), true, false},
      {"CSTR", &str, 5, false, true},   // length + 1
      {"RAWT", &raw, 3, false, true},   // the buffer's flattened size
      {"MSGG", &msg, 12, false, true},  // an empty message's flattened size
   };
   for (const Case& c : cases)
   {
      EXPECT_EQ(c.a->GetItemSize(0), c.itemSize) << c.name;
      EXPECT_EQ(c.a->ElementsAreFixedSize(), c.fixed) << c.name;
      EXPECT_EQ(c.a->IsFlattenable(), c.flattenable) << c.name;
      EXPECT_FALSE(c.a->IsFixedSize()) << c.name;
   }
   EXPECT_EQ(raw.GetItemSize(1), 0u);  // an empty reference
}

}  // namespace
