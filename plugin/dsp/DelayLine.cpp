#include "DelayLine.h"

#include <cstring>
#include <new>

namespace plinrak {

DelayLine::DelayLine()
   : _left(new (std::nothrow) float[kLength]())
   , _right(new (std::nothrow) float[kLength]())
   , _writeIndex(0)
   , _held(0)
   , _stereo(true)
{}

DelayLine::~DelayLine()
{
   delete[] _left;
   delete[] _right;
}

void DelayLine::Clear()
{
   Flush();
   if (_left) std::memset(_left, 0, sizeof(float) * kLength);
   if (_right) std::memset(_right, 0, sizeof(float) * kLength);
}

void DelayLine::Flush()
{
   const int32_t first = FirstHeld();
   for (int32_t k = 0; k < _held; ++k) _left[(first + k) & kMask] = Saturate(_heldLeft[k]);
   if (_stereo)
      for (int32_t k = 0; k < _held; ++k) _right[(first + k) & kMask] = Saturate(_heldRight[k]);
   _held = 0;
}

}  // namespace plinrak
