// The channel record: its bits field, refusal of foreign records, text, checksum and equality.
#include <gtest/gtest.h>

#include "db/config/KestrumChannel.h"
#include "../RecordArchives.h"

using namespace plovex;
using namespace zarn;
using namespace zarn_test;

namespace {

KestrumChannel Channel(const char* name, uint32 bits)
{
   Message msg(ZARN_TYPE_CODE_KESTRUM_CHANNEL);
   if (name[0]) (void) msg.AddString("o_name", name);
   (void) msg.AddInt32("avb_c", (int32) bits);
   return FromArchive<KestrumChannel>(msg);
}

TEST(KestrumChannelRecord, ClassFacts)
{
   const KestrumChannel c;
   EXPECT_EQ(c.TypeCode(), 0x64626F83u);
   EXPECT_STREQ(c.GetClassName(), "KestrumChannel");
   EXPECT_FALSE(c.SupportsCreationDate());
}

TEST(KestrumChannelRecord, BitsAreAlwaysArchived)
{
   const KestrumChannel missing = FromArchive<KestrumChannel>(Message());
   EXPECT_EQ(missing.GetChannelBits(), 0u);
   Message msg;
   ASSERT_EQ(missing.SaveToArchive(msg), STATUS_OK);
   EXPECT_EQ(FieldNames(msg), std::vector<std::string>{"avb_c"});
   EXPECT_TRUE(msg.HasName("avb_c", B_INT32_TYPE));
   EXPECT_EQ(msg.GetInt32("avb_c", 7), 0);

   for (uint32 bits : {0u, 1u, 0x80000000u, 0xFFFFFFFFu})
   {
      const KestrumChannel c = Channel("Stage.Vox", bits);
      EXPECT_EQ(c.GetChannelBits(), bits);
      ExpectRoundTrip(c);
   }
}

TEST(KestrumChannelRecord, ForeignRecordIsRefused)
{
   KestrumChannel c = Channel("keep", 5);
   Message foreign(ZARN_TYPE_CODE_KESTRUM_IOPOINT);
   (void) foreign.AddString("o_name", "other");
   (void) foreign.AddInt32("avb_c", 9);
   EXPECT_EQ(c.SetFromArchive(foreign), STATUS_ERROR);
   EXPECT_EQ(c.GetName(), "keep");
   EXPECT_EQ(c.GetChannelBits(), 5u);
}

TEST(KestrumChannelRecord, FailedBaseAddsNoBits)
{
   Message msg;
   (void) msg.AddInt32("o_name", 1);
   EXPECT_EQ(Channel("n", 3).SaveToArchive(msg), STATUS_ERROR);
   EXPECT_FALSE(msg.HasName("avb_c"));

   Message msg2;
   (void) msg2.AddString("avb_c", "taken");
   EXPECT_EQ(Channel("n", 3).SaveToArchive(msg2), STATUS_ERROR);
}

TEST(KestrumChannelRecord, TextChecksumAndEquality)
{
   struct Case
   {
      const char* name;
      uint32 bits;
      const char* expected;
   };
   const Case cases[] = {
      {"Stage.Vox", 0xAB, "KestrumChannel:  channelName=[Stage.Vox] bits=ab"},
      {"", 0, "KestrumChannel:  channelName=[] bits=0"},
      {"%1", 0xFFFFFFFF, "KestrumChannel:  channelName=[%1] bits=ffffffff"},
   };
   for (const Case& c : cases) EXPECT_EQ(Channel(c.name, c.bits).ToString(), c.expected);

   const KestrumChannel a = Channel("x", 4);
   EXPECT_TRUE(a.IsEqualTo(Channel("x", 4)));
   EXPECT_FALSE(a.IsEqualTo(Channel("x", 5)));
   EXPECT_FALSE(a.IsEqualTo(Channel("y", 4)));
   EXPECT_EQ(a.CalculateChecksum(), Channel("x", 0).CalculateChecksum() + 4u);
   EXPECT_NE(a.CalculateChecksum(), Channel("x", 5).CalculateChecksum());
}

}  // namespace
