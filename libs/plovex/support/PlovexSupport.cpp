#include "support/PlovexSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plovex {

static uint32 _allocFailureCountdown = 0;

void SetAllocationFailureCountdown(uint32 n)
{
   _allocFailureCountdown = n;
}

bool IsAllocationFailureInjected()
{
   if (_allocFailureCountdown == 0) return false;
   return (--_allocFailureCountdown == 0);
}

void* PlovexMalloc(size_t numBytes)
{
   return IsAllocationFailureInjected() ? nullptr : malloc(numBytes);
}

void* PlovexRealloc(void* oldBuffer, size_t numBytes)
{
   return IsAllocationFailureInjected() ? nullptr : realloc(oldBuffer, numBytes);
}

void PlovexFree(void* buffer)
{
   free(buffer);
}

}  // namespace plovex

namespace plovex {

uint64 Atoull(const char* text)
{
   if (text == nullptr) return 0;
   uint64 ret = 0;
   // Explicit digit test: no locale, and no ctype call with a negative char.
   for (const char* p = text; ((*p >= '0') && (*p <= '9')); p++) ret = (ret * 10) + static_cast<uint64>(*p - '0');
   return ret;
}

int64 Atoll(const char* text)
{
   if (text == nullptr) return 0;
   bool negative = false;
   while (*text == '-')
   {
      negative = !negative;
      text++;
   }
   const uint64 v = Atoull(text);
   return static_cast<int64>(negative ? (0 - v) : v);  // wraps in unsigned arithmetic, never overflows signed
}

const uint8* MemMem(const uint8* haystack, uint32 haystackLen, const uint8* needle, uint32 needleLen)
{
   if (needleLen == 0) return haystack;
   if ((haystack == nullptr) || (needle == nullptr) || (needleLen > haystackLen)) return nullptr;
   if (needleLen == haystackLen) return (memcmp(haystack, needle, needleLen) == 0) ? haystack : nullptr;

   const uint32 lastStart = haystackLen - needleLen;
   for (uint32 i = 0; i <= lastStart; i++)
   {
      if ((haystack[i] == needle[0]) && (memcmp(haystack + i, needle, needleLen) == 0)) return haystack + i;
   }
   return nullptr;
}

}  // namespace plovex
