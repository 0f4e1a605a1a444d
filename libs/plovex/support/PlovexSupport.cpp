#include "support/PlovexSupport.h"

#include <cstdio>
#include <cstdlib>

namespace plovex {

static uint32 _allocFailureCountdown = 0;

void SetAllocationFailureCountdown(uint32 n) { _allocFailureCountdown = n; }

bool IsAllocationFailureInjected()
{
   if (_allocFailureCountdown == 0) return false;
   return (--_allocFailureCountdown == 0);
}

void* PlovexMalloc(size_t numBytes)
{
   return IsAllocationFailureInjected() ? NULL : malloc(numBytes);
}

void* PlovexRealloc(void* oldBuffer, size_t numBytes)
{
   return IsAllocationFailureInjected() ? NULL : realloc(oldBuffer, numBytes);
}

void PlovexFree(void* buffer) { free(buffer); }

}  // namespace plovex
