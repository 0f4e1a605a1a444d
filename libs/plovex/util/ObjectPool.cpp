#include "util/ObjectPool.h"

#include <cstdio>

namespace plovex {

void ReportObjectPoolSlabStillInUse(const void* pool, const char* typeName, const void* slab)
{
   printf("~ObjectPool %p (%s):  slab %p is still in use when we destroy it!\n", pool, typeName, slab);
   fflush(stdout);
}

}  // namespace plovex
