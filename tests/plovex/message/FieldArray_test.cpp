// Field arrays: copies and equality, checksums, dumps and the operations that must never run.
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
   EXPECT_TRUE(longs({1, 2})()->IsEqualTo(longs({2, 1})(), false));  // counts only
   EXPECT_FALSE(longs({1, 2})()->IsEqualTo(longs({1})(), false));
   EXPECT_TRUE(longs({})()->IsEqualTo(longs({})(), true));

   // Different type codes are never equal, even empty.
   Int16DataArray shorts;
   FloatDataArray floats;
   EXPECT_FALSE(longs({})()->IsEqualTo(&shorts, false));
   ByteBufferDataArray rawA, rawB;
   rawB.SetTypeCode(0x61626364);
   EXPECT_FALSE(rawA.IsEqualTo(&rawB, true));
   EXPECT_FALSE(floats.IsEqualTo(nullptr, false));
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
   EXPECT_EQ(rc()->TypeCode(), 0x61626364u);  // the code travels with the copy
   EXPECT_EQ(static_cast<ByteBufferDataArray*>(rc())->ItemAt(0)(), b());
}

TEST(FieldArrayCopies, CloneFailsCleanlyWhenMemoryRunsOut)
{
   StringDataArray strs;
   for (int i = 0; i < 6; i++)
   {
      const String s = StringTraits::Sample(i);
      ASSERT_EQ(strs.AddDataItem(&s, sizeof(s)), STATUS_OK);
   }
   // Whichever allocation fails, the clone is either whole or absent, never short.
   for (uint32 n = 1; n < 12; n++)
   {
      SetAllocationFailureCountdown(n);
      AbstractDataArrayRef c = strs.Clone();
      SetAllocationFailureCountdown(0);
      if (c())
      {
         EXPECT_TRUE(c()->IsEqualTo(&strs, true)) << n;
      }
   }
}

// ---- checksums ----

