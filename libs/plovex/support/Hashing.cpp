#include "support/PlovexSupport.h"

#include <atomic>
#include <cstring>
#include <time.h>
#include <unistd.h>
#include <sys/random.h>

namespace plovex {

static const uint32 MURMUR2_M = 0x5bd1e995u;
static const int MURMUR2_R    = 24;

static inline void MixBlock32(uint32& h, uint32 k)
{
   k *= MURMUR2_M;
   k ^= k >> MURMUR2_R;
   k *= MURMUR2_M;
   h *= MURMUR2_M;
   h ^= k;
}

// Mixes the last 0-3 bytes, held little-endian in the low bits of (tail).
static inline uint32 MixTailAndFinish32(uint32 h, uint32 tail, uint32 numTailBytes)
{
   switch (numTailBytes)
   {
   case 3: h ^= ((tail >> 16) & 0xFF) << 16; /* fall through */
   case 2: h ^= ((tail >> 8) & 0xFF) << 8;   /* fall through */
   case 1: h ^= (tail & 0xFF); h *= MURMUR2_M;
   default: break;
   }
   h ^= h >> 13;
   h *= MURMUR2_M;
   h ^= h >> 15;
   return h;
}

static inline uint32 LoadAlignedWord(const uint8* p)
{
   uint32 w;
   memcpy(&w, p, sizeof(w));  // p is 4-byte aligned here, so this is one aligned load
   return w;                  // little-endian host
}

uint32 CalculateHashCode(const void* key, uint32 numBytes, uint32 seed)
{
   const uint8* data = static_cast<const uint8*>(key);
   uint32 h          = seed ^ numBytes;
   uint32 len        = numBytes;

   const uint32 align = static_cast<uint32>(reinterpret_cast<uintptr_t>(data) & 3);
   if ((align != 0) && (len >= 4))
   {
      // Unaligned input: (carry) holds the not yet mixed bytes of the last aligned word in its
      // high end, so every block is reassembled from two aligned words.
      const uint32 lead = 4 - align;  // bytes before the first aligned address
      const uint32 sr   = 8 * align;  // 8..24, never 0 or 32
      const uint32 sl   = 8 * lead;   // 8..24
      uint32 carry      = 0;
      for (uint32 i = 0; i < lead; i++) carry |= static_cast<uint32>(data[i]) << (sr + (8 * i));
      data += lead;
      len -= lead;

      while (len >= 4)
      {
         const uint32 d = LoadAlignedWord(data);
         MixBlock32(h, (carry >> sr) | (d << sl));
         carry = d;
         data += 4;
         len -= 4;
      }

      // Left over: (lead) bytes of the carry and (len) bytes still unread, at most 6 in all.
      uint64 rest = static_cast<uint64>(carry >> sr);
      for (uint32 i = 0; i < len; i++) rest |= static_cast<uint64>(data[i]) << (sl + (8 * i));
      uint32 restLen = lead + len;
      if (restLen >= 4)
      {
         MixBlock32(h, static_cast<uint32>(rest));
         rest >>= 32;
         restLen -= 4;
      }
      return MixTailAndFinish32(h, static_cast<uint32>(rest), restLen);
   }

   if (align == 0)
   {
      while (len >= 4)
      {
         MixBlock32(h, LoadAlignedWord(data));
         data += 4;
         len -= 4;
      }
   }

   uint32 tail = 0;
   for (uint32 i = 0; i < len; i++) tail |= static_cast<uint32>(data[i]) << (8 * i);
   return MixTailAndFinish32(h, tail, len);
}

uint64 CalculateHashCode64(const void* key, uint32 numBytes, uint32 seed)
{
   const uint64 m    = 0xc6a4a7935bd1e995ull;
   const int r       = 47;
   const uint8* data = static_cast<const uint8*>(key);
   uint64 h          = static_cast<uint64>(seed) ^ (static_cast<uint64>(numBytes) * m);

   uint32 len = numBytes;
   while (len >= 8)
   {
      uint64 k;
      memcpy(&k, data, sizeof(k));  // any alignment; little-endian host
      k *= m;
      k ^= k >> r;
      k *= m;
      h ^= k;
      h *= m;
      data += 8;
      len -= 8;
   }

   if (len > 0)
   {
      for (uint32 i = len; i > 0; i--) h ^= static_cast<uint64>(data[i - 1]) << (8 * (i - 1));
      h *= m;
   }

   h ^= h >> r;
   h *= m;
   h ^= h >> r;
   return h;
}

static uint32 ChooseProcessSeed()
{
   uint32 seed = 0;
   if (getrandom(&seed, sizeof(seed), GRND_NONBLOCK) == static_cast<ssize_t>(sizeof(seed))) return seed;

   // No entropy yet (very early boot): the clock and our pid still differ from run to run.
   struct timespec ts;
   (void) clock_gettime(CLOCK_MONOTONIC, &ts);
   const uint64 mix[2] = {static_cast<uint64>(ts.tv_sec) ^ (static_cast<uint64>(getpid()) << 32),
                          static_cast<uint64>(ts.tv_nsec)};
   return CalculateHashCode(mix, sizeof(mix), 0);
}

// Reached through a function: tables built by other files' static initialisers need it ready.
static std::atomic<uint32>& HashtableSeed()
{
   static std::atomic<uint32> seed(ChooseProcessSeed());
   return seed;
}

uint32 GetHashtableSeed()
{
   return HashtableSeed().load(std::memory_order_relaxed);
}

void SetHashtableSeedForTesting(uint32 seed)
{
   HashtableSeed().store(seed, std::memory_order_relaxed);
}

uint32 CalculateChecksumForFloat(float f)
{
   uint8 bytes[4] = {0, 0, 0, 0};
   if (f != 0.0f) plovexCopyOut(bytes, B_REINTERPRET_FLOAT_AS_INT32(f));  // little-endian host
   return CalculateChecksum(bytes, sizeof(bytes));
}

uint32 CalculateChecksumForDouble(double d)
{
   uint8 bytes[8] = {0, 0, 0, 0, 0, 0, 0, 0};
   if (d != 0.0) plovexCopyOut(bytes, B_REINTERPRET_DOUBLE_AS_INT64(d));
   return CalculateChecksum(bytes, sizeof(bytes));
}

uint32 CalculateChecksumForUint64(uint64 v)
{
   uint8 bytes[8];
   plovexCopyOut(bytes, v);
   return CalculateChecksum(bytes, sizeof(bytes));
}

}  // namespace plovex
