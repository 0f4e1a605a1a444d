#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zlib/ZLibCodec.h"
#include "PythonFixtures.h"
#include "TestSupport.h"

using namespace plovex;
using namespace plovex_test;

namespace {

Bytes PseudoRandom(uint32 n, uint32 seed)
{
   Bytes out(n);
   uint32 x = seed;
   for (uint32 i = 0; i < n; i++)
   {
      x      = x * 1664525u + 1013904223u;
      out[i] = static_cast<uint8>(x >> 24);
   }
   return out;
}

// Text with repeats at many distances, so that back-references get used.
Bytes Wordy(uint32 n)
{
   return WordyText(n, 7, "0.5 ");
}

const uint8* Data(const Bytes& b)
{
   return b.empty() ? nullptr : b.data();
}

uint32 WordAt(const Bytes& b, uint32 offset)
{
   uint32 v;
   memcpy(&v, &b[offset], 4);
   return v;
}
void SetWordAt(Bytes& b, uint32 offset, uint32 v)
{
   memcpy(&b[offset], &v, 4);
}

Bytes DeflateOrDie(ZLibCodec& codec, const Bytes& raw, bool independent)
{
   const Ref<ByteBuffer> out = codec.Deflate(Data(raw), SizeOf(raw), independent);
   EXPECT_NE(out(), nullptr);
   return BytesOf(out);
}

// True when the next allocation made through the library's allocation point fails,
// i.e. an armed one-shot failure was not used up by the code under test.
bool NextAllocationStillFails()
{
   void* p = PlovexMalloc(1);
   PlovexFree(p);
   return (p == nullptr);
}

struct Payload
{
   const char* name;
   Bytes bytes;
};

std::vector<Payload> Payloads()
{
   return {
      {"empty", Bytes()},
      {"one byte", Bytes(1, 'x')},
      {"short text", BytesOf("Speaker node 3, channel 12, attenuation -6 dB")},
      {"random 64 KiB", PseudoRandom(65536, 99)},
      {"wordy 300 KiB", Wordy(300000)},
      {"zeros 4 MiB", Bytes(4u << 20, 0)},  // near deflate's best ratio: the size cap must let it through
   };
}

}  // namespace

TEST(ZLibCodec, IndependentBuffersRoundTripAtEveryLevelOnFreshAndUsedCodecs)
{
   const std::vector<Payload> payloads = Payloads();
   ZLibCodec used(6);
   (void) used.Inflate(nullptr, 0);  // a failed call first
   for (int level : {0, 1, 6, 9})
   {
      ZLibCodec writer(level);
      for (const Payload& p : payloads)
      {
         SCOPED_TRACE(std::string(p.name) + ", level " + std::to_string(level));
         const Bytes buf = DeflateOrDie(writer, p.bytes, true);
         ASSERT_GE(buf.size(), 8u + 2u);

         // 'zlic' in little-endian, the raw size, then a zlib header (RFC 1950).
         EXPECT_EQ(Bytes(buf.begin(), buf.begin() + 4), Bytes({0x63, 0x69, 0x6C, 0x7A}));
         EXPECT_EQ(WordAt(buf, 4), SizeOf(p.bytes));
         EXPECT_EQ(buf[8] & 0x0F, 8);
         EXPECT_EQ(((buf[8] << 8) | buf[9]) % 31, 0);
         // The stream stops at the sync-flush marker: no checksum trailer.
         EXPECT_EQ(Bytes(buf.end() - 4, buf.end()), Bytes({0x00, 0x00, 0xFF, 0xFF}));

         ZLibCodec fresh(level);
         EXPECT_EQ(BytesOf(fresh.Inflate(buf.data(), SizeOf(buf))), p.bytes);
         const Ref<ByteBuffer> again = used.Inflate(buf.data(), SizeOf(buf));
         ASSERT_NE(again(), nullptr);
         EXPECT_EQ(BytesOf(again), p.bytes);
      }
   }
}

TEST(ZLibCodec, LevelsAreClampedToZeroThroughNine)
{
   const Bytes raw = Wordy(20000);
   struct Case
   {
      int asked;
      int expected;
   };
   const Case cases[] = {{-100, 0}, {-3, 0}, {-1, 0}, {0, 0}, {5, 5}, {9, 9}, {10, 9}, {12, 9}, {1000, 9}};
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.asked);
      ZLibCodec asked(c.asked);
      ZLibCodec expected(c.expected);
      EXPECT_EQ(asked.GetCompressionLevel(), c.expected);
      // Same level, same bytes: the clamped level is the one the stream uses.
      EXPECT_EQ(DeflateOrDie(asked, raw, true), DeflateOrDie(expected, raw, true));
   }
   ZLibCodec stored(0), best(9);
   EXPECT_GT(DeflateOrDie(stored, raw, true).size(), DeflateOrDie(best, raw, true).size());
}

