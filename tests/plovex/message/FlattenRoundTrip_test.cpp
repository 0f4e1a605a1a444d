// Writer and reader agree: random message trees (fixed seeds) flatten to the size the formula
// gives, read back equal and write again to the same bytes.  Messages the reader must refuse
// (too deep, cyclic, too large for 32-bit sizes, empty nested references) are written in a form
// the reader refuses, without overrunning the buffer or recursing without end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "message/Message.h"
#include "util/ByteBuffer.h"
#include "util/Logging.h"
#include "TestSupport.h"

using namespace plovex;
using plovex_test::ScopedLogRecorder;

namespace {

typedef std::vector<uint8> Bytes;

Bytes Flat(const Message& m)
{
   const uint32 n = m.FlattenedSize();
   Bytes b(n + 16, 0xEE);
   m.Flatten(b.data());
   for (uint32 i = n; i < b.size(); i++) EXPECT_EQ(b[i], 0xEE) << "byte written past FlattenedSize() at " << i;
   b.resize(n);
   return b;
}

// Builds random message trees and, on the side, the flattened size the format prescribes,
// from the values it put in (not from the message or its arrays).
class Generator
{
public:
   explicit Generator(uint32 seed)
      : _rng(seed)
   {}

   // Pointer and tag fields are put only at the top, where the caller can strip them.
   MessageRef Make(uint32 levelsBelow, uint64& retSize, std::vector<std::string>* optLocalNames)
   {
      MessageRef m           = GetMessageFromPool(_rng());
      retSize                = 12;
      const uint32 numFields = Pick(9);
      for (uint32 f = 0; f < numFields; f++)
      {
         const std::string name = (Pick(12) == 0) ? std::string() : RandomName(f);
         if (m()->HasName(name.c_str())) continue;
         const uint32 n = Pick(5);
         uint64 payload = 0;
         uint32 tc      = 0;
         bool written   = true;
         Message& msg   = *m();
         switch (Pick((optLocalNames) ? 16 : 14))
         {
         case 0:
            tc      = B_BOOL_TYPE;
            payload = n;
            for (uint32 i = 0; i < n; i++) Check(msg.AddBool(name.c_str(), Pick(2) != 0));
            break;
         case 1:
            tc      = B_INT8_TYPE;
            payload = n;
            for (uint32 i = 0; i < n; i++) Check(msg.AddInt8(name.c_str(), (int8) _rng()));
            break;
         case 2:
            tc      = B_INT16_TYPE;
            payload = 2 * n;
            for (uint32 i = 0; i < n; i++) Check(msg.AddInt16(name.c_str(), (int16) _rng()));
            break;
         case 3:
            tc      = B_INT32_TYPE;
            payload = 4 * n;
            for (uint32 i = 0; i < n; i++) Check(msg.AddInt32(name.c_str(), (int32) _rng()));
            break;
         case 4:
            tc      = B_INT64_TYPE;
            payload = 8 * n;
            for (uint32 i = 0; i < n; i++)
               Check(msg.AddInt64(name.c_str(), (int64) ((((uint64) _rng()) << 32) | _rng())));
            break;
         case 5:
            tc      = B_FLOAT_TYPE;
            payload = 4 * n;
            for (uint32 i = 0; i < n; i++) Check(msg.AddFloat(name.c_str(), RandomFloat()));
            break;
         case 6:
            tc      = B_DOUBLE_TYPE;
            payload = 8 * n;
            for (uint32 i = 0; i < n; i++) Check(msg.AddDouble(name.c_str(), (double) RandomFloat() / 3.0));
            break;
         case 7:
            tc      = B_POINT_TYPE;
            payload = 8 * n;
            for (uint32 i = 0; i < n; i++) Check(msg.AddPoint(name.c_str(), Point(RandomFloat(), RandomFloat())));
            break;
         case 8:
            tc      = B_RECT_TYPE;
            payload = 16 * n;
            for (uint32 i = 0; i < n; i++)
               Check(msg.AddRect(name.c_str(), Rect(RandomFloat(), RandomFloat(), RandomFloat(), RandomFloat())));
            break;
         case 9:
            tc      = B_STRING_TYPE;
            payload = 4;
            for (uint32 i = 0; i < n; i++)
            {
               const std::string s = RandomText(Pick(3) == 0 ? 40 : 6);
               Check(msg.AddString(name.c_str(), s.c_str()));
               payload += 4 + s.size() + 1;
            }
            break;
         case 10:
         case 11: {
            tc      = (Pick(2) == 0) ? B_RAW_TYPE : (0x61616161 + Pick(1000));
            payload = 4;
            for (uint32 i = 0; i < n; i++)
            {
               const std::string s  = RandomBytes(Pick(20));
               ByteBufferRef bb     = GetByteBufferFromPool((uint32) s.size(), (const uint8*) s.data());
               AbstractDataArray* a = msg.GetOrCreateArray(name.c_str(), tc);
               Check((a != nullptr) ? a->AddDataItem(&bb, sizeof(FlatCountableRef)) : STATUS_ERROR);
               payload += 4 + s.size();
            }
         }
         break;
         case 12:
         case 13:
            if (levelsBelow == 0)
            {
               written = false;
               break;
            }
            tc = B_MESSAGE_TYPE;
            for (uint32 i = 0; i < n; i++)
            {
               uint64 subSize;
               Check(msg.AddMessage(name.c_str(), Make(levelsBelow - 1, subSize, nullptr)));
               payload += 4 + subSize;
            }
            break;
         case 14:
            written = false;
            Check(msg.AddPointer(name.c_str(), &msg));
            optLocalNames->push_back(name);
            break;
         default:
            written = false;
            Check(msg.AddTag(name.c_str(), RefCountableRef(GetMessageFromPool(1))));
            optLocalNames->push_back(name);
            break;
         }
         // A field with no values: an empty array, written with L = 0 (or 4, the count, for strings and raw data).
         if ((n == 0) && (written)) Check(msg.GetOrCreateArray(name.c_str(), tc) ? STATUS_OK : STATUS_ERROR);
         if ((written) && (msg.HasName(name.c_str()))) retSize += 12 + name.size() + 1 + payload;
      }
      return m;
   }

private:
   uint32 Pick(uint32 n) { return _rng() % n; }
   void Check(StatusCode s) { EXPECT_EQ(s, STATUS_OK); }

