// A message read from bytes sizes its field table up front; the size must be the one that
// putting the same fields one by one reaches, and a lying entry count must not inflate it.
#include <gtest/gtest.h>

#include <vector>

#include "message/Message.h"
#include "TestSupport.h"

using namespace plovex;

namespace {

std::vector<uint8> Flat(const Message& m)
{
   std::vector<uint8> b(m.FlattenedSize());
   m.Flatten(b.data());
   return b;
}

MessageRef WithFields(uint32 n)
{
   MessageRef m = GetMessageFromPool(1);
   for (uint32 i = 0; i < n; i++) EXPECT_EQ(m()->AddInt32(String("f%1").Arg(i), (int32) i), STATUS_OK);
   return m;
}

TEST(FieldTableSize, ReadingGivesTheSizeThatPuttingGives)
{
   for (uint32 n : {0u, 1u, 7u, 8u, 14u, 15u, 100u, 1024u, 1025u, 3000u})
   {
      SCOPED_TRACE(n);
      MessageRef built               = WithFields(n);
      const std::vector<uint8> bytes = Flat(*built());
      Message read;
      ASSERT_EQ(read.Unflatten(bytes.data(), (uint32) bytes.size()), STATUS_OK);
      EXPECT_TRUE(read == *built());
      EXPECT_EQ(read.GetFieldTable().GetNumAllocatedItemSlots(), built()->GetFieldTable().GetNumAllocatedItemSlots());
   }
}

TEST(FieldTableSize, AnInflatedEntryCountDoesNotInflateTheTable)
{
   std::vector<uint8> bytes = Flat(*WithFields(2)());
   bytes[8]                 = 0xFF;
   bytes[9]                 = 0xFF;
   bytes[10]                = 0xFF;
   bytes[11]                = 0x7F;  // claims 2^31-1 entries
   Message read;
   EXPECT_EQ(read.Unflatten(bytes.data(), (uint32) bytes.size()), STATUS_ERROR);  // runs out after two
   EXPECT_EQ(read.GetNumNames(), 2u);
   EXPECT_EQ(read.GetFieldTable().GetNumAllocatedItemSlots(), 7u);  // the bytes left could hold three entries at most
}

TEST(FieldTableSize, AReusedMessageKeepsItsLargerTable)
{
   Message m;
   for (uint32 i = 0; i < 20; i++) ASSERT_EQ(m.AddInt32(String("g%1").Arg(i), (int32) i), STATUS_OK);
   const std::vector<uint8> small = Flat(*WithFields(3)());
   ASSERT_EQ(m.Unflatten(small.data(), (uint32) small.size()), STATUS_OK);
   EXPECT_EQ(m.GetNumNames(), 3u);
   EXPECT_EQ(m.GetFieldTable().GetNumAllocatedItemSlots(), 28u);  // cleared, not released
}

}  // namespace
