// A 2D point of floats.  Flattened form: x then y, little-endian IEEE-754 singles (8 bytes).
#include "support/PlovexSupport.h"

#ifndef PLOVEX_SUPPORT_POINT_H
#define PLOVEX_SUPPORT_POINT_H

namespace plovex {

class Point : public Tuple<2, float>
{
public:
   Point() {}
   Point(float ax, float ay) { Set(ax, ay); }

   void Set(float ax, float ay)
   {
      x() = ax;
      y() = ay;
   }

   float& x() { return (*this)[0]; }
   float x() const { return (*this)[0]; }
   float& y() { return (*this)[1]; }
   float y() const { return (*this)[1]; }

   static constexpr uint32 FlattenedSize() { return 8; }

   void Flatten(uint8* buffer) const
   {
      plovexCopyOut(buffer, B_REINTERPRET_FLOAT_AS_INT32(x()));
      plovexCopyOut(buffer + 4, B_REINTERPRET_FLOAT_AS_INT32(y()));
   }

   // Refuses fewer than 8 bytes and then leaves the point as it was.
   StatusCode Unflatten(const uint8* buffer, uint32 size)
   {
      if (size < FlattenedSize()) return STATUS_ERROR;
      x() = B_REINTERPRET_INT32_AS_FLOAT(plovexCopyIn<uint32>(buffer));
      y() = B_REINTERPRET_INT32_AS_FLOAT(plovexCopyIn<uint32>(buffer + 4));
      return STATUS_OK;
   }

   uint32 CalculateChecksum() const { return CalculateChecksumForFloat(x()) + (3 * CalculateChecksumForFloat(y())); }
};

}  // namespace plovex

#endif