TEST(ZLibCodec, CallerHeaderAndFooterRoomSurroundTheBuffer)
{
   const Bytes raw = Wordy(5000);
   ZLibCodec codec(6);
   const Ref<ByteBuffer> plain  = codec.Deflate(raw.data(), SizeOf(raw), true, 0, 0);
   const Ref<ByteBuffer> framed = codec.Deflate(raw.data(), SizeOf(raw), true, 4, 2);
   ASSERT_NE(plain(), nullptr);
   ASSERT_NE(framed(), nullptr);

   const Bytes p = BytesOf(plain), f = BytesOf(framed);
   const uint32 n = SizeOf(p) - 8;
   ASSERT_EQ(f.size(), 4u + 8u + n + 2u);
   EXPECT_EQ(WordAt(f, 4), ZLIB_CODEC_HEADER_INDEPENDENT);
   EXPECT_EQ(WordAt(f, 8), SizeOf(raw));
   EXPECT_EQ(Bytes(f.begin() + 4, f.end() - 2), p);

   ZLibCodec reader(6);
   EXPECT_EQ(BytesOf(reader.Inflate(f.data() + 4, SizeOf(f) - 6)), raw);
}

TEST(ZLibCodec, GetInflatedSizeReadsOnlyAValidHeader)
{
   struct Case
   {
      const char* name;
      Bytes bytes;
      int32 expected;
      int flag;  // -1: left alone, else the independent flag
   };
   const Case cases[] = {
      {"independent", {0x63, 0x69, 0x6C, 0x7A, 0x10, 0x00, 0x00, 0x00}, 16, 1},
      {"dependent", {0x62, 0x69, 0x6C, 0x7A, 0x00, 0x01, 0x00, 0x00}, 256, 0},
      {"extra bytes ignored", {0x63, 0x69, 0x6C, 0x7A, 0x05, 0x00, 0x00, 0x00, 0x78, 0x9C}, 5, 1},
      {"size 2^31 and up", {0x63, 0x69, 0x6C, 0x7A, 0x00, 0x00, 0x00, 0x80}, INT32_MIN, 1},
      {"seven bytes", {0x63, 0x69, 0x6C, 0x7A, 0x10, 0x00, 0x00}, -1, -1},
      {"big-endian magic", {0x7A, 0x6C, 0x69, 0x63, 0x10, 0x00, 0x00, 0x00}, -1, -1},
      {"other low bit", {0x60, 0x69, 0x6C, 0x7A, 0x10, 0x00, 0x00, 0x00}, -1, -1},
      {"zeros", Bytes(8, 0), -1, -1},
   };
   ZLibCodec codec(6);
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      for (bool initial : {false, true})
      {
         bool flag = initial;
         EXPECT_EQ(codec.GetInflatedSize(c.bytes.data(), SizeOf(c.bytes), &flag), c.expected);
         EXPECT_EQ(flag, (c.flag < 0) ? initial : (c.flag == 1));
      }
      EXPECT_EQ(codec.GetInflatedSize(c.bytes.data(), SizeOf(c.bytes), nullptr), c.expected);
   }
   bool flag = true;
   EXPECT_EQ(codec.GetInflatedSize(nullptr, 8, &flag), -1);
   EXPECT_TRUE(flag);
}

TEST(ZLibCodec, BuffersFromPythonsZLibInflate)
{
   ZLibCodec used(9);
   const Bytes warmUp = Wordy(1000);
   ZLibCodec writer(1);
   for (const PythonFixture& f : kPythonFixtures)
   {
      SCOPED_TRACE(f.name);
      const Bytes raw = BytesOf(f.raw, f.rawSize);
      ZLibCodec fresh(6);
      const Ref<ByteBuffer> a = fresh.Inflate(f.compressed, f.compressedSize);
      ASSERT_NE(a(), nullptr);
      EXPECT_EQ(BytesOf(a), raw);

      // On a codec that has inflated other buffers, a buffer that stands alone needs a fresh start.
      const Bytes other = DeflateOrDie(writer, warmUp, true);
      ASSERT_NE(used.Inflate(other.data(), SizeOf(other))(), nullptr);
      const Ref<ByteBuffer> b = used.Inflate(f.compressed, f.compressedSize, true);
      ASSERT_NE(b(), nullptr);
      EXPECT_EQ(BytesOf(b), raw);
   }
}

