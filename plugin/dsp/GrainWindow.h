// The grain window 0.5 - 0.5 cos(x), remembered. Each grain length has its
// own table (chosen by the length's bits), and a value sits in the slot of
// its sample step within the window, so grains of one length reuse each
// other's values and grains of other lengths do not push them out.
#ifndef PLINRAK_DSP_GRAINWINDOW_H
#define PLINRAK_DSP_GRAINWINDOW_H

#include <cmath>
#include <cstdint>
#include <cstring>

namespace plinrak {

class GrainWindow
{
public:
   // The fall-off phases (negative steps) sit this far up in a table.
   static constexpr float kFallOffBase = 8192.0f;

   GrainWindow() { Clear(); }

   // Key 0 is x = 0, whose window value 0 is right from the start.
   void Clear() { std::memset(_tables, 0, sizeof(_tables)); }

   // The window at phase x = step x 2 pi x invLength of a grain whose
   // inverse length is invLength.
   float At(float x, float step, float invLength)
   {
      uint32_t bits, lengthBits;
      std::memcpy(&bits, &x, sizeof(bits));
      std::memcpy(&lengthBits, &invLength, sizeof(lengthBits));
      const uint32_t table = (lengthBits * 0x9E3779B1u) >> (32 - kTableBits);
      const int32_t at     = step > -kFoldAt && step < kFoldAt ? static_cast<int32_t>(step) : 0;
      Entry& entry         = _tables[table][static_cast<uint32_t>(at) & (kEntries - 1)];
      if (entry.key == bits) return entry.value;
      const float e = static_cast<float>(0.5 - 0.5 * std::cos(static_cast<double>(x)));
      entry.key     = bits;
      entry.value   = e;
      return e;
   }

private:
   static constexpr float kFoldAt = 1073741824.0f;
   enum { kTableBits = 2, kEntries = 1 << 14 };

   // Key and value side by side: a lookup touches one cache line, not two.
   struct Entry
   {
      uint32_t key;
      float value;
   };
   Entry _tables[1 << kTableBits][kEntries];
};

} // namespace plinrak

#endif
