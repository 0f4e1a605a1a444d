#include "FeedbackFilter.h"

#include <cmath>

#include "grainDelayParameters.h"

namespace plinrak {

LowPassCoefficients LowPassFor(float filterFreq, float resonance, float sr)
{
   const float pi = 3.1415927f;
   float fc       = cutoffHz(filterFreq);
   if (fc > 0.5f * sr) fc = 0.5f * sr;
   const float f = fc / sr;
   // Near the top tan keeps its precision; below, its small-angle form does.
   float c;
   if (static_cast<double>(f) >= 0.1)
      c = static_cast<float>(std::tan((0.5 - static_cast<double>(f)) * static_cast<double>(pi)));
   else c = 1.0f / (f * pi);
   const float r  = static_cast<float>((1.0 - static_cast<double>(resonance)) * 1.314213562373095 + 0.1);
   const float k  = r * c;
   const float c2 = c * c;
   LowPassCoefficients q;
   q.a0     = static_cast<float>(1.0 / (1.0 + static_cast<double>(k) + static_cast<double>(c2)));
   q.b1     = static_cast<float>(2.0 * (1.0 - static_cast<double>(c2)) * static_cast<double>(q.a0));
   q.b2     = static_cast<float>((1.0 - static_cast<double>(k) + static_cast<double>(c2)) * static_cast<double>(q.a0));
   q.a1     = q.a0 + q.a0;
   q.bypass = filterFreq > 0.95f;
   return q;
}

}  // namespace plinrak
