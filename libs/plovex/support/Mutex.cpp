#include "support/PlovexSupport.h"

#include <cstdio>

namespace plovex {

MutexGuard::MutexGuard(const Mutex& m)
   : _mutex(&m)
   , _isMutexLocked(false)
{
   if (_mutex->Lock() == STATUS_OK) _isMutexLocked = true;
   else
      printf("MutexGuard %p:  could not lock mutex %p!\n", static_cast<void*>(this), static_cast<const void*>(_mutex));
}

MutexGuard::~MutexGuard()
{
   if ((_isMutexLocked) && (_mutex->Unlock() != STATUS_OK))
      printf("MutexGuard %p:  could not unlock mutex %p!\n", static_cast<void*>(this),
             static_cast<const void*>(_mutex));
}

}  // namespace plovex
