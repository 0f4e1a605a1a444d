#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "support/PlovexSupport.h"

using namespace plovex;

namespace {

// Straight from the algorithm's definition: little-endian 4-byte blocks assembled byte by byte,
// so it knows nothing about alignment.
uint32 RefMurmur2(const uint8* p, uint32 len, uint32 seed)
{
   const uint32 m = 0x5bd1e995u;
   uint32 h       = seed ^ len;
   uint32 i       = 0;
   for (; len - i >= 4; i += 4)
   {
      uint32 k = uint32(p[i]) | (uint32(p[i + 1]) << 8) | (uint32(p[i + 2]) << 16) | (uint32(p[i + 3]) << 24);
      k *= m;
      k ^= k >> 24;
      k *= m;
      h *= m;
      h ^= k;
   }
   const uint32 rest = len - i;
   if (rest >= 3) h ^= uint32(p[i + 2]) << 16;
   if (rest >= 2) h ^= uint32(p[i + 1]) << 8;
   if (rest >= 1)
   {
      h ^= p[i];
      h *= m;
   }
   h ^= h >> 13;
   h *= m;
   h ^= h >> 15;
   return h;
}

uint64 RefMurmur64A(const uint8* p, uint32 len, uint32 seed)
{
   const uint64 m = 0xc6a4a7935bd1e995ull;
   uint64 h       = uint64(seed) ^ (uint64(len) * m);
   uint32 i       = 0;
   for (; len - i >= 8; i += 8)
   {
      uint64 k = 0;
      for (int b = 7; b >= 0; b--) k = (k << 8) | p[i + b];
      k *= m;
      k ^= k >> 47;
      k *= m;
      h ^= k;
      h *= m;
   }
   const uint32 rest = len - i;
   if (rest > 0)
   {
      for (uint32 b = 0; b < rest; b++) h ^= uint64(p[i + b]) << (8 * b);
      h *= m;
   }
   h ^= h >> 47;
   h *= m;
   h ^= h >> 47;
   return h;
}

std::vector<uint8> PatternBytes(uint32 n)
{
   std::vector<uint8> v(n);
   for (uint32 i = 0; i < n; i++) v[i] = uint8((i * 167u) + 0x8Bu);  // bytes >= 0x80 included
   return v;
}

}  // namespace

TEST(Hashing, KnownVectors)
{
   struct Case
   {
      const char* text;
      uint32 h32;
      uint32 h32Seeded;
      uint64 h64;
      uint64 h64Seeded;
   };
   const uint32 seed  = 0x9747b28c;
   const Case cases[] = {
      {"", 0x00000000u, 0x106e08d9u, 0x0000000000000000ull, 0x8397626cd6895052ull},
      {"a", 0x92685f5eu, 0xa2d0b27cu, 0x071717d2d36b6b11ull, 0xe96b6245652273aeull},
      {"abc", 0x13577c9bu, 0x1c94221bu, 0x9cc9c33498a95efbull, 0xa9316c8740c81414ull},
      {"abcd", 0x26873021u, 0xb11ab5f4u, 0xec1044c45cc5097aull, 0xbb245b4802d79fa0ull},
      {"hello world", 0x44a81419u, 0x48d0c363u, 0xd3ba2368a832afceull, 0x5afe4b039590ded9ull},
      {"The quick brown fox jumps over the lazy dog", 0x212729d0u, 0x1d84d036u, 0x5589ca33042a861bull,
       0x029a7747a564bd84ull},
   };
   for (const Case& c : cases)
   {
      const uint32 len = uint32(strlen(c.text));
      EXPECT_EQ(CalculateHashCode(c.text, len, 0), c.h32) << c.text;
      EXPECT_EQ(CalculateHashCode(c.text, len, seed), c.h32Seeded) << c.text;
      EXPECT_EQ(CalculateHashCode64(c.text, len, 0), c.h64) << c.text;
      EXPECT_EQ(CalculateHashCode64(c.text, len, seed), c.h64Seeded) << c.text;
   }
}

