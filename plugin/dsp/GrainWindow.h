// The grain window 0.5 - 0.5 cos(x), remembered. Each grain length in use
// has a table of its own, and a value sits in the slot of its sample step
// within the window: grains of one length reuse each other's values, and
// grains of other lengths do not push them out.
//
// The window shapes a grain in one of two ways. A grain of up to
// kFadeWindowSeconds is one whole window over its length. A longer grain
// plays a window of kFadeWindowSeconds split in two: the rising half is its
// fade-in over its first kFadeSeconds, the falling half its fade-out over its
// last kFadeSeconds, and it holds full level between them.
#ifndef PLINRAK_DSP_GRAINWINDOW_H
#define PLINRAK_DSP_GRAINWINDOW_H

#include <cmath>
#include <cstdint>
#include <cstring>

namespace plinrak {

class GrainWindow
{
public:
   // The fades of a long grain, and the window they make together (longer
   // grains than that are the long ones).
   static constexpr double kFadeSeconds       = 0.05;
   static constexpr double kFadeWindowSeconds = 0.1;

   // The fall-off phases (negative steps) sit this far up in a table.
   static constexpr float kFallOffBase = 8192.0f;

   GrainWindow() { Clear(); }

   // Key 0 is x = 0, whose window value 0 is right from the start; a key
   // checks the exact phase, so a table may change hands at any time.
   void Clear()
   {
      std::memset(_tables, 0, sizeof(_tables));
      for (int t = 0; t < kTables; ++t)
      {
         _lengths[t] = 0;
         _lastUse[t] = 0;
      }
      _clock = 0;
   }

   // The window at phase x = step x 2 pi x invLength of a grain whose
   // inverse length is invLength.
   float At(float x, float step, float invLength)
   {
      uint32_t bits;
      std::memcpy(&bits, &x, sizeof(bits));
      Entry* table     = TableFor(invLength);
      const int32_t at = step > -kFoldAt && step < kFoldAt ? static_cast<int32_t>(step) : 0;
      Entry& entry     = table[static_cast<uint32_t>(at) & (kEntries - 1)];
      if (entry.key == bits) return entry.value;
      const float e = static_cast<float>(0.5 - 0.5 * std::cos(static_cast<double>(x)));
      entry.key     = bits;
      entry.value   = e;
      return e;
   }

private:
   static constexpr float kFoldAt = 1073741824.0f;
   // As many tables as grains, so the sounding grains never take each other's.
   enum { kTables = 8, kEntries = 1 << 14 };

   // Key and value side by side: a lookup touches one cache line, not two.
   struct Entry
   {
      uint32_t key;
      float value;
   };
   // The table of this length, or the one used longest ago (a length no grain plays any more).
   Entry* TableFor(float invLength);

   Entry _tables[kTables][kEntries];
   uint32_t _lengths[kTables];  // the bits of each table's inverse length
   uint32_t _lastUse[kTables];
   uint32_t _clock;
};

inline GrainWindow::Entry* GrainWindow::TableFor(float invLength)
{
   uint32_t length;
   std::memcpy(&length, &invLength, sizeof(length));
   ++_clock;
   int oldest = 0;
   for (int t = 0; t < kTables; ++t)
   {
      if (_lengths[t] == length)
      {
         _lastUse[t] = _clock;
         return _tables[t];
      }
      if (_lastUse[t] < _lastUse[oldest]) oldest = t;
   }
   _lengths[oldest] = length;
   _lastUse[oldest] = _clock;
   return _tables[oldest];
}

}  // namespace plinrak

#endif
