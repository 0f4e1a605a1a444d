// The two delay lines of the engine: one write index for both channels, a
// four-point cubic read, and the saturating writes held back so the costly
// atan calls run together, away from the per-sample loop.
//
// Invariant: each line is kLength (a power of two) floats, indexed modulo
// kLength by & kMask; the write index is where the next sample goes in both.
// Between calls the last _held samples written (fewer than kHeldCapacity)
// are not in the lines yet: they wait unsaturated in the held arrays, for
// positions writeIndex - _held .. writeIndex - 1. Every other sample of a
// line is Saturate of a line input, or 0 since the last Clear. So a read is
// right only after PrepareRead for its position, and a change of channel
// mode stores what is held first. In mono the right line is left as it is.
#ifndef PLINRAK_DSP_DELAYLINE_H
#define PLINRAK_DSP_DELAYLINE_H

#include <cmath>
#include <cstdint>

namespace plinrak {

class DelayLine
{
public:
   enum { kLength = 1 << 21, kMask = kLength - 1 };

   DelayLine();
   ~DelayLine();
   DelayLine(const DelayLine&)            = delete;
   DelayLine& operator=(const DelayLine&) = delete;

   // False when a line could not be allocated.
   bool IsReady() const { return _left != nullptr && _right != nullptr; }

   // Zeroes both lines; the write index survives, as a resume wants.
   void Clear();

   const float* Channel(int channel) const { return channel == 0 ? _left : _right; }
   int32_t GetWriteIndex() const { return _writeIndex; }

   // Four-point cubic through i0-1 .. i0+2 at fraction t past i0.
   float ReadLeft(int32_t i0, float t) const { return CubicAt(_left, i0, t); }
   float ReadRight(int32_t i0, float t) const { return CubicAt(_right, i0, t); }

   // A read of the four samples around i0 must see every write before it:
   // held samples it would touch go out first.
   void PrepareRead(int32_t i0)
   {
      if (static_cast<uint32_t>((i0 + 2 - FirstHeld()) & kMask) < static_cast<uint32_t>(_held + 3)) Flush();
   }

   // Takes this sample's line inputs (before the saturation) and moves the
   // write index on. In mono the right value is ignored.
   void Write(float left, float right)
   {
      _heldLeft[_held]  = left;
      _heldRight[_held] = right;
      _writeIndex       = (_writeIndex + 1) & kMask;
      if (++_held == kHeldCapacity) Flush();
   }

   // Whether Write feeds the right line too; set before a block's first write.
   void SetStereo(bool stereo)
   {
      if (stereo != _stereo)
      {
         Flush();
         _stereo = stereo;
      }
   }

   // Saturates and stores the held samples.
   void Flush();

   // The sample the line keeps for a line input d.
   static float Saturate(float d)
   {
      return static_cast<float>(std::atan(static_cast<double>(d)) + 9.999999974752427e-7);
   }

private:
   enum { kHeldCapacity = 32 };

   static float CubicAt(const float* line, int32_t i0, float t)
   {
      const float xm1 = line[(i0 - 1) & kMask];
      const float x0  = line[i0 & kMask];
      const float x1  = line[(i0 + 1) & kMask];
      const float x2  = line[(i0 + 2) & kMask];
      const float c1  = 0.5f * (x1 - xm1);
      const float c3  = (x0 - x1) + 0.5f * (x2 - xm1 + x0 - x1);
      const float c2  = (xm1 - x0) + c1 - c3;
      return ((c3 * t + c2) * t + c1) * t + x0;
   }

   int32_t FirstHeld() const { return (_writeIndex - _held) & kMask; }

   float* _left;
   float* _right;
   int32_t _writeIndex;
   int32_t _held;
   bool _stereo;
   float _heldLeft[kHeldCapacity];
   float _heldRight[kHeldCapacity];
};

}  // namespace plinrak

#endif
