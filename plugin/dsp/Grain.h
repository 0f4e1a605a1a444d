// One grain: a window that reads the delay lines at its own rate and
// direction. Times are on the sample clock's scale, positions in samples
// within a line. One grain drives the left and the right read alike.
//
// Invariant: an active grain has a finite rate and a finite read position
// smaller than kGrainFoldAt (2^30) in size, so its whole part is a defined
// int; from its first step on the position lies in 0 .. the line's length.
// The fade points follow one rule. Equal fade-in end and fade-out start mark
// a short grain, one window over its whole length (invLength is 1 over the
// duration): they are a flag then, not times, and rebasing the clock leaves
// them alone. Otherwise they are times, start + fade and end - fade, and
// invLength is 1 over the fade window (GrainWindow). A grain of no length
// keeps whatever fade points the record held before.
#ifndef PLINRAK_DSP_GRAIN_H
#define PLINRAK_DSP_GRAIN_H

#include <cstdint>

#include "PitchSet.h"
#include "Random.h"

struct grainDelayGrain
{
   float start;
   float duration;
   float end;
   float fadeInEnd;
   float fadeOutStart;
   float invLength;
   float offset;
   float readPos;
   float rate;
   bool active;
};

namespace plinrak {

// Everything a grain start reads besides the random numbers.
struct GrainSpawnContext
{
   float now;       // the sample clock
   float interval;  // samples between grain starts
   float delay;     // the delay in samples
   float sampleRate;
   float grainSize, sizeVari, startVari, octave, octaveVari, timeVari, reversal;
   const PitchSet::Snapshot* pitches;
   const float* ratios;  // 13 ratios of the tuning in use
   int32_t writeIndex;
   int32_t lineLength;
};

// Starts g: six draws in a fixed order decide its start, length, pitch,
// octave, delay jitter and direction. A grain that cannot be placed in the
// line (an absurd pitch or delay) is left inactive.
void SpawnGrain(grainDelayGrain& g, const GrainSpawnContext& c, Random& random);

// Read positions this far out are folded back before they reach an int.
const float kGrainFoldAt = 1073741824.0f;  // 2^30

// Moves a grain's read position on by its rate, wrapped into the line;
// false when it can no longer be placed in the line.
// (The wrapping, out of line: most steps stay inside the line.)
bool WrapGrain(grainDelayGrain& g, float length);
inline bool AdvanceGrain(grainDelayGrain& g, float length)
{
   g.readPos += g.rate;
   if (g.readPos >= 0.0f && g.readPos <= length) return true;
   return WrapGrain(g, length);
}

}  // namespace plinrak

#endif
