#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "util/ByteBuffer.h"
#include "util/Logging.h"
#include "TestSupport.h"

using namespace plovex;
using plovex_test::ScopedLogRecorder;

namespace {

// Records every request a buffer makes of its allocator, and can refuse them.
class RecordingStrategy : public IMemoryAllocationStrategy
{
public:
   struct Call
   {
      char op;
      size_t size;
      size_t oldSize;
   };  // op: 'a'llocate, 'r'eallocate, 'f'ree
   std::vector<Call> calls;
   bool failAll = false;

   void* AllocateBuffer(size_t numBytes) override
   {
      calls.push_back({'a', numBytes, 0});
      return failAll ? nullptr : malloc(numBytes);
   }
   void* ReallocateBuffer(void* old, size_t newNumBytes, size_t oldNumBytes, bool) override
   {
      calls.push_back({'r', newNumBytes, oldNumBytes});
      return failAll ? nullptr : realloc(old, newNumBytes);
   }
   void FreeBuffer(void* buf, size_t numBytes) override
   {
      calls.push_back({'f', numBytes, 0});
      free(buf);
   }

   std::string Summary() const
   {
      std::string s;
      for (const Call& c : calls) s += std::string(s.empty() ? "" : " ") + c.op + std::to_string(c.size);
      return s;
   }
};

std::vector<uint8> Bytes(const ByteBuffer& bb)
{
   return std::vector<uint8>(bb.GetBuffer(), bb.GetBuffer() + bb.GetNumBytes());
}

std::vector<uint8> Iota(uint32 n, uint8 first = 0)
{
   std::vector<uint8> v(n);
   for (uint32 i = 0; i < n; i++) v[i] = (uint8) (first + i);
   return v;
}

}  // namespace

TEST(ByteBufferBasics, ConstructionAndFlattenableIdentity)
{
   const std::vector<uint8> five = Iota(5, 1);
   ByteBuffer withBytes(5, five.data());
   EXPECT_EQ(Bytes(withBytes), five);

   ByteBuffer unset(7, nullptr);
   EXPECT_EQ(unset.GetNumBytes(), 7u);
   EXPECT_NE(unset.GetBuffer(), nullptr);

   ByteBuffer empty;
   EXPECT_EQ(empty.GetNumBytes(), 0u);
   EXPECT_EQ(empty.GetBuffer(), nullptr);
   EXPECT_FALSE(empty.IsEndianSwapEnabled());
   EXPECT_FALSE(empty.IsFixedSize());
   EXPECT_EQ(empty.TypeCode(), 0x52415754u);
   EXPECT_TRUE(empty.AllowsTypeCode(0x12345678));
   EXPECT_EQ(withBytes.FlattenedSize(), 5u);
   EXPECT_EQ(withBytes.CalculateChecksum(), CalculateChecksum(five.data(), 5));
}

TEST(ByteBufferBasics, DataFlagsKeepOnlyTheSwapBit)
{
   struct Case
   {
      uint32 flags;
      bool swap;
   };
   const Case cases[] = {{0, false}, {1, false}, {2, true}, {3, true}, {0xFFFFFFFD, false}, {0xFFFFFFFF, true}};
   ByteBuffer bb;
   for (const Case& c : cases)
   {
      bb.SetDataFlags(c.flags);
      EXPECT_EQ(bb.IsEndianSwapEnabled(), c.swap) << c.flags;
   }
}

TEST(ByteBufferBasics, ValidBytesAtOffsetAndLocalPointers)
{
   ByteBuffer bb(10, nullptr);
   struct Case
   {
      uint32 offset;
      uint32 expected;
   };
   const Case cases[] = {{0, 10}, {9, 1}, {10, 0}, {11, 0}, {0xFFFFFFFF, 0}};
   for (const Case& c : cases) EXPECT_EQ(bb.GetNumValidBytesAtOffset(c.offset), c.expected) << c.offset;

   EXPECT_TRUE(bb.IsByteInLocalBuffer(bb.GetBuffer()));
   EXPECT_TRUE(bb.IsByteInLocalBuffer(bb.GetBuffer() + 9));
   EXPECT_FALSE(bb.IsByteInLocalBuffer(bb.GetBuffer() + 10));
   EXPECT_FALSE(bb.IsByteInLocalBuffer(bb.GetBuffer() - 1));
   EXPECT_FALSE(ByteBuffer().IsByteInLocalBuffer(nullptr));
}

