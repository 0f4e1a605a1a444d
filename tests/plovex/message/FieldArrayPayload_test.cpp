// Field arrays: each class's own payload (size, writer, reader with its refusals).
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

// ---- payloads ----

template <class Traits> class FieldArrayPayload : public ::testing::Test
{};
typedef ::testing::Types<Int8Traits, BoolTraits, Int16Traits, Int32Traits, Int64Traits, FloatTraits, DoubleTraits,
                         PointTraits, RectTraits, StringTraits, MessageTraits, RawTraits>
   FlattenableArrayTraits;
TYPED_TEST_SUITE(FieldArrayPayload, FlattenableArrayTraits);

TYPED_TEST(FieldArrayPayload, RoundTripIncludingWrappedStorage)
{
   typedef typename TypeParam::Item Item;
   typename TypeParam::Array a;
   // Appends then prepends leave the values in two runs of the ring buffer.
   for (int i = 0; i < 2; i++)
   {
      const Item v = TypeParam::Sample(i);
      ASSERT_EQ(a.AddDataItem(&v, sizeof(v)), STATUS_OK);
   }
   for (int i = 2; i < 4; i++)
   {
      const Item v = TypeParam::Sample(i);
      ASSERT_EQ(a.PrependDataItem(&v, sizeof(v)), STATUS_OK);
   }

   const std::vector<uint8> flat = FlattenOf(a);
   typename TypeParam::Array back;
   const Item stale = TypeParam::Sample(0);
   ASSERT_EQ(back.AddDataItem(&stale, sizeof(stale)), STATUS_OK);  // reading replaces old values
   ASSERT_EQ(back.Unflatten(flat.data(), (uint32) flat.size()), STATUS_OK);
   EXPECT_TRUE(back.IsEqualTo(&a, true));
   EXPECT_EQ(FlattenOf(back), flat);
}

TEST(FieldArrayPayload, ExactBytes)
{
   Int32DataArray longs;
   for (int32 v : {5, -1}) ASSERT_EQ(longs.AddDataItem(&v, sizeof(v)), STATUS_OK);
   Int16DataArray shorts;
   for (int16 v : {0x0102, -2}) ASSERT_EQ(shorts.AddDataItem(&v, sizeof(v)), STATUS_OK);
   BoolDataArray bools;
   for (bool v : {true, false, true}) ASSERT_EQ(bools.AddDataItem(&v, sizeof(v)), STATUS_OK);
   FloatDataArray floats;
   {
      const float f = 1.0f;
      ASSERT_EQ(floats.AddDataItem(&f, sizeof(f)), STATUS_OK);
   }
   PointDataArray points;
   {
      const Point p(1.0f, 2.0f);
      ASSERT_EQ(points.AddDataItem(&p, sizeof(p)), STATUS_OK);
   }
   StringDataArray strs;
   for (const char* s : {"ab", ""})
   {
      const String str(s);
      ASSERT_EQ(strs.AddDataItem(&str, sizeof(str)), STATUS_OK);
   }
   ByteBufferDataArray rawEmpty;
   {
      const FlatCountableRef none;
      ASSERT_EQ(rawEmpty.AddDataItem(&none, sizeof(none)), STATUS_OK);
   }
   ByteBufferDataArray raw;
   {
      const FlatCountableRef b = NewBuffer({7, 8});
      ASSERT_EQ(raw.AddDataItem(&b, sizeof(b)), STATUS_OK);
   }
   MessageDataArray msgs;
   {
      const MessageRef m(new Message(0));
      ASSERT_EQ(msgs.AddDataItem(&m, sizeof(m)), STATUS_OK);
   }
   StringDataArray noStrs;

   struct Case
   {
      const char* name;
      const AbstractDataArray* a;
      std::vector<uint8> expected;
   };
   const Case cases[] = {
      {"LONG", &longs, Bytes().U32(5).U32(0xFFFFFFFF).b},
      {"SHRT", &shorts, Bytes().Raw({0x02, 0x01, 0xFE, 0xFF}).b},
      {"BOOL", &bools, Bytes().Raw({1, 0, 1}).b},
      {"FLOT", &floats, Bytes().Raw({0x00, 0x00, 0x80, 0x3F}).b},
      {"BPNT", &points, Bytes().Raw({0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40}).b},
      {"CSTR", &strs, Bytes().U32(2).U32(3).Raw({'a', 'b', 0}).U32(1).Raw({0}).b},
      {"CSTR0", &noStrs, Bytes().U32(0).b},
      {"RAWT0", &rawEmpty, Bytes().U32(1).U32(0).b},
      {"RAWT", &raw, Bytes().U32(1).U32(2).Raw({7, 8}).b},
      {"MSGG", &msgs, Bytes().U32(12).Raw({0x30, 0x30, 0x4D, 0x50}).U32(0).U32(0).b},
   };
   for (const Case& c : cases)
   {
      EXPECT_EQ(c.a->FlattenedSize(), (uint32) c.expected.size()) << c.name;
      EXPECT_EQ(FlattenOf(*c.a), c.expected) << c.name;
   }
}

