// Byte reversal and bit reinterpretation of numbers.  The host is little-endian (checked at
// start-up), so little-endian conversions are the identity and big-endian ones swap.
#include "support/PlovexSupport.h"

#ifndef PLOVEX_SUPPORT_BYTEORDER_H
#define PLOVEX_SUPPORT_BYTEORDER_H

#include <cstring>

namespace plovex {

inline uint16 PlovexX86SwapInt16(uint16 v)
{
   return static_cast<uint16>((v >> 8) | (v << 8));
}

inline uint32 PlovexX86SwapInt32(uint32 v)
{
   return ((v >> 24) & 0x000000FFu) | ((v >> 8) & 0x0000FF00u) | ((v << 8) & 0x00FF0000u) | ((v << 24) & 0xFF000000u);
}

inline uint64 PlovexX86SwapInt64(uint64 v)
{
   return (static_cast<uint64>(PlovexX86SwapInt32(static_cast<uint32>(v))) << 32) |
          PlovexX86SwapInt32(static_cast<uint32>(v >> 32));
}

inline uint32 B_REINTERPRET_FLOAT_AS_INT32(float f)
{
   uint32 r;
   memcpy(&r, &f, sizeof(r));
   return r;
}
inline float B_REINTERPRET_INT32_AS_FLOAT(uint32 i)
{
   float r;
   memcpy(&r, &i, sizeof(r));
   return r;
}
inline uint64 B_REINTERPRET_DOUBLE_AS_INT64(double d)
{
   uint64 r;
   memcpy(&r, &d, sizeof(r));
   return r;
}
inline double B_REINTERPRET_INT64_AS_DOUBLE(uint64 i)
{
   double r;
   memcpy(&r, &i, sizeof(r));
   return r;
}

}  // namespace plovex

#endif