TEST(ZLibCodec, PythonsDependentPiecesInflateInOrderOnOneCodec)
{
   ZLibCodec reader(6);
   EXPECT_EQ(BytesOf(reader.Inflate(kChainFirst, kChainFirstSize)), BytesOf(kText, sizeof(kText)));
   EXPECT_EQ(BytesOf(reader.Inflate(kChainSecond, kChainSecondSize)), BytesOf(kMoreText, sizeof(kMoreText)));

   // The second piece has no zlib header: alone, it cannot be read.
   ZLibCodec alone(6);
   EXPECT_EQ(alone.Inflate(kChainSecond, kChainSecondSize)(), nullptr);
   ZLibCodec restarted(6);
   EXPECT_EQ(restarted.Inflate(kChainSecond, kChainSecondSize, true)(), nullptr);
}

TEST(ZLibCodec, DependentBuffersInflateInOrderOnAFreshCodec)
{
   // Pieces that repeat each other (so later ones refer back), with empty pieces in between.
   const Bytes base                = Wordy(40000);
   const std::vector<Bytes> pieces = {Bytes(base.begin(), base.begin() + 20000),
                                      Bytes(),
                                      Bytes(base.begin() + 5000, base.begin() + 25000),
                                      Bytes(),
                                      Bytes(),
                                      BytesOf("the tail"),
                                      PseudoRandom(3000, 5),
                                      PseudoRandom(3000, 5)};

   ZLibCodec writer(6);
   std::vector<Bytes> written;
   for (const Bytes& p : pieces) written.push_back(DeflateOrDie(writer, p, false));
   for (const Bytes& w : written) EXPECT_EQ(WordAt(w, 0), ZLIB_CODEC_HEADER_DEPENDENT);
   EXPECT_LT(written.back().size(), pieces.back().size() / 4);  // the repeat is coded as a reference

   ZLibCodec reader(0);
   for (size_t i = 0; i < written.size(); i++)
   {
      SCOPED_TRACE(i);
      const Ref<ByteBuffer> out = reader.Inflate(written[i].data(), SizeOf(written[i]));
      ASSERT_NE(out(), nullptr);
      EXPECT_EQ(BytesOf(out), pieces[i]);
   }

   // An independent buffer in the middle of a stream starts a new one, for writer and reader alike.
   const Bytes restart = DeflateOrDie(writer, pieces[0], true);
   const Bytes next    = DeflateOrDie(writer, pieces[2], false);
   EXPECT_EQ(BytesOf(reader.Inflate(restart.data(), SizeOf(restart))), pieces[0]);
   EXPECT_EQ(BytesOf(reader.Inflate(next.data(), SizeOf(next))), pieces[2]);

   // Out of order, a later piece is not readable.
   ZLibCodec wrongOrder(6);
   EXPECT_EQ(wrongOrder.Inflate(written[2].data(), SizeOf(written[2]))(), nullptr);
}

TEST(ZLibCodec, RawSizeDecidesHowMuchComesOut)
{
   const Bytes raw = Wordy(10000);
   ZLibCodec writer(6);
   const Bytes good = DeflateOrDie(writer, raw, true);

   struct Case
   {
      const char* name;
      uint32 promised;
      bool ok;
   };
   const Case cases[] = {
      {"exact", 10000, true},       {"fewer", 4000, true},
      {"one fewer", 9999, true},    {"zero", 0, true},
      {"one more", 10001, false},   {"many more", 200000, false},
      {"2^31", 0x80000000u, false}, {"all bits", 0xFFFFFFFFu, false},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      Bytes b = good;
      SetWordAt(b, 4, c.promised);
      ZLibCodec reader(6);
      const Ref<ByteBuffer> out = reader.Inflate(b.data(), SizeOf(b));
      if (c.ok)
      {
         ASSERT_NE(out(), nullptr);
         EXPECT_EQ(BytesOf(out), Bytes(raw.begin(), raw.begin() + c.promised));
      }
      else EXPECT_EQ(out(), nullptr);
   }
}

TEST(ZLibCodec, AnAbsurdRawSizeIsRefusedBeforeAnythingIsAllocated)
{
   const Bytes raw = BytesOf("tiny");
   ZLibCodec writer(6);
   const Bytes good    = DeflateOrDie(writer, raw, true);
   const uint32 zBytes = SizeOf(good) - 8;
   const uint64 cap    = ZLibCodec::GetMaxInflatableSize(zBytes);
   ASSERT_LT(cap, 0x7FFFFFFFu);

   for (uint64 promised : {cap + 1, static_cast<uint64>(0x10000000u), static_cast<uint64>(0x7FFFFFFFu)})
   {
      SCOPED_TRACE(promised);
      Bytes b = good;
      SetWordAt(b, 4, static_cast<uint32>(promised));
      ZLibCodec reader(6);
      SetAllocationFailureCountdown(1);
      EXPECT_EQ(reader.Inflate(b.data(), SizeOf(b))(), nullptr);
      EXPECT_TRUE(NextAllocationStillFails());
      SetAllocationFailureCountdown(0);
   }

   // Within the cap the buffer is made; the stream then cannot fill it.
   Bytes b = good;
   SetWordAt(b, 4, static_cast<uint32>(cap));
   ZLibCodec reader(6);
   EXPECT_EQ(reader.Inflate(b.data(), SizeOf(b))(), nullptr);
}