TEST(ByteBufferSizing, GrowthIsExactAndShrinkingKeepsTheMemory)
{
   RecordingStrategy rs;
   {
      ByteBuffer bb(0, nullptr, &rs);
      const std::vector<uint8> ten = Iota(10, 1);
      ASSERT_EQ(bb.SetBuffer(10, ten.data()), STATUS_OK);
      ASSERT_EQ(bb.SetNumBytes(30, true), STATUS_OK);  // keeps content, exact size
      EXPECT_EQ(memcmp(bb.GetBuffer(), ten.data(), 10), 0);
      ASSERT_EQ(bb.SetNumBytes(5, true), STATUS_OK);  // shrinking: no call
      EXPECT_EQ(bb.GetNumBytes(), 5u);
      ASSERT_EQ(bb.SetNumBytes(30, false), STATUS_OK);  // within the allocation: no call
      ASSERT_EQ(bb.SetNumBytes(31, false), STATUS_OK);  // new block, then the old one goes
      EXPECT_EQ(rs.Summary(), "a10 r30 a31 f30");
      rs.calls.clear();
   }
   EXPECT_EQ(rs.Summary(), "f31");
}

TEST(ByteBufferSizing, SetBufferFreesOnlyWhenLessThanHalfIsNeeded)
{
   const std::vector<uint8> src = Iota(100);
   struct Case
   {
      uint32 n;
      const char* calls;
   };
   const Case cases[] = {
      {10, "f100 a10"},            // needs less than half: give the memory back
      {49, "f100 a49"}, {50, ""},  // exactly half: keep it
      {60, ""},         {100, ""},
   };
   for (const Case& c : cases)
   {
      RecordingStrategy rs;
      ByteBuffer bb(100, nullptr, &rs);
      rs.calls.clear();
      ASSERT_EQ(bb.SetBuffer(c.n, src.data()), STATUS_OK);
      EXPECT_EQ(rs.Summary(), c.calls) << c.n;
      EXPECT_EQ(Bytes(bb), std::vector<uint8>(src.begin(), src.begin() + c.n));
   }
}

TEST(ByteBufferSizing, ExtraSpaceAsksForFourTimesAtLeast128)
{
   struct Case
   {
      uint32 startAlloc;
      uint32 n;
      bool extra;
      const char* calls;
   };
   const Case cases[] = {
      {0, 1, true, "r128"},     {0, 32, true, "r128"},   {0, 33, true, "r132"},
      {0, 100, true, "r400"},   {0, 100, false, "r100"}, {200, 150, true, ""},  // fits: no growth, no extra
      {200, 201, true, "r804"},
   };
   for (const Case& c : cases)
   {
      RecordingStrategy rs;
      ByteBuffer bb(c.startAlloc, nullptr, &rs);
      rs.calls.clear();
      ASSERT_EQ(bb.SetNumBytesWithExtraSpace(c.n, c.extra), STATUS_OK);
      EXPECT_EQ(bb.GetNumBytes(), c.n);
      EXPECT_EQ(rs.Summary(), c.calls) << c.n;
   }
}

TEST(ByteBufferSizing, ExtraSpaceNeverWrapsPast32Bits)
{
   // 4 * 0x40000001 wraps to 4 in 32 bits; the request must instead be as
   // large as can be described, and certainly not smaller than asked.
   RecordingStrategy rs;
   rs.failAll = true;
   ByteBuffer bb(0, nullptr, &rs);
   EXPECT_EQ(bb.SetNumBytesWithExtraSpace(0x40000001, true), STATUS_ERROR);
   ASSERT_EQ(rs.calls.size(), 1u);
   EXPECT_EQ(rs.calls[0].size, 0xFFFFFFFFu);
   EXPECT_EQ(bb.GetNumBytes(), 0u);
}

TEST(ByteBufferSizing, FailedAllocationsLeaveTheBufferAsItWas)
{
   const std::vector<uint8> six = Iota(6, 10);
   RecordingStrategy rs;
   ByteBuffer bb(6, six.data(), &rs);
   rs.failAll = true;
   EXPECT_EQ(bb.SetNumBytes(100, true), STATUS_ERROR);
   EXPECT_EQ(bb.SetNumBytes(100, false), STATUS_ERROR);
   EXPECT_EQ(bb.AppendBytes(six.data(), 6), STATUS_ERROR);
   EXPECT_EQ(Bytes(bb), six);

   // The same through the library's own allocation point.
   ByteBuffer plain(6, six.data());
   SetAllocationFailureCountdown(1);
   EXPECT_EQ(plain.SetNumBytes(1000, true), STATUS_ERROR);
   EXPECT_EQ(Bytes(plain), six);
   SetAllocationFailureCountdown(0);
   rs.failAll = false;
}

