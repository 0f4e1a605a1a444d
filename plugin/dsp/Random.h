// The engine's random numbers: a 32-bit linear congruential generator.
#ifndef PLINRAK_DSP_RANDOM_H
#define PLINRAK_DSP_RANDOM_H

#include <cstdint>

namespace plinrak {

class Random
{
public:
   Random()
      : _state(0)
   {}

   uint32_t Next()
   {
      _state = _state * 196314165u + 907633515u;
      return _state;
   }

   // A draw scaled to 0 .. 1; the float conversion may round up to exactly 1.
   float NextUnit() { return static_cast<float>(Next()) * 2.3283064e-10f; }

private:
   uint32_t _state;
};

}  // namespace plinrak

#endif
