// An axis-aligned rectangle of floats, default (0, 0, -1, -1).  Flattened form: left, top, right,
// bottom, little-endian IEEE-754 singles (16 bytes).
#include "support/PlovexSupport.h"

#ifndef PLOVEX_SUPPORT_RECT_H
#define PLOVEX_SUPPORT_RECT_H

namespace plovex {

class Rect : public Tuple<4, float>
{
public:
   Rect() { Set(0.0f, 0.0f, -1.0f, -1.0f); }
   Rect(float l, float t, float r, float b) { Set(l, t, r, b); }

   void Set(float l, float t, float r, float b)
   {
      left()   = l;
      top()    = t;
      right()  = r;
      bottom() = b;
   }

   float& left() { return (*this)[0]; }
   float left() const { return (*this)[0]; }
   float& top() { return (*this)[1]; }
   float top() const { return (*this)[1]; }
   float& right() { return (*this)[2]; }
   float right() const { return (*this)[2]; }
   float& bottom() { return (*this)[3]; }
   float bottom() const { return (*this)[3]; }

   static constexpr uint32 FlattenedSize() { return 16; }

   void Flatten(uint8* buffer) const
   {
      for (uint32 i = 0; i < 4; i++) plovexCopyOut(buffer + (4 * i), B_REINTERPRET_FLOAT_AS_INT32((*this)[i]));
   }

   // Refuses fewer than 16 bytes and then leaves the rectangle as it was.
   StatusCode Unflatten(const uint8* buffer, uint32 size)
   {
      if (size < FlattenedSize()) return STATUS_ERROR;
      for (uint32 i = 0; i < 4; i++) (*this)[i] = B_REINTERPRET_INT32_AS_FLOAT(plovexCopyIn<uint32>(buffer + (4 * i)));
      return STATUS_OK;
   }

   uint32 CalculateChecksum() const
   {
      return CalculateChecksumForFloat(left()) + (3 * CalculateChecksumForFloat(top())) +
             (5 * CalculateChecksumForFloat(right())) + (7 * CalculateChecksumForFloat(bottom()));
   }
};

}  // namespace plovex

#endif
