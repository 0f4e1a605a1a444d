// The little-endian word writer and the bounded reader under the flattened message form.
#include <gtest/gtest.h>

#include <vector>

#include "message/WireFormat.h"

using namespace plovex;

namespace {

TEST(WireFormat, WriterPutsTheLowByteFirstAndReaderReadsItBack)
{
   uint8 buf[8];
   uint32 offset = 0;
   WriteLE32(buf, offset, 0x504D3030u);
   WriteLE32(buf, offset, 0xFFFFFFFEu);
   ASSERT_EQ(offset, 8u);
   const std::vector<uint8> expected = {0x30, 0x30, 0x4D, 0x50, 0xFE, 0xFF, 0xFF, 0xFF};
   EXPECT_EQ(std::vector<uint8>(buf, buf + 8), expected);

   LEReader in(buf, sizeof(buf));
   uint32 a = 0, b = 0;
   EXPECT_TRUE(in.ReadLE32(a));
   EXPECT_TRUE(in.ReadLE32(b));
   EXPECT_EQ(a, 0x504D3030u);
   EXPECT_EQ(b, 0xFFFFFFFEu);
   EXPECT_FALSE(in.HasBytesRemaining());
}

TEST(WireFormat, ShortReadsAndTakesMoveNothing)
{
   const uint8 bytes[7] = {1, 0, 0, 0, 9, 9, 9};
   struct Case
   {
      uint32 take;
      bool ok;
      uint32 offsetAfter;
   };
   const Case cases[] = {
      {0, true, 4}, {3, true, 7}, {4, false, 4}, {0xFFFFFFFFu, false, 4}, {0xFFFFFFFDu, false, 4},
   };
   for (const Case& c : cases)
   {
      LEReader in(bytes, sizeof(bytes));
      uint32 v = 0;
      ASSERT_TRUE(in.ReadLE32(v));
      EXPECT_EQ(v, 1u);
      const uint8* p = in.Take(c.take);
      EXPECT_EQ(p != nullptr, c.ok) << "take " << c.take;
      if (c.ok)
      {
         EXPECT_EQ(p, bytes + 4);
      }
      EXPECT_EQ(in.GetOffset(), c.offsetAfter) << "take " << c.take;

      // three bytes (or none) left: a word cannot be read and the cursor stays put
      const uint32 before = in.GetOffset();
      v                   = 77;
      EXPECT_FALSE(in.ReadLE32(v));
      EXPECT_EQ(v, 77u);
      EXPECT_EQ(in.GetOffset(), before);
   }
}

TEST(WireFormat, NullBufferReadsAsNoBytes)
{
   LEReader in(nullptr, 100);
   uint32 v;
   EXPECT_FALSE(in.HasBytesRemaining());
   EXPECT_EQ(in.GetNumBytesRemaining(), 0u);
   EXPECT_FALSE(in.ReadLE32(v));
   EXPECT_TRUE(in.Take(1) == nullptr);
}

}  // namespace
