// The pitch classes switched on, in the order they were switched on. Any
// thread may switch pitches while the audio thread picks from the set, so
// the whole set lives in one atomic word: a change is one compare-and-swap,
// a reader sees a whole set, and a pitch can never be added twice.
#ifndef PLINRAK_DSP_PITCHSET_H
#define PLINRAK_DSP_PITCHSET_H

#include <atomic>
#include <cstdint>

namespace plinrak {

// The audio thread must never wait, not even inside an atomic.
static_assert(std::atomic<uint64_t>::is_always_lock_free, "the pitch set needs a lock-free 64-bit atomic");
static_assert(std::atomic<float>::is_always_lock_free, "parameter targets need lock-free float atomics");

class PitchSet
{
public:
   enum { kNumPitchClasses = 12 };
   enum Change { kUnchanged, kSwitchedOn, kSwitchedOff };

   struct Snapshot
   {
      int32_t count;
      int32_t pitches[kNumPitchClasses];
   };

   PitchSet()
      : _packed(0)
   {}

   // Above 0.5 switches pitch class k on (appended last), below 0.5 off (the
   // later ones move down); exactly 0.5 or the state it already has changes nothing.
   Change Set(int32_t k, float value);

   bool IsOn(int32_t k) const { return Contains(_packed.load(std::memory_order_acquire), k); }
   Snapshot Get() const;

private:
   // Four bits per entry from the bottom, the count in the top four bits.
   static int32_t CountOf(uint64_t p) { return static_cast<int32_t>(p >> 60); }
   static int32_t EntryOf(uint64_t p, int32_t i) { return static_cast<int32_t>((p >> (4 * i)) & 0xF); }
   static bool Contains(uint64_t p, int32_t k);

   std::atomic<uint64_t> _packed;
};

}  // namespace plinrak

#endif
