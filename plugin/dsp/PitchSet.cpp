#include "PitchSet.h"

namespace plinrak {

bool PitchSet::Contains(uint64_t p, int32_t k)
{
   const int32_t count = CountOf(p);
   for (int32_t i = 0; i < count; ++i)
      if (EntryOf(p, i) == k) return true;
   return false;
}

PitchSet::Change PitchSet::Set(int32_t k, float value)
{
   if (k < 0 || k >= kNumPitchClasses) return kUnchanged;
   uint64_t seen = _packed.load(std::memory_order_acquire);
   for (;;)
   {
      const bool on = Contains(seen, k);
      uint64_t next;
      Change change;
      if (!on && value > 0.5f)
      {
         const int32_t count = CountOf(seen);
         next   = (seen & ~(uint64_t(0xF) << 60)) | (uint64_t(k) << (4 * count)) | (uint64_t(count + 1) << 60);
         change = kSwitchedOn;
      }
      else if (on && value < 0.5f)
      {
         const int32_t count = CountOf(seen);
         next                = 0;
         int32_t w           = 0;
         for (int32_t r = 0; r < count; ++r)
         {
            const int32_t e = EntryOf(seen, r);
            if (e != k) next |= uint64_t(e) << (4 * w++);
         }
         next |= uint64_t(w) << 60;
         change = kSwitchedOff;
      }
      else return kUnchanged;
      if (_packed.compare_exchange_weak(seen, next, std::memory_order_acq_rel, std::memory_order_acquire))
         return change;
   }
}

PitchSet::Snapshot PitchSet::Get() const
{
   const uint64_t p = _packed.load(std::memory_order_acquire);
   Snapshot s;
   s.count = CountOf(p);
   for (int32_t i = 0; i < kNumPitchClasses; ++i) s.pitches[i] = i < s.count ? EntryOf(p, i) : 0;
   return s;
}

}  // namespace plinrak