TEST(FieldArrayPayload, ReaderAcceptsAndNormalises)
{
   // Any non-zero byte is true.
   BoolDataArray bools;
   const std::vector<uint8> b = Bytes().Raw({0, 2, 0xFF}).b;
   ASSERT_EQ(bools.Unflatten(b.data(), (uint32) b.size()), STATUS_OK);
   ASSERT_EQ(bools.GetNumItems(), 3u);
   EXPECT_FALSE(bools.ItemAt(0));
   EXPECT_TRUE(bools.ItemAt(1));
   EXPECT_TRUE(bools.ItemAt(2));

   // Empty payloads of the fixed-size kinds are empty fields.
   Int64DataArray i64;
   PointDataArray pts;
   MessageDataArray msgs;
   EXPECT_EQ(i64.Unflatten(b.data(), 0), STATUS_OK);
   EXPECT_EQ(pts.Unflatten(b.data(), 0), STATUS_OK);
   EXPECT_EQ(msgs.Unflatten(b.data(), 0), STATUS_OK);

   // A string stops at its first zero byte, and at its size when it has none; trailing bytes are ignored.
   StringDataArray strs;
   const std::vector<uint8> s = Bytes().U32(2).U32(3).Raw({'a', 0, 'b'}).U32(3).Raw({'x', 'y', 'z'}).Raw({9, 9, 9}).b;
   ASSERT_EQ(strs.Unflatten(s.data(), (uint32) s.size()), STATUS_OK);
   ASSERT_EQ(strs.GetNumItems(), 2u);
   EXPECT_STREQ(strs.ItemAt(0).Cstr(), "a");
   EXPECT_STREQ(strs.ItemAt(1).Cstr(), "xyz");

   // Raw data keeps the entry's code; a zero-size item is an empty buffer.
   ByteBufferDataArray raw;
   raw.SetTypeCode(0x61626364);
   const std::vector<uint8> r = Bytes().U32(2).U32(0).U32(1).Raw({5}).b;
   ASSERT_EQ(raw.Unflatten(r.data(), (uint32) r.size()), STATUS_OK);
   EXPECT_EQ(raw.TypeCode(), 0x61626364u);
   ASSERT_EQ(raw.GetNumItems(), 2u);
   const ByteBuffer* b0 = dynamic_cast<const ByteBuffer*>(raw.ItemAt(0)());
   ASSERT_NE(b0, nullptr);
   EXPECT_EQ(b0->GetNumBytes(), 0u);
   EXPECT_EQ(raw.GetItemSize(1), 1u);
}