// The 32-bit hash reassembles unaligned input from aligned words; every offset and every
// tail length must give the plain algorithm's value.
TEST(Hashing, MatchesReferenceAtEveryAlignmentAndLength)
{
   const uint32 maxLen          = 40;
   const std::vector<uint8> src = PatternBytes(maxLen);
   alignas(8) uint8 buf[maxLen + 16];
   const uint32 seeds[] = {0, 1, 0xDEADBEEF};
   for (uint32 offset = 0; offset < 8; offset++)
   {
      for (uint32 len = 0; len <= maxLen; len++)
      {
         // Poison the bytes around the range: they must not leak into the result.
         memset(buf, 0xA5, sizeof(buf));
         memcpy(buf + offset, src.data(), len);
         const uint32 expected32 = RefMurmur2(src.data(), len, 0);
         EXPECT_EQ(CalculateHashCode(buf + offset, len, 0), expected32) << "offset " << offset << " len " << len;
         memset(buf, 0x5A, offset);
         memset(buf + offset + len, 0x5A, sizeof(buf) - offset - len);
         EXPECT_EQ(CalculateHashCode(buf + offset, len, 0), expected32) << "offset " << offset << " len " << len;
         for (uint32 seed : seeds)
         {
            EXPECT_EQ(CalculateHashCode(buf + offset, len, seed), RefMurmur2(src.data(), len, seed))
               << "offset " << offset << " len " << len;
            EXPECT_EQ(CalculateHashCode64(buf + offset, len, seed), RefMurmur64A(src.data(), len, seed))
               << "offset " << offset << " len " << len;
         }
      }
   }
}

// Exactly the hashed bytes are read.
TEST(Hashing, ReadsNoByteOutsideTheRange)
{
   for (uint32 len = 0; len <= 20; len++)
   {
      const std::vector<uint8> src = PatternBytes(len);
      for (uint32 offset = 0; offset < 4; offset++)
      {
         // Exact size: in the sanitizer build any read before or past the range fails here.
         uint8* exact = static_cast<uint8*>(malloc(offset + len));
         if ((offset + len) > 0)
         {
            ASSERT_NE(exact, nullptr);
            if (len > 0) memcpy(exact + offset, src.data(), len);
            EXPECT_EQ(CalculateHashCode(exact + offset, len, 0), RefMurmur2(src.data(), len, 0));
            EXPECT_EQ(CalculateHashCode64(exact + offset, len, 0), RefMurmur64A(src.data(), len, 0));
         }
         free(exact);
      }
   }
}

TEST(Hashing, ValueTemplateHashesTheValuesBytes)
{
   const uint32 v32      = 0x04030201u;
   const uint8 bytes32[] = {1, 2, 3, 4};
   EXPECT_EQ(CalculateHashCode(v32), RefMurmur2(bytes32, 4, 0));

   const uint64 v64      = 0x0807060504030201ull;
   const uint8 bytes64[] = {1, 2, 3, 4, 5, 6, 7, 8};
   EXPECT_EQ(CalculateHashCode(v64), RefMurmur2(bytes64, 8, 0));
   EXPECT_EQ(CalculateHashCode(uint8(7)), RefMurmur2(bytes64 + 6, 1, 0));
}

TEST(Checksums, ByteRangeIsTheSeedZeroHash)
{
   const char text[] = "checksum me";
   EXPECT_EQ(CalculateChecksum(text, 11), RefMurmur2(reinterpret_cast<const uint8*>(text), 11, 0));
   EXPECT_EQ(CalculateChecksum(text, 0), 0u);
}

TEST(Checksums, SignedZerosAgreeAndOtherValuesUseTheirLittleEndianBits)
{
   const uint8 zeros[8] = {0, 0, 0, 0, 0, 0, 0, 0};
   EXPECT_EQ(CalculateChecksumForFloat(0.0f), RefMurmur2(zeros, 4, 0));
   EXPECT_EQ(CalculateChecksumForFloat(-0.0f), CalculateChecksumForFloat(0.0f));
   EXPECT_EQ(CalculateChecksumForDouble(0.0), RefMurmur2(zeros, 8, 0));
   EXPECT_EQ(CalculateChecksumForDouble(-0.0), CalculateChecksumForDouble(0.0));

   const uint8 onePointFive[4] = {0x00, 0x00, 0xC0, 0x3F};  // 1.5f
   EXPECT_EQ(CalculateChecksumForFloat(1.5f), RefMurmur2(onePointFive, 4, 0));
   EXPECT_NE(CalculateChecksumForFloat(-1.5f), CalculateChecksumForFloat(1.5f));
   const uint8 minusTwo[8] = {0, 0, 0, 0, 0, 0, 0x00, 0xC0};  // -2.0
   EXPECT_EQ(CalculateChecksumForDouble(-2.0), RefMurmur2(minusTwo, 8, 0));

   // A NaN is not equal to zero, so it is hashed by its bits like any other value.
   const float nan = std::nanf("");
   uint8 nanBytes[4];
   memcpy(nanBytes, &nan, 4);
   EXPECT_EQ(CalculateChecksumForFloat(nan), RefMurmur2(nanBytes, 4, 0));

   const uint8 le[8] = {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01};
   EXPECT_EQ(CalculateChecksumForUint64(0x0102030405060708ull), RefMurmur2(le, 8, 0));
}