TEST(ByteBufferSizing, FreeExtraBytesTrimsToTheContent)
{
   RecordingStrategy rs;
   ByteBuffer bb(0, nullptr, &rs);
   ASSERT_EQ(bb.SetNumBytesWithExtraSpace(10, true), STATUS_OK);
   rs.calls.clear();
   ASSERT_EQ(bb.FreeExtraBytes(), STATUS_OK);
   ASSERT_EQ(bb.FreeExtraBytes(), STATUS_OK);  // nothing spare any more
   bb.Clear(false);
   ASSERT_EQ(bb.FreeExtraBytes(), STATUS_OK);
   EXPECT_EQ(bb.GetBuffer(), nullptr);
   EXPECT_EQ(rs.Summary(), "r10 f10");

   // A refused shrink keeps everything as it was.
   ASSERT_EQ(bb.SetNumBytesWithExtraSpace(3, true), STATUS_OK);
   bb.GetBuffer()[2] = 0x77;
   rs.failAll        = true;
   EXPECT_EQ(bb.FreeExtraBytes(), STATUS_ERROR);
   rs.failAll = false;
   EXPECT_EQ(bb.GetNumBytes(), 3u);
   EXPECT_EQ(bb.GetBuffer()[2], 0x77);
}

TEST(ByteBufferSizing, ClearAdoptAndRelease)
{
   RecordingStrategy rs;
   ByteBuffer bb(20, nullptr, &rs);
   rs.calls.clear();
   bb.Clear(false);
   EXPECT_EQ(bb.GetNumBytes(), 0u);
   EXPECT_NE(bb.GetBuffer(), nullptr);
   bb.Clear(true);
   EXPECT_EQ(bb.GetBuffer(), nullptr);
   bb.Clear(true);  // the strategy hears of it even without memory
   EXPECT_EQ(rs.Summary(), "f20 f0");

   ByteBuffer plain;
   uint8* block = static_cast<uint8*>(PlovexMalloc(8));
   memset(block, 0x5A, 8);
   plain.AdoptBuffer(8, block);
   EXPECT_EQ(plain.GetBuffer(), block);
   EXPECT_EQ(plain.GetNumBytes(), 8u);
   EXPECT_EQ(plain.ReleaseBuffer(), block);
   EXPECT_EQ(plain.GetNumBytes(), 0u);
   EXPECT_EQ(plain.GetBuffer(), nullptr);
   PlovexFree(block);

   plain.AdoptBuffer(8, nullptr);  // no memory, no bytes
   EXPECT_EQ(plain.GetNumBytes(), 0u);
}

TEST(ByteBufferOwnBytes, SetBufferFromInsideMovesInPlace)
{
   const std::vector<uint8> src = Iota(20);
   struct Case
   {
      uint32 k;
      uint32 n;
      StatusCode expected;
      uint32 excess;
   };
   const Case cases[] = {
      {0, 20, STATUS_OK, 0},    {5, 15, STATUS_OK, 0},                            // exactly the rest
      {5, 3, STATUS_OK, 0},     {19, 1, STATUS_OK, 0}, {5, 16, STATUS_ERROR, 1},  // one byte too many
      {19, 5, STATUS_ERROR, 4},
   };
   for (const Case& c : cases)
   {
      RecordingStrategy rs;
      ByteBuffer bb(20, src.data(), &rs);
      rs.calls.clear();
      ScopedLogRecorder log;
      EXPECT_EQ(bb.SetBuffer(c.n, bb.GetBuffer() + c.k), c.expected) << c.k << "+" << c.n;
      EXPECT_TRUE(rs.calls.empty());
      if (c.excess > 0)
      {
         ASSERT_EQ(log.Lines().size(), 1u);
         EXPECT_EQ(log.Levels()[0], LOG_LEVEL_CRITICAL);
         EXPECT_EQ(log.Lines()[0], "ByteBuffer::SetBuffer();  Attempted to read " + std::to_string(c.excess) +
                                      " bytes off the end of our internal buffer!\n");
      }
      else EXPECT_TRUE(log.Lines().empty());
      if (c.expected == STATUS_OK) EXPECT_EQ(Bytes(bb), std::vector<uint8>(src.begin() + c.k, src.begin() + c.k + c.n));
      else EXPECT_EQ(Bytes(bb), src);
   }
}

TEST(ByteBufferOwnBytes, SpareRoomIsNotContent)
{
   // Bytes past the valid count are not ours to read: copying them would
   // otherwise read memory that the resize is about to free.
   ByteBuffer bb(100, nullptr);
   ASSERT_EQ(bb.SetNumBytes(10, true), STATUS_OK);
   EXPECT_EQ(bb.SetBuffer(5, bb.GetBuffer() + 20), STATUS_ERROR);
   EXPECT_EQ(bb.AppendBytes(bb.GetBuffer() + 20, 5), STATUS_ERROR);
   EXPECT_EQ(bb.GetNumBytes(), 10u);
}

