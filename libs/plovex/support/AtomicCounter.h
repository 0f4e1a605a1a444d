// The library's counter.  This build has no threads, so the operations are plain arithmetic.
#include "support/PlovexSupport.h"

#ifndef PLOVEX_SUPPORT_ATOMICCOUNTER_H
#define PLOVEX_SUPPORT_ATOMICCOUNTER_H

namespace plovex {

class AtomicCounter
{
public:
   constexpr AtomicCounter()
      : _count(0)
   {}

   // True when the count became 1.
   bool AtomicIncrement() { return (++_count == 1); }
   // True when the count became 0.
   bool AtomicDecrement() { return (--_count == 0); }

   uint32 GetCount() const { return _count; }

private:
   uint32 _count;
};

}  // namespace plovex

#endif
