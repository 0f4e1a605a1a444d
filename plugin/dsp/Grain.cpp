#include "Grain.h"

#include <cmath>

#include "GrainWindow.h"
#include "grainDelayParameters.h"

namespace plinrak {

namespace {

// Wraps the way repeated adding or subtracting of the length would, without
// looping for ever on a huge or non-finite step.
bool WrapReadPos(float& p, float length)
{
   if (!std::isfinite(p)) return false;
   if (p > 4.0f * length)
   {
      p = std::fmod(p, length);  // exact, as the subtractions would be
      if (p == 0.0f) p = length;
   }
   else if (p < -4.0f * length) p = std::fmod(p, length);
   while (p > length) p -= length;
   while (p < 0.0f) p += length;
   return true;
}

}  // namespace

bool WrapGrain(grainDelayGrain& g, float length)
{
   if (WrapReadPos(g.readPos, length)) return true;
   g.active = false;
   return false;
}

void SpawnGrain(grainDelayGrain& g, const GrainSpawnContext& c, Random& random)
{
   const float sr = c.sampleRate;
   g.active       = true;

   const float u1 = random.NextUnit();
   g.start = static_cast<float>(static_cast<double>(c.now) + static_cast<double>(u1) * static_cast<double>(c.interval) *
                                                                static_cast<double>(c.startVari));
   const float h      = 0.5f * c.grainSize * c.delay;
   const float u2     = random.NextUnit();
   const float spread = static_cast<float>((2.0 * static_cast<double>(u2) - 1.0) * static_cast<double>(c.sizeVari));
   g.duration         = spread * h + h;
   g.end              = g.start + g.duration;

   const float seconds = g.duration / sr;
   if (g.duration > 0.0f && static_cast<double>(seconds) > GrainWindow::kFadeWindowSeconds)
   {
      // A long grain: fades at both ends, full level between.
      const double fade = GrainWindow::kFadeSeconds * static_cast<double>(sr);
      g.fadeInEnd       = static_cast<float>(static_cast<double>(g.start) + fade);
      g.fadeOutStart    = static_cast<float>(static_cast<double>(g.end) - fade);
      g.invLength       = static_cast<float>(1.0 / (GrainWindow::kFadeWindowSeconds * static_cast<double>(sr)));
   }
   else if (g.duration > 0.0f)
   {
      // A short grain: one window over the whole of it.
      g.invLength    = 1.0f / g.duration;
      g.fadeInEnd    = 0.0f;
      g.fadeOutStart = 0.0f;
   }
   else g.invLength = 1.0f;

   const float u3      = random.NextUnit();
   float ratio         = 1.0f;
   const int32_t count = c.pitches->count;
   if (count > 0)
   {
      const float x     = u3 * static_cast<float>(count);
      const int32_t idx = x < static_cast<float>(count) ? static_cast<int32_t>(x) : count - 1;
      ratio             = c.ratios[c.pitches->pitches[idx]];
   }

   const float u4 = random.NextUnit();
   float s        = std::trunc(octaveOf(c.octave) + (4.0f * u4 - 2.0f) * c.octaveVari);
   // Far outside any octave setting 2^s is 0 or infinity anyway; keeps ldexp defined.
   if (!(s > -300.0f)) s = -300.0f;
   if (s > 300.0f) s = 300.0f;
   float rate = std::ldexp(1.0f, static_cast<int>(s)) * ratio;

   const float u5     = random.NextUnit();
   const float jitter = static_cast<float>((2.0 * static_cast<double>(u5) - 1.0) * static_cast<double>(c.timeVari));
   g.offset           = c.delay * rate + c.delay * jitter;
   g.readPos          = static_cast<float>(c.writeIndex) - g.offset;

   const float u6 = random.NextUnit();
   if (c.reversal > u6) rate = -rate;
   g.rate = rate;

   if (!std::isfinite(g.readPos) || !std::isfinite(g.rate)) g.active = false;
   else if (g.readPos >= kGrainFoldAt || g.readPos <= -kGrainFoldAt)
      g.readPos = std::fmod(g.readPos, static_cast<float>(c.lineLength));
}

}  // namespace plinrak