TEST(ByteBufferOwnBytes, AppendingOurOwnBytes)
{
   const std::vector<uint8> src = Iota(8, 1);
   struct Case
   {
      uint32 start;
      uint32 n;
      bool roomToSpare;
      const char* calls;
   };
   const Case cases[] = {
      {0, 8, false, "r16"},  // must grow: the copy is taken before the memory moves
      {3, 5, false, "r13"},
      {2, 4, true, ""},  // fits in the spare room: appended in place
      {7, 1, true, ""},
   };
   for (const Case& c : cases)
   {
      RecordingStrategy rs;
      ByteBuffer bb(8, src.data(), &rs);
      if (c.roomToSpare)
      {
         ASSERT_EQ(bb.SetNumBytesWithExtraSpace(9, true), STATUS_OK);
         ASSERT_EQ(bb.SetNumBytes(8, true), STATUS_OK);
      }
      rs.calls.clear();
      std::vector<uint8> expected = src;
      expected.insert(expected.end(), src.begin() + c.start, src.begin() + c.start + c.n);
      ASSERT_EQ(bb.AppendBytes(bb.GetBuffer() + c.start, c.n, false), STATUS_OK) << c.start;
      EXPECT_EQ(Bytes(bb), expected) << c.start;
      EXPECT_EQ(rs.Summary(), c.calls) << c.start;
   }

   ByteBuffer bb(8, src.data());
   EXPECT_EQ(bb.AppendBytes(bb.GetBuffer() + 4, 5), STATUS_ERROR);  // runs off our end
   EXPECT_EQ(Bytes(bb), src);
}

TEST(ByteBufferOwnBytes, AppendWithoutBytesJustGrows)
{
   ByteBuffer bb(3, nullptr);
   EXPECT_EQ(bb.AppendBytes(nullptr, 0), STATUS_OK);
   EXPECT_EQ(bb.GetNumBytes(), 3u);
   EXPECT_EQ(bb.AppendBytes(nullptr, 5), STATUS_OK);
   EXPECT_EQ(bb.GetNumBytes(), 8u);
   const std::vector<uint8> two = {9, 8};
   ByteBuffer more(2, two.data());
   EXPECT_EQ(bb.AppendBytes(more), STATUS_OK);
   EXPECT_EQ(bb.GetBuffer()[8], 9);
   EXPECT_EQ(bb.GetBuffer()[9], 8);
}

TEST(ByteBufferValue, AssignmentComparisonAndConcatenation)
{
   const std::vector<uint8> a = {1, 2, 3}, b = {4, 5};
   ByteBuffer x(3, a.data()), y(3, a.data()), z(2, b.data());
   EXPECT_TRUE(x == y);
   EXPECT_FALSE(x != y);
   EXPECT_TRUE(x != z);
   EXPECT_TRUE(ByteBuffer() == ByteBuffer());

   const ByteBuffer& sameObject = x;
   x                            = sameObject;
   EXPECT_EQ(Bytes(x), a);
   y = z;
   EXPECT_EQ(Bytes(y), b);

   ByteBuffer copy(x);
   EXPECT_EQ(Bytes(copy), a);
   EXPECT_NE(copy.GetBuffer(), x.GetBuffer());

   EXPECT_EQ(Bytes(x + z), std::vector<uint8>({1, 2, 3, 4, 5}));
   EXPECT_EQ(Bytes(ByteBuffer() + z), b);
   EXPECT_EQ((ByteBuffer() + ByteBuffer()).GetNumBytes(), 0u);
}

TEST(ByteBufferValue, FlattenUnflattenAndCopy)
{
   const std::vector<uint8> src = Iota(4, 7);
   ByteBuffer bb(4, src.data());
   uint8 out[4];
   bb.Flatten(out);
   EXPECT_EQ(memcmp(out, src.data(), 4), 0);

   ByteBuffer other;
   ASSERT_EQ(other.Unflatten(out, 4), STATUS_OK);
   EXPECT_TRUE(other == bb);

   ByteBuffer copy(100, nullptr);
   ASSERT_EQ(copy.CopyFromImplementation(bb), STATUS_OK);
   EXPECT_TRUE(copy == bb);
   ASSERT_EQ(copy.CopyFromImplementation(copy), STATUS_OK);  // itself: no change
   EXPECT_TRUE(copy == bb);
}

