// Each channel's feedback path before the line: a resonant low-pass
// (bypassed near the top, its state still running) and a DC blocker.
#ifndef PLINRAK_DSP_FEEDBACKFILTER_H
#define PLINRAK_DSP_FEEDBACKFILTER_H

namespace plinrak {

struct LowPassCoefficients
{
   float a0, a1, b1, b2;
   bool bypass;
};

// Coefficients for the filter freq and resonance values at a sample rate;
// once per block, since neither parameter ramps.
LowPassCoefficients LowPassFor(float filterFreq, float resonance, float sampleRate);

// The DC blocker's pole: about 20 Hz whatever the rate.
inline float DCBlockerPole(float sampleRate)
{
   return 1.0f + (-126.0f / sampleRate);
}

class FeedbackFilter
{
public:
   FeedbackFilter() { Clear(); }
   void Clear() { _x1 = _x2 = _y1 = _y2 = _dcOut = _dcIn = 0.0f; }

   // The line input for a grain sum, its feedback gain and the dry input.
   float Step(float sum, float feedback, float in, const LowPassCoefficients& c, float pole)
   {
      const float x = sum * (2.0f * feedback) + in;
      float y       = c.a0 * x + c.a1 * _x1 + c.a0 * _x2 - c.b1 * _y1 - c.b2 * _y2;
      _x2           = _x1;
      _x1           = x;
      _y2           = _y1;
      _y1           = y;
      if (c.bypass) y = x;
      const float d = y - _dcIn + pole * _dcOut;
      _dcOut        = d;
      _dcIn         = y;
      return d;
   }

private:
   float _x1, _x2, _y1, _y2;  // low-pass
   float _dcOut, _dcIn;       // DC blocker: previous output, previous input
};

}  // namespace plinrak

#endif