   float RandomFloat()
   {
      float f;
      do {
         const uint32 u = _rng();
         memcpy(&f, &u, 4);
      } while (std::isnan(f));
      return f;
   }

   std::string RandomName(uint32 f)
   {
      std::string s = RandomText(1 + Pick(10));
      return s + "_" + std::to_string(f);  // unique within the message
   }

   // Any bytes but zero: a name or a string ends at its first zero byte.
   std::string RandomText(uint32 len)
   {
      std::string s;
      for (uint32 i = 0; i < len; i++) s += (char) (1 + Pick(255));
      return s;
   }

   std::string RandomBytes(uint32 len)
   {
      std::string s;
      for (uint32 i = 0; i < len; i++) s += (char) Pick(256);
      return s;
   }

   std::mt19937 _rng;
};

MessageRef MakeChain(uint32 levelsBelow, bool emptyMessageFieldAtTheBottom = false)
{
   MessageRef top = GetMessageFromPool(0);
   MessageRef cur = top;
   for (uint32 i = 1; i <= levelsBelow; i++)
   {
      MessageRef next = GetMessageFromPool(i);
      EXPECT_EQ(cur()->AddMessage("c", next), STATUS_OK);
      cur = next;
   }
   EXPECT_EQ(cur()->AddInt32("end", (int32) levelsBelow), STATUS_OK);
   if (emptyMessageFieldAtTheBottom)
   {
      EXPECT_NE(cur()->GetOrCreateArray("none", B_MESSAGE_TYPE), nullptr);
   }
   return top;
}

}  // namespace

