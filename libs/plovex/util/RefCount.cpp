#include "util/RefCount.h"

namespace plovex {

// A plain pointer, constant-initialised and never destroyed: a pool that is torn
// down late at exit can still unlink itself safely.
static AbstractObjectRecycler* _firstRecycler = nullptr;

// Takes the global lock when there is one; returns it only if it was taken.
static Mutex* LockGlobalLockIfAny()
{
   Mutex* m = GetGlobalPlovexLock();
   return ((m) && (m->Lock() == STATUS_OK)) ? m : nullptr;
}

AbstractObjectRecycler::AbstractObjectRecycler()
{
   Mutex* m = LockGlobalLockIfAny();
   _prev    = nullptr;
   _next    = _firstRecycler;
   if (_firstRecycler) _firstRecycler->_prev = this;
   _firstRecycler = this;
   if (m) (void) m->Unlock();
}

AbstractObjectRecycler::~AbstractObjectRecycler()
{
   Mutex* m = LockGlobalLockIfAny();
   if (_prev) _prev->_next = _next;
   if (_next) _next->_prev = _prev;
   if (_firstRecycler == this) _firstRecycler = _next;
   if (m) (void) m->Unlock();
}

void AbstractObjectRecycler::GlobalFlushAllCachedObjects()
{
   Mutex* m = LockGlobalLockIfAny();
   // Start over after every pass that freed something: freeing objects of one pool
   // may release objects of a pool already visited.
   AbstractObjectRecycler* r = _firstRecycler;
   while (r)
   {
      if (r->FlushCachedObjects() > 0) r = _firstRecycler;
      else r = r->_next;
   }
   if (m) (void) m->Unlock();
}

}  // namespace plovex
