// Base definitions every plovex and zarn source stands on: sized integers,
// status codes, the two reporting entry points and the one allocation point.
#ifndef PLOVEX_SUPPORT_PLOVEXSUPPORT_H
#define PLOVEX_SUPPORT_PLOVEXSUPPORT_H

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace plovex {

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;
typedef float float32;
typedef double float64;

typedef int32 StatusCode;
static const StatusCode STATUS_OK    = 0;
static const StatusCode STATUS_ERROR = -1;

static const uint32 MUINT32_MAX = 0xFFFFFFFFu;  // "all" / "not found" for counts and indices

// Reports a failed allocation at the given source location (critical log line).
void WarnOutOfMemory(const char* file, int line);

// Logs the failed check with a stack trace, then aborts.
[[noreturn]] void PlovexAssertionFailed(const char* file, int line, const char* message);

// Test hook: the n-th allocation from now fails (1 = the next one); 0 turns it off.
void SetAllocationFailureCountdown(uint32 n);
// True when the armed countdown says this allocation must fail.
bool IsAllocationFailureInjected();

// The allocation point of the library: returns NULL on failure, never throws.
void* PlovexMalloc(size_t numBytes);
void* PlovexRealloc(void* oldBuffer, size_t numBytes);
void PlovexFree(void* buffer);

template <typename T, typename... Args> T* PlovexNew(Args&&... args)
{
   if (IsAllocationFailureInjected()) return nullptr;
   return new (std::nothrow) T(std::forward<Args>(args)...);
}

template <typename T> T* PlovexNewArray(size_t count)
{
   if (IsAllocationFailureInjected()) return nullptr;
   return new (std::nothrow) T[count];
}

}  // namespace plovex

#define PLOVEX_WARN_OUT_OF_MEMORY ::plovex::WarnOutOfMemory(__FILE__, __LINE__)
#define PLOVEX_ASSERT(cond, message)                                               \
   do {                                                                            \
      if (!(cond)) ::plovex::PlovexAssertionFailed(__FILE__, __LINE__, (message)); \
   } while (0)

namespace plovex {

// Value of the leading decimal digits (modulo 2^64); 0 unless the text starts with a digit.
uint64 Atoull(const char* text);
// Atoull after any number of leading '-' characters, each of which flips the sign.
int64 Atoll(const char* text);
// First place in the haystack where the whole needle occurs, or NULL.  An empty needle matches at the start.
const uint8* MemMem(const uint8* haystack, uint32 haystackLen, const uint8* needle, uint32 needleLen);

}  // namespace plovex

// The rest of the support layer.  Each of these headers includes this one before its own guard,
// so any of them may be included first.
#include "support/PlovexTemplates.h"
#include "support/ByteOrder.h"
#include "support/Hashing.h"
#include "support/AtomicCounter.h"
#include "support/Mutex.h"
#include "support/ProcessSlots.h"
#include "support/ObjectCounter.h"
#include "support/Tuple.h"
#include "support/Point.h"
#include "support/Rect.h"

#endif
