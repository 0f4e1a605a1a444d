#include <gtest/gtest.h>

#include <string>

#include "zlib/ZLibUtilityFunctions.h"
#include "message/Message.h"
#include "message/FieldArrays.h"

using namespace plovex;

namespace {

const uint32 kWhat = 0x4D415050;  // 'MAPP'

// A message of the kind the project files hold: nested records, strings, numbers, raw bytes.
MessageRef BigMessage()
{
   MessageRef msg = GetMessageFromPool(kWhat);
   EXPECT_NE(msg(), nullptr);
   for (int32 i = 0; i < 60; i++)
   {
      MessageRef node = GetMessageFromPool(1);
      EXPECT_EQ(node()->AddString("o_name", String("speaker node ") + String(std::to_string(i).c_str())), STATUS_OK);
      EXPECT_EQ(node()->AddInt32("sn_id", i), STATUS_OK);
      EXPECT_EQ(node()->AddFloat("sl_wgt", 0.25f * static_cast<float>(i)), STATUS_OK);
      EXPECT_EQ(node()->AddPoint("sn_pos", Point(static_cast<float>(i), -1.5f)), STATUS_OK);
      EXPECT_EQ(msg()->AddMessage("data", node), STATUS_OK);
   }
   uint8 raw[600];
   for (uint32 i = 0; i < sizeof(raw); i++) raw[i] = static_cast<uint8>(i % 13);
   EXPECT_EQ(msg()->AddData("blob", B_RAW_TYPE, raw, sizeof(raw)), STATUS_OK);
   return msg;
}

MessageRef TinyMessage()
{
   MessageRef msg = GetMessageFromPool(kWhat);
   EXPECT_EQ(msg()->AddInt32("x", 1), STATUS_OK);
   return msg;
}

// A message whose "_zlib" item is given as bytes.
MessageRef WithZLibBytes(const uint8* bytes, uint32 numBytes)
{
   MessageRef msg            = GetMessageFromPool(kWhat);
   const Ref<ByteBuffer> buf = GetByteBufferFromPool(numBytes, bytes);
   EXPECT_NE(buf(), nullptr);
   EXPECT_EQ(msg()->AddFlat(PLOVEX_ZLIB_FIELD_NAME_STRING, FlatCountableRef(buf())), STATUS_OK);
   return msg;
}

void ExpectDeflatedForm(const MessageRef& deflated, uint32 what)
{
   ASSERT_NE(deflated(), nullptr);
   EXPECT_TRUE(IsMessageDeflated(deflated));
   EXPECT_EQ(deflated()->what, what);
   EXPECT_EQ(deflated()->GetNumNames(), 1u);
   EXPECT_EQ(deflated()->GetNumValuesInName(PLOVEX_ZLIB_FIELD_NAME_STRING, B_RAW_TYPE), 1u);

   // Its one item is an independent buffer, with no header of the caller's.
   const void* data = nullptr;
   uint32 numBytes  = 0;
   ASSERT_EQ(deflated()->FindData(PLOVEX_ZLIB_FIELD_NAME_STRING, B_RAW_TYPE, &data, &numBytes), STATUS_OK);
   ASSERT_GE(numBytes, 8u);
   EXPECT_EQ(memcmp(data, "cilz", 4), 0);
}

}  // namespace

TEST(ZLibMessageFunctions, DeflatedMessagesInflateToEqualMessages)
{
   struct Case
   {
      const char* name;
      MessageRef msg;
      int level;
      bool force;
      bool shrinks;
   };
   const Case cases[] = {
      {"big, level 6", BigMessage(), 6, false, true},   {"big, level 1", BigMessage(), 1, false, true},
      {"big, level 12", BigMessage(), 12, false, true}, {"big, stored, forced", BigMessage(), 0, true, false},
      {"tiny, forced", TinyMessage(), 6, true, false},  {"empty, forced", GetMessageFromPool(0), 9, true, false},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      const MessageRef deflated = DeflateMessage(c.msg, c.level, c.force);
      ASSERT_NE(deflated(), c.msg());
      ExpectDeflatedForm(deflated, c.msg()->what);
      if (c.shrinks)
      {
         EXPECT_LT(deflated()->FlattenedSize(), c.msg()->FlattenedSize());
      }

      const MessageRef inflated = InflateMessage(deflated);
      ASSERT_NE(inflated(), nullptr);
      EXPECT_NE(inflated(), deflated());
      EXPECT_TRUE(*inflated() == *c.msg());
      EXPECT_FALSE(IsMessageDeflated(inflated));

      // The wrapping also survives its own trip through the flattened form.
      MessageRef travelled       = GetMessageFromPool(0);
      const Ref<ByteBuffer> flat = deflated()->FlattenToByteBuffer();
      ASSERT_NE(flat(), nullptr);
      ASSERT_EQ(travelled()->UnflattenFromByteBuffer(*flat()), STATUS_OK);
      const MessageRef again = InflateMessage(travelled);
      ASSERT_NE(again(), nullptr);
      EXPECT_TRUE(*again() == *c.msg());
   }
}