TEST(FlattenRoundTrip, RandomTreesReadBackEqual)
{
   for (uint32 seed = 1; seed <= 300; seed++)
   {
      SCOPED_TRACE(seed);
      Generator gen(seed);
      uint64 expectedSize;
      std::vector<std::string> localNames;
      MessageRef m = gen.Make(3, expectedSize, &localNames);

      ASSERT_EQ((uint64) m()->FlattenedSize(), expectedSize);
      const Bytes bytes = Flat(*m());

      // The generic helper writes the same bytes.
      ByteBufferRef bb = m()->FlattenToByteBuffer();
      ASSERT_NE(bb(), nullptr);
      EXPECT_TRUE(Bytes(bb()->GetBuffer(), bb()->GetBuffer() + bb()->GetNumBytes()) == bytes);

      MessageRef r = GetMessageFromPool(bytes.data(), (uint32) bytes.size());
      ASSERT_NE(r(), nullptr);

      // Only the pointer and tag fields stay behind.
      Message expected(*m());
      for (const std::string& n : localNames) ASSERT_EQ(expected.RemoveName(n.c_str()), STATUS_OK);
      EXPECT_TRUE(*r() == expected);
      EXPECT_EQ(r()->GetNumNames(), m()->GetNumNames() - (uint32) localNames.size());
      EXPECT_EQ(r()->CalculateChecksum(), m()->CalculateChecksum(false));
      EXPECT_EQ(r()->CalculateChecksum(true), expected.CalculateChecksum(true));

      // Field order survives too: the second write is the same bytes.
      EXPECT_TRUE(Flat(*r()) == bytes);
   }
}

TEST(FlattenRoundTrip, ChainsUpToTheDepthLimit)
{
   // An empty message field at the bottom still counts as a level for the reader.
   struct Case
   {
      uint32 levelsBelow;
      bool emptyAtBottom;
      bool readable;
   };
   const Case cases[] = {
      {3, false, true},
      {3, true, true},
      {MESSAGE_MAX_NESTING_DEPTH - 1, false, true},
      {MESSAGE_MAX_NESTING_DEPTH - 1, true, true},
      {MESSAGE_MAX_NESTING_DEPTH, false, true},
      {MESSAGE_MAX_NESTING_DEPTH, true, false},
      {MESSAGE_MAX_NESTING_DEPTH + 1, false, false},
      {MESSAGE_MAX_NESTING_DEPTH + 40, false, false},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(testing::Message() << c.levelsBelow << (c.emptyAtBottom ? " with an empty message field" : ""));
      MessageRef m = MakeChain(c.levelsBelow, c.emptyAtBottom);
      ScopedLogRecorder rec;
      const Bytes bytes = Flat(*m());
      MessageRef r      = GetMessageFromPool();
      if (c.readable)
      {
         ASSERT_EQ(r()->Unflatten(bytes.data(), (uint32) bytes.size()), STATUS_OK);
         EXPECT_TRUE(*r() == *m());
         EXPECT_EQ(r()->CalculateChecksum(), m()->CalculateChecksum());
      }
      else
      {
         // Too deep to be read back, so written in a form the reader refuses: never cut
         // short into something that reads as a different message.
         EXPECT_TRUE(rec.Has("written in a form no reader accepts")) << rec.Text();
         EXPECT_EQ(r()->Unflatten(bytes.data(), (uint32) bytes.size()), STATUS_ERROR);
      }
   }
}