TEST(FieldArrayChecksum, PerClassRules)
{
   Int32DataArray longs;
   for (int32 v : {5, 7}) ASSERT_EQ(longs.AddDataItem(&v, sizeof(v)), STATUS_OK);
   Int8DataArray bytes;
   {
      const int8 v = -1;
      ASSERT_EQ(bytes.AddDataItem(&v, sizeof(v)), STATUS_OK);
   }
   BoolDataArray bools;
   for (bool v : {false, true}) ASSERT_EQ(bools.AddDataItem(&v, sizeof(v)), STATUS_OK);
   PointerDataArray ptrs;
   {
      const void* p = &ptrs;
      ASSERT_EQ(ptrs.AddDataItem(&p, sizeof(p)), STATUS_OK);
   }
   TagDataArray tags;
   {
      const RefCountableRef t = NewTag();
      ASSERT_EQ(tags.AddDataItem(&t, sizeof(t)), STATUS_OK);
   }
   StringDataArray strs;
   {
      const String s("hi");
      ASSERT_EQ(strs.AddDataItem(&s, sizeof(s)), STATUS_OK);
   }
   DoubleDataArray dbls;
   {
      const double d = 2.5;
      ASSERT_EQ(dbls.AddDataItem(&d, sizeof(d)), STATUS_OK);
   }
   ByteBufferDataArray raw;
   {
      const FlatCountableRef b = NewBuffer({1, 2, 3}), none;
      ASSERT_EQ(raw.AddDataItem(&none, sizeof(none)), STATUS_OK);
      ASSERT_EQ(raw.AddDataItem(&b, sizeof(b)), STATUS_OK);
   }
   MessageDataArray msgs;
   {
      const MessageRef m = NewMessage(3, 4), none;
      ASSERT_EQ(msgs.AddDataItem(&m, sizeof(m)), STATUS_OK);
      ASSERT_EQ(msgs.AddDataItem(&none, sizeof(none)), STATUS_OK);
   }
   const uint8 rawBytes[3] = {1, 2, 3};

   struct Case
   {
      const char* name;
      const AbstractDataArray* a;
      uint32 expected;
   };
   const Case cases[] = {
      {"LONG", &longs, 0x4C4F4E47u + 2 + 1 * 5 + 2 * 7},
      {"BYTE", &bytes, 0x42595445u + 1 + 0xFFFFFFFFu},
      {"BOOL", &bools, 0x424F4F4Cu + 2 + 0 + 2 * 1},
      {"PNTR", &ptrs, 0x504E5452u + 1},
      {"MTAG", &tags, 0x4D544147u + 1},
      {"CSTR", &strs, 0x43535452u + 1 + String("hi").CalculateChecksum()},
      {"DBLE", &dbls, 0x44424C45u + 1 + CalculateChecksumForDouble(2.5)},
      {"RAWT", &raw, 0x52415754u + 2 + 2 * CalculateChecksum(rawBytes, 3)},
      {"MSGG", &msgs, 0x4D534747u + 2 + msgs.ItemAt(0)()->CalculateChecksum(false)},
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
   Int32DataArray longs;
   for (int32 v : {5, -7}) ASSERT_EQ(longs.AddDataItem(&v, sizeof(v)), STATUS_OK);
   BoolDataArray bools;
   {
      const bool v = true;
      ASSERT_EQ(bools.AddDataItem(&v, sizeof(v)), STATUS_OK);
   }
   Int64DataArray i64s;
   {
      const int64 v = -5000000000LL;
      ASSERT_EQ(i64s.AddDataItem(&v, sizeof(v)), STATUS_OK);
   }
   FloatDataArray floats;
   {
      const float v = 1.5f;
      ASSERT_EQ(floats.AddDataItem(&v, sizeof(v)), STATUS_OK);
   }
   PointDataArray points;
   {
      const Point p(1.0f, 2.0f);
      ASSERT_EQ(points.AddDataItem(&p, sizeof(p)), STATUS_OK);
   }
   RectDataArray rects;
   {
      const Rect r;
      ASSERT_EQ(rects.AddDataItem(&r, sizeof(r)), STATUS_OK);
   }
   StringDataArray strs;
   {
      const String s("abc");
      ASSERT_EQ(strs.AddDataItem(&s, sizeof(s)), STATUS_OK);
   }
   ByteBufferDataArray raw;
   {
      std::vector<uint8> twelve;
      for (uint8 i = 0; i < 12; i++) twelve.push_back(i);
      const FlatCountableRef b12(new ByteBuffer(12, twelve.data())), b0 = NewBuffer({}), b2 = NewBuffer({0xAB, 0x01}),
                                                                     none;
      for (const FlatCountableRef* r : {&b12, &b0, &b2, &none}) ASSERT_EQ(raw.AddDataItem(r, sizeof(*r)), STATUS_OK);
   }
   MessageDataArray msgs;
   {
      const MessageRef m(new Message(0x4C4F4E47)), none;
      ASSERT_EQ(msgs.AddDataItem(&m, sizeof(m)), STATUS_OK);
      ASSERT_EQ(msgs.AddDataItem(&none, sizeof(none)), STATUS_OK);
   }

   struct Case
   {
      const char* name;
      const AbstractDataArray* a;
      int indent;
      std::string expected;
   };
   const Case cases[] = {
      {"LONG", &longs, 0, "    0. [5]\n    1. [-7]\n"},
      {"BOOL", &bools, 2, "      0. [1]\n"},
      {"LLNG", &i64s, 0, "    0. [-5000000000]\n"},
      {"FLOT", &floats, 0, "    0. [1.500000]\n"},
      {"BPNT", &points, 0, "    0. Point: 1.000000 2.000000\n"},
      {"RECT", &rects, 0, "    0. Rect: leftTop=(0.000000,0.000000) rightBottom=(-1.000000,-1.000000)\n"},
      {"CSTR", &strs, 1, "     0. [abc]\n"},
      {"RAWT", &raw, 0,
       "    0. [flattenedSize=12] [00 01 02 03 04 05 06 07 08 09 ...]\n"
       "    1. [flattenedSize=0] \n"
       "    2. [flattenedSize=2] [ab 01]\n"
       "    3. [NULL]\n"},
      {"MSGG", &msgs, 0,
       "    0. [what='LONG' (1280265799/0x4c4f4e47), flattenedSize=12, numFields=0]\n"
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
   EXPECT_ASSERTION(bools.ConvertToNetworkByteOrder(buf, buf, 1),
                    "BoolDataArray::ConvertToNetworkByteOrder should never be called");
   EXPECT_ASSERTION(bools.ConvertFromNetworkByteOrder(buf, buf, 1),
                    "BoolDataArray::ConvertFromNetworkByteOrder should never be called");
   PointerDataArray ptrs;
   EXPECT_ASSERTION(ptrs.ConvertToNetworkByteOrder(buf, buf, 1),
                    "PointerDataArray::ConvertToNetworkByteOrder should never be called");
}

}  // namespace
