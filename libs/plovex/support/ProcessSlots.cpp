#include "support/PlovexSupport.h"

#include <unistd.h>

namespace plovex {

// Plain constant-initialised globals: ready before any other global's constructor can ask.
static Mutex* _globalPlovexLock                = nullptr;
static uint32 _failedMemoryRequestSize         = MUINT32_MAX;
static MemoryAllocator* _globalMemoryAllocator = nullptr;
static bool _mainReflectServerCatchSignals     = false;

Mutex* GetGlobalPlovexLock()
{
   return _globalPlovexLock;
}
void SetGlobalPlovexLock(Mutex* m)
{
   _globalPlovexLock = m;
}

void SetFailedMemoryRequestSize(uint32 numBytes)
{
   _failedMemoryRequestSize = numBytes;
}

uint32 GetAndClearFailedMemoryRequestSize()
{
   const uint32 ret         = _failedMemoryRequestSize;
   _failedMemoryRequestSize = MUINT32_MAX;
   return ret;
}

MemoryAllocator*& GetCPlusPlusGlobalMemoryAllocator()
{
   return _globalMemoryAllocator;
}
void SetCPlusPlusGlobalMemoryAllocator(MemoryAllocator* allocator)
{
   _globalMemoryAllocator = allocator;
}

bool SetMainReflectServerCatchSignals(bool enable)
{
   _mainReflectServerCatchSignals = enable;
   return enable;
}
bool GetMainReflectServerCatchSignals()
{
   return _mainReflectServerCatchSignals;
}

bool IsCurrentThreadMainThread()
{
   return true;
}

void ExitWithoutCleanup(int exitCode)
{
   _exit(exitCode);
}

}  // namespace plovex
