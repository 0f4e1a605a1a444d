// Process-wide slots of the library and a few process-level helpers.
#include "support/PlovexSupport.h"

#ifndef PLOVEX_SUPPORT_PROCESSSLOTS_H
#define PLOVEX_SUPPORT_PROCESSSLOTS_H

namespace plovex {

class Mutex;

// The global lock; NULL until a ThreadSetupSystem publishes its mutex.
Mutex* GetGlobalPlovexLock();
// Only the setup systems call this.
void SetGlobalPlovexLock(Mutex* m);

// Size of the last failed memory request; 0xFFFFFFFF means none recorded.
void SetFailedMemoryRequestSize(uint32 numBytes);
uint32 GetAndClearFailedMemoryRequestSize();

// Opaque hook for a process-wide allocator; the library itself never sets or uses one.
class MemoryAllocator;
MemoryAllocator*& GetCPlusPlusGlobalMemoryAllocator();
void SetCPlusPlusGlobalMemoryAllocator(MemoryAllocator* allocator);

// Set by the "catchsignals" daemon option; stores and returns the value.
bool SetMainReflectServerCatchSignals(bool enable);
bool GetMainReflectServerCatchSignals();

// Always true in this single-threaded build.
bool IsCurrentThreadMainThread();

// Ends the process at once: no exit handlers, no destructors, no stdio flushes.
[[noreturn]] void ExitWithoutCleanup(int exitCode);

}  // namespace plovex

#endif