TEST(FlattenRoundTrip, CyclicMessageStaysBounded)
{
   // A message that holds itself: an in-memory programming slip, which must not take the
   // process down through endless recursion in the walks that follow references.
   MessageRef a = GetMessageFromPool(1);
   MessageRef b = GetMessageFromPool(2);
   ASSERT_EQ(a()->AddMessage("next", b), STATUS_OK);
   ASSERT_EQ(b()->AddMessage("next", a), STATUS_OK);
   ASSERT_EQ(b()->AddString("s", "x"), STATUS_OK);

   EXPECT_EQ(a()->FlattenedSize(), 12u);
   EXPECT_EQ(b()->FlattenedSize(), 12u);
   Bytes bytes;
   {
      ScopedLogRecorder rec;
      bytes = Flat(*a());
      EXPECT_TRUE(rec.Has("written in a form no reader accepts")) << rec.Text();
   }
   MessageRef r = GetMessageFromPool();
   EXPECT_EQ(r()->Unflatten(bytes.data(), (uint32) bytes.size()), STATUS_ERROR);
   EXPECT_EQ(a()->CalculateChecksum(), a()->CalculateChecksum());  // finite, and the same each time
   const String dump = a()->ToString();
   EXPECT_GT(dump.Length(), 0u);

   ASSERT_EQ(b()->RemoveName("next"), STATUS_OK);  // let the pair go back to the pool
}

TEST(FlattenRoundTrip, TooLargeForThirtyTwoBitSizes)
{
   // Shared references describe more than 4 GB while holding 64 MB.
   const uint32 chunk = 64 * 1024 * 1024;
   ByteBufferRef big  = GetByteBufferFromPool(chunk);
   ASSERT_NE(big(), nullptr);
   MessageRef huge = GetMessageFromPool(5);
   for (int i = 0; i < 70; i++) ASSERT_EQ(huge()->AddFlat("big", FlatCountableRef(big)), STATUS_OK);
   ASSERT_EQ(huge()->AddInt32("small", 1), STATUS_OK);

   MessageRef outer = GetMessageFromPool(6);
   ASSERT_EQ(outer()->AddMessage("inner", huge), STATUS_OK);
   ASSERT_EQ(outer()->AddString("note", "kept"), STATUS_OK);

   ScopedLogRecorder rec;
   for (const MessageRef& m : {huge, outer})
   {
      const Bytes bytes = Flat(*m());
      EXPECT_LT(bytes.size(), 200u);
      MessageRef r = GetMessageFromPool();
      EXPECT_EQ(r()->Unflatten(bytes.data(), (uint32) bytes.size()), STATUS_ERROR);
   }
   EXPECT_TRUE(rec.Has("written in a form no reader accepts")) << rec.Text();
}

TEST(FlattenRoundTrip, EmptyNestedReferenceIsReportedAndRefused)
{
   MessageRef m         = GetMessageFromPool(3);
   AbstractDataArray* a = m()->GetOrCreateArray("sub", B_MESSAGE_TYPE);
   ASSERT_NE(a, nullptr);
   ASSERT_EQ(a->AddDataItem(nullptr, sizeof(MessageRef)), STATUS_OK);

   ScopedLogRecorder rec;
   const Bytes bytes = Flat(*m());
   EXPECT_TRUE(rec.Has("holds an empty message reference")) << rec.Text();
   const Bytes expected = {0x30, 0x30, 0x4D, 0x50, 3,   0,   0,   0,   1, 0, 0, 0, 4, 0, 0, 0,
                           's',  'u',  'b',  0,    'G', 'G', 'S', 'M', 4, 0, 0, 0, 0, 0, 0, 0};
   EXPECT_TRUE(bytes == expected);
   MessageRef r = GetMessageFromPool();
   EXPECT_EQ(r()->Unflatten(bytes.data(), (uint32) bytes.size()), STATUS_ERROR);
}