TEST(ZLibCodec, TruncatedBuffersFail)
{
   const Bytes raw = Wordy(30000);
   for (int level : {0, 6})
   {
      ZLibCodec writer(level);
      const Bytes good = DeflateOrDie(writer, raw, true);
      ZLibCodec reader(level);
      // Cutting only into the final empty flush block may leave every byte readable; cutting deeper never does.
      for (uint32 len = 0; len + 5 < good.size(); len += ((len < 64) ? 1 : 97))
      {
         SCOPED_TRACE(len);
         const Bytes cut(good.begin(), good.begin() + len);
         EXPECT_EQ(reader.Inflate(Data(cut), len)(), nullptr);
      }
      EXPECT_EQ(BytesOf(reader.Inflate(good.data(), SizeOf(good))), raw);  // the codec is not spoiled
   }
}

TEST(ZLibCodec, CorruptedBuffersFailOrStayWithinTheirSize)
{
   // There is no checksum trailer, so a flipped bit in the data may go unnoticed;
   // what must hold is a clean failure or exactly the promised number of bytes.
   const Bytes raw = Wordy(3000);
   ZLibCodec writer(6);
   const Bytes good = DeflateOrDie(writer, raw, true);
   ZLibCodec reader(6);
   uint32 failures = 0;
   for (uint32 i = 0; i < good.size(); i++)
   {
      for (uint8 mask : {0x01, 0x10, 0x80, 0xFF})
      {
         Bytes b = good;
         b[i] ^= mask;
         const Ref<ByteBuffer> out = reader.Inflate(b.data(), SizeOf(b));
         if (out() == nullptr)
         {
            failures++;
            continue;
         }
         EXPECT_EQ(out()->GetNumBytes(), WordAt(b, 4)) << "byte " << i;
         // Byte 0's lowest bit is the independent flag: that flip gives the other valid magic.
         if ((i < 4) && ((i > 0) || (mask != 0x01))) ADD_FAILURE() << "a changed magic was accepted at byte " << i;
      }
   }
   EXPECT_GT(failures, 0u);
   EXPECT_EQ(BytesOf(reader.Inflate(good.data(), SizeOf(good))), raw);
}

TEST(ZLibCodec, DeflateRefusesWhatItCannotDo)
{
   const uint8 one = 'x';
   ZLibCodec codec(6);

   EXPECT_EQ(codec.Deflate(nullptr, 10, true)(), nullptr);
   // The inflated size is read back as a signed word: bigger inputs could never come back.
   EXPECT_EQ(codec.Deflate(&one, 0x80000000u, true)(), nullptr);
   EXPECT_EQ(codec.Deflate(&one, 0xFFFFFFFFu, true)(), nullptr);
   // Room arithmetic past 32 bits must not wrap round to a small buffer.
   EXPECT_EQ(codec.Deflate(&one, 1, true, 0xFFFFFFF0u, 0)(), nullptr);
   EXPECT_EQ(codec.Deflate(&one, 1, true, 0, 0xFFFFFFF0u)(), nullptr);
   EXPECT_EQ(codec.Deflate(&one, 1, true, 0x80000000u, 0x80000000u)(), nullptr);

   // Nothing to compress needs no pointer.
   const Bytes empty = BytesOf(codec.Deflate(nullptr, 0, true));
   ASSERT_GE(empty.size(), 8u);
   EXPECT_EQ(WordAt(empty, 4), 0u);
   ZLibCodec reader(6);
   const Ref<ByteBuffer> out = reader.Inflate(empty.data(), SizeOf(empty));
   ASSERT_NE(out(), nullptr);
   EXPECT_EQ(out()->GetNumBytes(), 0u);

   // A failed allocation fails the call, and the codec goes on working.
   SetAllocationFailureCountdown(1);
   EXPECT_EQ(codec.Deflate(&one, 1, true)(), nullptr);
   SetAllocationFailureCountdown(0);
   const Bytes after = DeflateOrDie(codec, BytesOf("after"), true);
   EXPECT_EQ(BytesOf(reader.Inflate(after.data(), SizeOf(after))), BytesOf("after"));
}

TEST(ZLibCodec, InflateFailsWhenItsBufferCannotBeHad)
{
   const Bytes raw = Wordy(2000);
   ZLibCodec codec(6);
   const Bytes good = DeflateOrDie(codec, raw, true);
   SetAllocationFailureCountdown(1);
   EXPECT_EQ(codec.Inflate(good.data(), SizeOf(good))(), nullptr);
   SetAllocationFailureCountdown(0);
   EXPECT_EQ(BytesOf(codec.Inflate(good.data(), SizeOf(good))), raw);
}