TEST(ZLibMessageFunctions, DeflateGivesBackWhatItShouldNotWrap)
{
   EXPECT_EQ(DeflateMessage(MessageRef(), 6, true)(), nullptr);

   // Not worth it: a message that would not get smaller stays as it is.
   const MessageRef tiny = TinyMessage();
   EXPECT_EQ(DeflateMessage(tiny, 6, false)(), tiny());

   // Already deflated, whatever the type of its "_zlib" field, even with force.
   MessageRef stringField = GetMessageFromPool(kWhat);
   ASSERT_EQ(stringField()->AddString(PLOVEX_ZLIB_FIELD_NAME_STRING, "not compressed"), STATUS_OK);
   const MessageRef deflated = DeflateMessage(BigMessage(), 6, true);
   for (const MessageRef& m : {stringField, deflated})
   {
      EXPECT_EQ(DeflateMessage(m, 6, true)(), m());
      EXPECT_EQ(DeflateMessage(m, 6, false)(), m());
   }

   // A failure on the way hands the message back uncompressed.
   const MessageRef big = BigMessage();
   for (uint32 n = 1; n <= 4; n++)
   {
      SCOPED_TRACE(n);
      SetAllocationFailureCountdown(n);
      const MessageRef result = DeflateMessage(big, 6, true);
      SetAllocationFailureCountdown(0);
      ASSERT_NE(result(), nullptr);
      if (result() != big())
      {
         const MessageRef back = InflateMessage(result);
         ASSERT_NE(back(), nullptr);
         EXPECT_TRUE(*back() == *big());
      }
   }
}

TEST(ZLibMessageFunctions, InflateGivesBackMessagesWithoutAUsableItemAndFailsOnBadOnes)
{
   EXPECT_EQ(InflateMessage(MessageRef())(), nullptr);

   const MessageRef plain = BigMessage();
   EXPECT_EQ(InflateMessage(plain)(), plain());

   MessageRef stringField = GetMessageFromPool(kWhat);
   ASSERT_EQ(stringField()->AddString(PLOVEX_ZLIB_FIELD_NAME_STRING, "cilz"), STATUS_OK);
   EXPECT_EQ(InflateMessage(stringField)(), stringField());

   // An empty reference in the field (only a caller can put one there) is nothing to inflate through.
   MessageRef emptyItem     = GetMessageFromPool(kWhat);
   AbstractDataArray* array = emptyItem()->GetOrCreateArray(PLOVEX_ZLIB_FIELD_NAME_STRING, B_RAW_TYPE);
   ASSERT_NE(array, nullptr);
   ASSERT_EQ(array->AddDataItem(nullptr, sizeof(FlatCountableRef)), STATUS_OK);
   ASSERT_EQ(array->GetNumItems(), 1u);
   EXPECT_EQ(InflateMessage(emptyItem)(), emptyItem());

   MessageRef intField = GetMessageFromPool(kWhat);
   ASSERT_EQ(intField()->AddInt32(PLOVEX_ZLIB_FIELD_NAME_STRING, 5), STATUS_OK);
   EXPECT_EQ(InflateMessage(intField)(), intField());

   // A present byte buffer that is not a good compressed message makes the call fail.
   const MessageRef good = DeflateMessage(BigMessage(), 6, true);
   const void* data      = nullptr;
   uint32 numBytes       = 0;
   ASSERT_EQ(good()->FindData(PLOVEX_ZLIB_FIELD_NAME_STRING, B_RAW_TYPE, &data, &numBytes), STATUS_OK);
   std::string bytes(static_cast<const char*>(data), numBytes);

   const uint8 notFlattened[] = {0x63, 0x69, 0x6C, 0x7A, 0x03, 0x00, 0x00, 0x00, 0x78, 0x9C,
                                 0x4A, 0x4C, 0x4A, 0x06, 0x00, 0x00, 0x00, 0xFF, 0xFF};
   struct Case
   {
      const char* name;
      std::string bytes;
   };
   const Case cases[] = {
      {"empty", std::string()},
      {"truncated", bytes.substr(0, bytes.size() / 2)},
      {"wrong magic", "x" + bytes.substr(1)},
      {"not a message", std::string(reinterpret_cast<const char*>(notFlattened), sizeof(notFlattened))},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(InflateMessage(WithZLibBytes(reinterpret_cast<const uint8*>(c.bytes.data()),
                                             static_cast<uint32>(c.bytes.size())))(),
                nullptr);
   }
   ASSERT_NE(InflateMessage(WithZLibBytes(reinterpret_cast<const uint8*>(bytes.data()), numBytes))(), nullptr);
}

TEST(ZLibMessageFunctions, TheOuterWhatCodeWinsAndOtherOuterFieldsAreDropped)
{
   const MessageRef original = BigMessage();
   MessageRef deflated       = DeflateMessage(original, 6, false);
   ASSERT_NE(deflated(), original());
   deflated()->what = 1234;
   ASSERT_EQ(deflated()->AddString("extra", "dropped"), STATUS_OK);
   EXPECT_TRUE(IsMessageDeflated(deflated));

   const MessageRef inflated = InflateMessage(deflated);
   ASSERT_NE(inflated(), nullptr);
   EXPECT_EQ(inflated()->what, 1234u);
   EXPECT_FALSE(inflated()->HasName("extra"));
   inflated()->what = original()->what;
   EXPECT_TRUE(*inflated() == *original());
}

TEST(ZLibMessageFunctions, IsMessageDeflatedLooksForTheFieldOfAnyType)
{
   EXPECT_FALSE(IsMessageDeflated(MessageRef()));
   EXPECT_FALSE(IsMessageDeflated(BigMessage()));
   MessageRef m = GetMessageFromPool(kWhat);
   ASSERT_EQ(m()->AddInt32("_zlibx", 1), STATUS_OK);
   EXPECT_FALSE(IsMessageDeflated(m));
   ASSERT_EQ(m()->AddFloat(PLOVEX_ZLIB_FIELD_NAME_STRING, 1.0f), STATUS_OK);
   EXPECT_TRUE(IsMessageDeflated(m));
}