TEST(FlattenRoundTrip, SharedNestedMessages)
{
   // Each level holds the next one twice: 2^levels paths through few objects.
   struct Case
   {
      uint32 levels;
      bool readable;
   };
   const Case cases[] = {{10, true}, {40, false}};  // 2^40 leaves cannot fit 32-bit sizes
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.levels);
      MessageRef leaf = GetMessageFromPool(100);
      ASSERT_EQ(leaf()->AddString("leaf", "x"), STATUS_OK);
      MessageRef cur = leaf;
      for (uint32 i = 0; i < c.levels; i++)
      {
         MessageRef up = GetMessageFromPool(i);
         ASSERT_EQ(up()->AddMessage("l", cur), STATUS_OK);
         ASSERT_EQ(up()->AddMessage("r", cur), STATUS_OK);
         cur = up;
      }
      // Sized once per object, not once per path: this returns at once either way.
      ScopedLogRecorder rec;
      const Bytes bytes = Flat(*cur());
      MessageRef r      = GetMessageFromPool();
      if (c.readable)
      {
         uint64 expected = 12 + 12 + 5 + 4 + 2 + 4;  // the leaf: "leaf" holding "x"
         for (uint32 i = 0; i < c.levels; i++) expected = 12 + 2 * (12 + 2 + 4 + expected);
         EXPECT_EQ((uint64) bytes.size(), expected);
         ASSERT_EQ(r()->Unflatten(bytes.data(), (uint32) bytes.size()), STATUS_OK);
         EXPECT_TRUE(Flat(*r()) == bytes);  // the copy reads back as a tree of distinct messages
      }
      else
      {
         EXPECT_EQ(bytes.size(), 12u);
         EXPECT_EQ(r()->Unflatten(bytes.data(), (uint32) bytes.size()), STATUS_ERROR);
      }
   }
}

TEST(FlattenRoundTrip, MessageHeldAsRawDataThatHoldsItsHolder)
{
   // Raw data can hold any flattenable object, a message too; a loop through it is refused
   // like any other loop.
   MessageRef a = GetMessageFromPool(1);
   MessageRef b = GetMessageFromPool(2);
   ASSERT_EQ(a()->AddMessage("m", b), STATUS_OK);
   AbstractDataArray* raw = b()->GetOrCreateArray("raw", B_RAW_TYPE);
   ASSERT_NE(raw, nullptr);
   FlatCountableRef back(a);
   ASSERT_EQ(raw->AddDataItem(&back, sizeof(back)), STATUS_OK);

   ScopedLogRecorder rec;
   for (const MessageRef& m : {a, b})
   {
      EXPECT_EQ(m()->FlattenedSize(), 12u);
      const Bytes bytes = Flat(*m());
      MessageRef r      = GetMessageFromPool();
      EXPECT_EQ(r()->Unflatten(bytes.data(), (uint32) bytes.size()), STATUS_ERROR);
   }
   raw->Clear(true);  // let the pair go back to the pool

   // Without the loop, the held message is written as the raw bytes of its own flattened form.
   MessageRef c = GetMessageFromPool(3);
   ASSERT_EQ(c()->AddInt8("k", 1), STATUS_OK);
   FlatCountableRef held(c);
   ASSERT_EQ(raw->AddDataItem(&held, sizeof(held)), STATUS_OK);
   const Bytes bytes = Flat(*b());
   const Bytes inner = Flat(*c());
   EXPECT_NE(std::search(bytes.begin(), bytes.end(), inner.begin(), inner.end()), bytes.end());
   EXPECT_EQ(bytes.size(), 12 + (12 + 4 + 4 + 4 + inner.size()));
}

TEST(FlattenRoundTrip, SizeAndWriteAgreeWhateverMemoryTheyGet)
{
   // Each run starts on a new thread, whose sizing table is still empty, and fails its n-th
   // allocation: FlattenedSize() and the Flatten() after it must still describe the same bytes.
   Generator gen(4242);
   uint64 ignored;
   MessageRef m   = gen.Make(3, ignored, nullptr);
   MessageRef sub = GetMessageFromPool(1);
   ASSERT_EQ(sub()->AddInt32("x", 1), STATUS_OK);
   for (int i = 0; i < 50; i++) ASSERT_EQ(m()->AddMessage("many", sub), STATUS_OK);  // shared 50 times
   const Bytes expected = Flat(*m());

   for (uint32 n = 1; n <= 12; n++)
   {
      SCOPED_TRACE(n);
      Bytes got;
      std::thread t([&]() {
         SetAllocationFailureCountdown(n);
         got = Flat(*m());
         SetAllocationFailureCountdown(0);
      });
      t.join();
      EXPECT_TRUE(got == expected);
   }
}