// Our typed writes at offset 0 must lay down exactly these bytes: native
// (little-endian) order, or reversed per item with the swap flag.
TEST(ByteBufferTyped, WritesInBothByteOrders)
{
   struct Case
   {
      const char* name;
      StatusCode (*write)(ByteBuffer&, uint32&);
      std::vector<uint8> native, swapped;
   };
   const Case cases[] = {
      {"int8",
       [](ByteBuffer& b, uint32& o) {
          const int8 v[] = {-2, 3};
          return b.WriteInt8s(v, 2, o);
       },
       {0xFE, 0x03},
       {0xFE, 0x03}},
      {"int16",
       [](ByteBuffer& b, uint32& o) {
          const int16 v[] = {0x1234};
          return b.WriteInt16s(v, 1, o);
       },
       {0x34, 0x12},
       {0x12, 0x34}},
      {"int32",
       [](ByteBuffer& b, uint32& o) {
          const int32 v[] = {0x01020304};
          return b.WriteInt32s(v, 1, o);
       },
       {4, 3, 2, 1},
       {1, 2, 3, 4}},
      {"int64",
       [](ByteBuffer& b, uint32& o) {
          const int64 v[] = {0x0102030405060708LL};
          return b.WriteInt64s(v, 1, o);
       },
       {8, 7, 6, 5, 4, 3, 2, 1},
       {1, 2, 3, 4, 5, 6, 7, 8}},
      {"float",
       [](ByteBuffer& b, uint32& o) {
          const float v[] = {1.0f, -2.0f};
          return b.WriteFloats(v, 2, o);
       },
       {0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0},
       {0x3F, 0x80, 0, 0, 0xC0, 0, 0, 0}},
      {"double",
       [](ByteBuffer& b, uint32& o) {
          const double v[] = {1.0};
          return b.WriteDoubles(v, 1, o);
       },
       {0, 0, 0, 0, 0, 0, 0xF0, 0x3F},
       {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
      {"point",
       [](ByteBuffer& b, uint32& o) {
          const Point v[] = {Point(1.0f, -2.0f)};
          return b.WritePoints(v, 1, o);
       },
       {0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0},
       {0x3F, 0x80, 0, 0, 0xC0, 0, 0, 0}},
      {"rect",
       [](ByteBuffer& b, uint32& o) {
          const Rect v[] = {Rect(1.0f, 2.0f, -2.0f, 0.0f)};
          return b.WriteRects(v, 1, o);
       },
       {0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0, 0xC0, 0, 0, 0, 0},
       {0x3F, 0x80, 0, 0, 0x40, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0}},
      {"string",
       [](ByteBuffer& b, uint32& o) {
          const String v[] = {"ab", ""};
          return b.WriteStrings(v, 2, o);
       },
       {'a', 'b', 0, 0},
       {'a', 'b', 0, 0}},
   };
   for (const Case& c : cases)
   {
      for (int swap = 0; swap < 2; swap++)
      {
         ByteBuffer bb;
         bb.SetDataFlags(swap ? 2 : 0);
         uint32 offset = 0;
         ASSERT_EQ(c.write(bb, offset), STATUS_OK) << c.name;
         const std::vector<uint8>& expected = swap ? c.swapped : c.native;
         EXPECT_EQ(Bytes(bb), expected) << c.name << " swap=" << swap;
         EXPECT_EQ(offset, expected.size()) << c.name;
      }
   }
}

TEST(ByteBufferTyped, RoundTripsInBothByteOrders)
{
   for (int swap = 0; swap < 2; swap++)
   {
      ByteBuffer bb;
      bb.SetDataFlags(swap ? 2 : 0);
      const int8 i8[]   = {-128, 127};
      const int16 i16[] = {-32768, 0x1234};
      const int32 i32[] = {(int32) 0x80000000, 0x7FFFFFFF, -1};
      const int64 i64[] = {(int64) 0x8000000000000001ULL, 42};
      const float f[]   = {3.25f, -0.0f};
      const double d[]  = {1e300, -2.5};
      const Point p[]   = {Point(1.5f, -7.0f)};
      const Rect r[]    = {Rect(), Rect(1, 2, 3, 4)};
      const String s[]  = {"", "hello", "a somewhat longer string that lives on the heap"};

      uint32 w = 0;
      ASSERT_EQ(bb.WriteInt8s(i8, 2, w), STATUS_OK);
      ASSERT_EQ(bb.WriteInt16s(i16, 2, w), STATUS_OK);
      ASSERT_EQ(bb.WriteInt32s(i32, 3, w), STATUS_OK);
      ASSERT_EQ(bb.WriteInt64s(i64, 2, w), STATUS_OK);
      ASSERT_EQ(bb.WriteFloats(f, 2, w), STATUS_OK);
      ASSERT_EQ(bb.WriteDoubles(d, 2, w), STATUS_OK);
      ASSERT_EQ(bb.WritePoints(p, 1, w), STATUS_OK);
      ASSERT_EQ(bb.WriteRects(r, 2, w), STATUS_OK);
      ASSERT_EQ(bb.WriteStrings(s, 3, w), STATUS_OK);
      EXPECT_EQ(w, bb.GetNumBytes());

      int8 ri8[2];
      int16 ri16[2];
      int32 ri32[3];
      int64 ri64[2];
      float rf[2];
      double rd[2];
      Point rp[1];
      Rect rr[2];
      String rs[3];
      uint32 o = 0;
      EXPECT_EQ(bb.ReadInt8s(ri8, 2, o), 2u);
      EXPECT_EQ(bb.ReadInt16s(ri16, 2, o), 2u);
      EXPECT_EQ(bb.ReadInt32s(ri32, 3, o), 3u);
      EXPECT_EQ(bb.ReadInt64s(ri64, 2, o), 2u);
      EXPECT_EQ(bb.ReadFloats(rf, 2, o), 2u);
      EXPECT_EQ(bb.ReadDoubles(rd, 2, o), 2u);
      EXPECT_EQ(bb.ReadPoints(rp, 1, o), 1u);
      EXPECT_EQ(bb.ReadRects(rr, 2, o), 2u);
      EXPECT_EQ(bb.ReadStrings(rs, 3, o), 3u);
      EXPECT_EQ(o, w);

      EXPECT_EQ(memcmp(ri8, i8, sizeof(i8)), 0);
      EXPECT_EQ(memcmp(ri16, i16, sizeof(i16)), 0);
      EXPECT_EQ(memcmp(ri32, i32, sizeof(i32)), 0);
      EXPECT_EQ(memcmp(ri64, i64, sizeof(i64)), 0);
      EXPECT_EQ(memcmp(rf, f, sizeof(f)), 0);  // bit-exact, -0.0 included
      EXPECT_EQ(memcmp(rd, d, sizeof(d)), 0);
      EXPECT_TRUE(rp[0] == p[0]);
      EXPECT_TRUE(rr[0] == r[0]);
      EXPECT_TRUE(rr[1] == r[1]);
      for (int i = 0; i < 3; i++) EXPECT_TRUE(rs[i] == s[i]) << i;
   }
}

TEST(ByteBufferTyped, FloatBitsSurviveSwapping)
{
   // A signalling NaN must not be quieted on its way through.
   const uint32 snanBits = 0x7F800001;
   float snan;
   memcpy(&snan, &snanBits, sizeof(snan));
   ByteBuffer bb;
   bb.SetDataFlags(2);
   uint32 w = 0, o = 0;
   ASSERT_EQ(bb.WriteFloats(&snan, 1, w), STATUS_OK);
   float back;
   ASSERT_EQ(bb.ReadFloats(&back, 1, o), 1u);
   uint32 backBits;
   memcpy(&backBits, &back, sizeof(backBits));
   EXPECT_EQ(backBits, snanBits);
}

// Every typed read, at every offset of a 23-byte buffer (and past it), reads
// whole items only, advances by exactly what it read, and touches nothing
// beyond that in the caller's array.
TEST(ByteBufferTyped, ShortReadsAtEveryPosition)
{
   const std::vector<uint8> src = Iota(23, 0x41);
   const ByteBuffer bb(23, src.data());

   struct Case
   {
      const char* name;
      uint32 itemSize;
      uint32 (*read)(const ByteBuffer&, uint32&, uint32, uint8*);
   };
   const Case cases[] = {
      {"int8", 1,
       [](const ByteBuffer& b, uint32& o, uint32 n, uint8* out) {
          return b.ReadInt8s(reinterpret_cast<int8*>(out), n, o);
       }},
      {"int16", 2,
       [](const ByteBuffer& b, uint32& o, uint32 n, uint8* out) {
          return b.ReadInt16s(reinterpret_cast<int16*>(out), n, o);
       }},
      {"int32", 4,
       [](const ByteBuffer& b, uint32& o, uint32 n, uint8* out) {
          return b.ReadInt32s(reinterpret_cast<int32*>(out), n, o);
       }},
      {"int64", 8,
       [](const ByteBuffer& b, uint32& o, uint32 n, uint8* out) {
          return b.ReadInt64s(reinterpret_cast<int64*>(out), n, o);
       }},
      {"float", 4,
       [](const ByteBuffer& b, uint32& o, uint32 n, uint8* out) {
          return b.ReadFloats(reinterpret_cast<float*>(out), n, o);
       }},
      {"double", 8,
       [](const ByteBuffer& b, uint32& o, uint32 n, uint8* out) {
          return b.ReadDoubles(reinterpret_cast<double*>(out), n, o);
       }},
   };
   for (const Case& c : cases)
   {
      for (uint32 start = 0; start <= 25; start++)
      {
         for (uint32 want : {0u, 1u, 2u, 100u})
         {
            alignas(8) uint8 out[128];
            memset(out, 0xEE, sizeof(out));
            uint32 offset          = start;
            const uint32 remaining = (start < 23) ? 23 - start : 0;
            const uint32 expected  = std::min(want, remaining / c.itemSize);
            EXPECT_EQ(c.read(bb, offset, want, out), expected) << c.name << " @" << start << " x" << want;
            EXPECT_EQ(offset, start + expected * c.itemSize) << c.name << " @" << start;
            EXPECT_EQ(memcmp(out, src.data() + std::min(start, 23u), expected * c.itemSize), 0) << c.name;
            for (uint32 i = expected * c.itemSize; i < sizeof(out); i++)
               ASSERT_EQ(out[i], 0xEE) << c.name << " @" << start;
         }
      }
   }

   // Points and rectangles only come whole.
   for (uint32 start = 0; start <= 25; start++)
   {
      Point pts[4];
      Rect rects[2];
      uint32 po = start, ro = start;
      const uint32 remaining = (start < 23) ? 23 - start : 0;
      EXPECT_EQ(bb.ReadPoints(pts, 4, po), std::min(4u, remaining / 8)) << start;
      EXPECT_EQ(bb.ReadRects(rects, 2, ro), std::min(2u, remaining / 16)) << start;
      EXPECT_EQ(po, start + std::min(4u, remaining / 8) * 8);
      EXPECT_EQ(ro, start + std::min(2u, remaining / 16) * 16);
   }
}

TEST(ByteBufferTyped, ThreeInt32sFromTenBytes)
{
   ByteBuffer bb(10, nullptr);
   int32 v[3];
   uint32 offset = 0;
   EXPECT_EQ(bb.ReadInt32s(v, 3, offset), 2u);
   EXPECT_EQ(offset, 8u);
}

TEST(ByteBufferTyped, StringReadsStopAtTheEnd)
{
   struct Case
   {
      std::vector<uint8> bytes;
      uint32 start;
      uint32 want;
      std::vector<std::string> expected;
      uint32 endOffset;
   };
   const Case cases[] = {
      {{'a', 'b', 0, 'c', 'd'}, 0, 2, {"ab", "cd"}, 5},  // the last one has no terminator
      {{'a', 'b', 0, 'c', 'd'}, 0, 5, {"ab", "cd"}, 5},
      {{'a', 'b', 0, 'c', 'd'}, 1, 1, {"b"}, 3},
      {{0, 0, 'x', 0}, 0, 9, {"", "", "x"}, 4},
      {{'a', 'b', 0}, 3, 1, {}, 3},
      {{'a', 'b', 0}, 7, 1, {}, 7},  // past the end: nothing, offset kept
      {{}, 0, 1, {}, 0},
   };
   for (const Case& c : cases)
   {
      ByteBuffer bb((uint32) c.bytes.size(), c.bytes.data());
      String out[10];
      uint32 offset = c.start;
      ASSERT_EQ(bb.ReadStrings(out, c.want, offset), c.expected.size());
      for (size_t i = 0; i < c.expected.size(); i++) EXPECT_STREQ(out[i](), c.expected[i].c_str());
      EXPECT_EQ(offset, c.endOffset);
   }
}

TEST(ByteBufferTyped, WritesOverwriteInsideAndGrowAtTheEnd)
{
   RecordingStrategy rs;
   ByteBuffer bb(0, nullptr, &rs);
   const int32 one[] = {1};
   uint32 offset     = 0;
   ASSERT_EQ(bb.WriteInt32s(one, 1, offset), STATUS_OK);
   EXPECT_EQ(bb.GetNumBytes(), 4u);
   EXPECT_EQ(rs.Summary(), "r128");  // one item into an empty buffer: 4 valid, 128 allocated

   const int16 two[] = {0x0102, 0x0304};
   offset            = 1;
   ASSERT_EQ(bb.WriteInt16s(two, 1, offset), STATUS_OK);  // inside: no growth
   EXPECT_EQ(bb.GetNumBytes(), 4u);
   EXPECT_EQ(Bytes(bb), std::vector<uint8>({1, 2, 1, 0}));

   offset = 3;
   ASSERT_EQ(bb.WriteInt16s(two, 2, offset), STATUS_OK);  // straddles the end
   EXPECT_EQ(bb.GetNumBytes(), 7u);
   EXPECT_EQ(offset, 7u);
   EXPECT_EQ(Bytes(bb), std::vector<uint8>({1, 2, 1, 2, 1, 4, 3}));
   EXPECT_EQ(rs.calls.size(), 1u);  // still within the first 128 bytes
}

TEST(ByteBufferTyped, FailedGrowthWritesNothing)
{
   RecordingStrategy rs;
   ByteBuffer bb(4, nullptr, &rs);
   memset(bb.GetBuffer(), 0x11, 4);
   rs.failAll      = true;
   const int64 v[] = {-1};
   uint32 offset   = 2;
   EXPECT_EQ(bb.WriteInt64s(v, 1, offset), STATUS_ERROR);
   EXPECT_EQ(offset, 2u);
   EXPECT_EQ(Bytes(bb), std::vector<uint8>(4, 0x11));
   const String s[] = {"abc"};
   EXPECT_EQ(bb.WriteStrings(s, 1, offset), STATUS_ERROR);
   EXPECT_EQ(offset, 2u);
   rs.failAll = false;
}

// Sizes that would wrap in 32-bit arithmetic are refused before any memory
// is touched.
TEST(ByteBufferWrap, HugeOffsetsAndCountsFailCleanly)
{
   RecordingStrategy rs;
   ByteBuffer bb(8, nullptr, &rs);
   rs.calls.clear();
   const int32 vals[2] = {1, 2};

   struct Case
   {
      const char* name;
      uint32 offset;
      uint32 count;
   };
   const Case cases[] = {
      {"count*4 wraps to 4", 0, 0x40000001},
      {"offset+bytes wraps", 0xFFFFFFFC, 2},
      {"offset+bytes hits 2^32", 0xFFFFFFF8, 2},
   };
   for (const Case& c : cases)
   {
      uint32 offset = c.offset;
      EXPECT_EQ(bb.WriteInt32s(vals, c.count, offset), STATUS_ERROR) << c.name;
      EXPECT_EQ(offset, c.offset) << c.name;
   }
   const double dvals[1] = {1.0};
   uint32 offset         = 0xFFFFFFFC;
   EXPECT_EQ(bb.WriteDoubles(dvals, 1, offset), STATUS_ERROR);
   const Rect rvals[1];
   EXPECT_EQ(bb.WriteRects(rvals, 1, offset), STATUS_ERROR);
   const Point pvals[1];
   EXPECT_EQ(bb.WritePoints(pvals, 1, offset), STATUS_ERROR);
   const String svals[1] = {"abc"};
   EXPECT_EQ(bb.WriteStrings(svals, 1, offset), STATUS_ERROR);
   EXPECT_TRUE(rs.calls.empty());
   EXPECT_EQ(bb.GetNumBytes(), 8u);

   int32 out[2];
   offset = 0xFFFFFFFF;
   EXPECT_EQ(bb.ReadInt32s(out, 0xFFFFFFFF, offset), 0u);
   EXPECT_EQ(offset, 0xFFFFFFFFu);
}

TEST(ByteBufferWrap, TotalsBeyond32BitsFailCleanly)
{
   // A buffer that claims almost 4GB (only its size is ever looked at here).
   uint8* block = static_cast<uint8*>(PlovexMalloc(16));
   ByteBuffer huge;
   huge.AdoptBuffer(0xFFFFFFF0, block);
   const ByteBuffer small(32, nullptr);

   EXPECT_EQ(huge.AppendBytes(small.GetBuffer(), 32), STATUS_ERROR);
   EXPECT_EQ(huge.AppendBytes(nullptr, 0x10), STATUS_ERROR);
   EXPECT_EQ(huge.GetNumBytes(), 0xFFFFFFF0u);
   EXPECT_EQ((huge + small).GetNumBytes(), 0u);  // empty, not a wrapped 16-byte buffer
   EXPECT_EQ((small + huge).GetNumBytes(), 0u);

   PlovexFree(huge.ReleaseBuffer());
}

TEST(ByteBufferPool, BuffersComeFromAndGoBackToThePool)
{
   const std::vector<uint8> src = Iota(5, 1);
   const ByteBuffer* first;
   {
      Ref<ByteBuffer> r = GetByteBufferFromPool(5, src.data());
      ASSERT_NE(r(), nullptr);
      EXPECT_EQ(Bytes(*r()), src);
      EXPECT_EQ(r()->GetManager(), &GetByteBufferPool());
      r()->SetDataFlags(2);
      first = r();
   }
   Ref<ByteBuffer> again = GetByteBufferFromPool();
   ASSERT_EQ(again(), first);              // recycled...
   EXPECT_EQ(again()->GetNumBytes(), 0u);  // ...and reset
   EXPECT_FALSE(again()->IsEndianSwapEnabled());
}

TEST(ByteBufferPool, FailedSizingGivesAnEmptyReference)
{
   {
      Ref<ByteBuffer> warm = GetByteBufferFromPool();
   }  // so the pool needs no new slab
   SetAllocationFailureCountdown(1);
   Ref<ByteBuffer> r = GetByteBufferFromPool(1000);
   SetAllocationFailureCountdown(0);
   EXPECT_EQ(r(), nullptr);
}

TEST(ByteBufferPool, TheSharedEmptyBuffer)
{
   EXPECT_EQ(GetEmptyByteBuffer().GetNumBytes(), 0u);
   EXPECT_EQ(GetEmptyByteBufferRef()(), &GetEmptyByteBuffer());
   EXPECT_FALSE(GetEmptyByteBufferRef().IsRefCounting());
   EXPECT_EQ(&GetByteBufferPool().GetDefaultObject(), &GetEmptyByteBuffer());
}

TEST(ByteBufferPrint, PrintToStreamDumpsTheFirstBytes)
{
   const std::vector<uint8> src = {'H', 'e', 'l', 'l', 'o'};
   const ByteBuffer bb(5, src.data());
   EXPECT_EQ(plovex_test::PrintedBy([&](FILE* f) {
                bb.PrintToStream(4, 8, f);
                bb.PrintToStream(100, 0, f);
             }),
             "--- ByteBuffer (4 bytes): --------------\n"  // as wide as a row of 8: 8*4+8 = 40
             "0000: Hell     [48 65 6c 6c]\n"
             "ByteBuffer: [48 65 6c 6c 6f]\n");
}
