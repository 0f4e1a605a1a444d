// The library's mutex and its scope guard.  In this single-threaded build the mutex holds no state
// and always succeeds, but every place that would lock in a threaded build still calls it.
#include "support/PlovexSupport.h"

#ifndef PLOVEX_SUPPORT_MUTEX_H
#define PLOVEX_SUPPORT_MUTEX_H

namespace plovex {

class Mutex
{
public:
   // constexpr so that global mutexes are ready before any dynamic initialisation runs.
   constexpr Mutex() {}
   Mutex(const Mutex&)            = delete;
   Mutex& operator=(const Mutex&) = delete;

   StatusCode Lock() const { return STATUS_OK; }
   StatusCode Unlock() const { return STATUS_OK; }
   void Cleanup() {}
};

class MutexGuard
{
public:
   explicit MutexGuard(const Mutex& m);
   ~MutexGuard();
   MutexGuard(const MutexGuard&)            = delete;
   MutexGuard& operator=(const MutexGuard&) = delete;

   bool IsMutexLocked() const { return _isMutexLocked; }

private:
   const Mutex* _mutex;
   bool _isMutexLocked;
};

}  // namespace plovex

#endif