TEST(FieldArrayPayload, ReaderRefusesMalformedPayloads)
{
   struct Case
   {
      const char* name;
      uint32 tc;
      std::vector<uint8> bytes;
      const char* logged;
   };
   const Case cases[] = {
      {"LONG not a multiple", B_INT32_TYPE, Bytes().Raw({1, 2, 3, 4, 5, 6}).b, "Unexpected numBytes 6/4"},
      {"DBLE not a multiple", B_DOUBLE_TYPE, Bytes().Raw({1, 2, 3}).b, "Unexpected numBytes 3/8"},
      {"BPNT not a multiple", B_POINT_TYPE, Bytes().Raw({1, 2, 3, 4, 5, 6, 7}).b, "FixedSizeDataArray"},
      {"RECT not a multiple", B_RECT_TYPE, Bytes().U32(0).U32(0).b, "Unexpected numBytes 8/16"},
      {"CSTR no count", B_STRING_TYPE, Bytes().b, "Read of numElements failed"},
      {"CSTR size zero", B_STRING_TYPE, Bytes().U32(1).U32(0).b, "Element size was zero!"},
      {"CSTR size too large", B_STRING_TYPE, Bytes().U32(1).U32(10).Raw("abc").b, "Element size was too large!"},
      {"CSTR size wraps", B_STRING_TYPE, Bytes().U32(1).U32(0xFFFFFFFF).Raw("abc").b, "Element size was too large!"},
      {"CSTR missing size", B_STRING_TYPE, Bytes().U32(2).U32(2).Raw({'a', 0}).b, "Read of element size failed"},
      // A count no payload could hold must not size a reservation.
      {"CSTR absurd count", B_STRING_TYPE, Bytes().U32(0xFFFFFFFF).U32(2).Raw({'a', 0}).b,
       "Read of element size failed"},
      {"RAWT no count", B_RAW_TYPE, Bytes().b, "Error reading numItems"},
      {"RAWT missing size", B_RAW_TYPE, Bytes().U32(2).U32(1).Raw({1}).b, "Error reading item size"},
      {"RAWT size too large", B_RAW_TYPE, Bytes().U32(1).U32(0xFFFFFFFC).Raw({1}).b, "Item size too large"},
      {"MSGG short size", B_MESSAGE_TYPE, Bytes().Raw({1, 2, 3}).b, "Read of sub-message size failed"},
      {"MSGG size too large", B_MESSAGE_TYPE, Bytes().U32(0xFFFFFFFF).U32(0).b, "Sub-message size too large"},
      {"MSGG empty message", B_MESSAGE_TYPE, Bytes().U32(0).b, "Sub-message unflatten failed"},
      {"MSGG bad protocol", B_MESSAGE_TYPE, Bytes().U32(12).U32(0x50303030).U32(0).U32(0).b,
       "Sub-message unflatten failed"},
      // Outside bytes never become pointers or tags.
      {"PNTR", B_POINTER_TYPE, Bytes().U32(0x1000).U32(0).b, "PointerDataArray"},
      {"MTAG", B_TAG_TYPE, Bytes().U32(0x1000).U32(0).b, "TagDataArray:Unflatten()"},
   };
   for (const Case& c : cases)
   {
      AbstractDataArrayRef a = CreateFieldArrayForTypeCode(c.tc);
      ASSERT_NE(a(), nullptr);
      ScopedLogRecorder log;
      const uint8 dummy = 0;
      EXPECT_EQ(a()->Unflatten(c.bytes.empty() ? &dummy : c.bytes.data(), (uint32) c.bytes.size()), STATUS_ERROR)
         << c.name;
      EXPECT_GT(log->CountContaining(c.logged), 0u) << c.name;
   }
}

// The flattened form of a chain of (depth) messages, each holding the next under "m".
std::vector<uint8> NestedMessageBytes(uint32 depth)
{
   std::vector<uint8> inner = Bytes().Raw({0x30, 0x30, 0x4D, 0x50}).U32(0).U32(0).b;
   for (uint32 i = 1; i < depth; i++)
   {
      const std::vector<uint8> payload = Bytes().U32((uint32) inner.size()).Append(inner).b;
      inner                            = Bytes()
                 .Raw({0x30, 0x30, 0x4D, 0x50})
                 .U32(i)
                 .U32(1)
                 .U32(2)
                 .Raw({'m', 0})
                 .U32(B_MESSAGE_TYPE)
                 .U32((uint32) payload.size())
                 .Append(payload)
                 .b;
   }
   return inner;
}

TEST(FieldArrayPayload, NestingIsCappedWhenReading)
{
   // A message array's payload at the cap reads; one level more is refused, not recursed into.
   struct Case
   {
      uint32 nestedLevels;
      StatusCode expected;
   };
   const Case cases[] = {{1, STATUS_OK},
                         {MESSAGE_MAX_NESTING_DEPTH, STATUS_OK},
                         {MESSAGE_MAX_NESTING_DEPTH + 1, STATUS_ERROR},
                         {4 * MESSAGE_MAX_NESTING_DEPTH, STATUS_ERROR}};
   for (const Case& c : cases)
   {
      const std::vector<uint8> msg     = NestedMessageBytes(c.nestedLevels);
      const std::vector<uint8> payload = Bytes().U32((uint32) msg.size()).Append(msg).b;
      MessageDataArray a;
      EXPECT_EQ(a.Unflatten(payload.data(), (uint32) payload.size()), c.expected) << c.nestedLevels;
   }
   // The count is released on every path: a shallow read still works afterwards.
   const std::vector<uint8> msg     = NestedMessageBytes(3);
   const std::vector<uint8> payload = Bytes().U32((uint32) msg.size()).Append(msg).b;
   MessageDataArray a;
   EXPECT_EQ(a.Unflatten(payload.data(), (uint32) payload.size()), STATUS_OK);
}

}  // namespace
