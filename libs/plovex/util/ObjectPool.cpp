#include "util/ObjectPool.h"
#include "util/Logging.h"

namespace plovex {

void ReportObjectPoolSlabStillInUse(const void* pool, const char* typeName, const void* slab)
{
   (void) LogTime(LOG_LEVEL_CRITICAL, "~ObjectPool %p (%s):  slab %p is still in use when we destroy it!\n", pool,
                  typeName, slab);
}

}  // namespace plovex
