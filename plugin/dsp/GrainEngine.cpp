#include "GrainEngine.h"

#include <cmath>
#include <cstring>

namespace plinrak {

namespace {

// The engine glides the time alone (its request, its step); the parameters
// after it move by their increments, one contiguous run.
constexpr bool onlyTheTimeGlides()
{
   for (int32_t p = 0; p < kNumUsedParams; ++p)
      if ((motionOf(p) == Motion::kGlide) != (p == kTime)) return false;
   return kTime == 0;
}
static_assert(onlyTheTimeGlides(), "a gliding parameter other than the time needs a glide of its own");

// The sample clock is rebased before times on its float scale turn coarse,
// so hours without a resume stay defined.
const int32_t kRebaseAt = 1 << 24;
const int32_t kRebaseBy = 1 << 23;

const uint64_t kNoTimeRequest = ~uint64_t(0);  // a NaN value, which is never stored

const float kTwoPi = 6.2831855f;

uint32_t BitsOf(float f)
{
   uint32_t b;
   std::memcpy(&b, &f, sizeof(b));
   return b;
}

float FloatOf(uint32_t b)
{
   float f;
   std::memcpy(&f, &b, sizeof(f));
   return f;
}

inline float MixOut(float sum, float mix, float in)
{
   return static_cast<float>(static_cast<double>(sum * mix) +
                             static_cast<double>(in) * (1.0 - static_cast<double>(mix)));
}

}  // namespace

GrainEngine::GrainEngine()
   : _timeRequest(kNoTimeRequest)
   , _sampleRate(44100.0f)
   , _stereoMode(1)
   , _layoutFixed(false)
   , _glideStep(0.0f)
   , _glideTarget(initialValue(kTime))
   , _lastSpawnTime(0)
   , _sampleCounter(0)
   , _lastDelay(0.0f)
   , _cachedTime(0.0f)
   , _cachedDelay(0.0f)
{
   std::memset(_grains, 0, sizeof(_grains));
   for (int32_t i = 0; i < kNumUsedParams; ++i) _target[i].store(initialValue(i), std::memory_order_relaxed);
   for (int32_t i = 0; i < kNumMovingParams; ++i)
   {
      _current[i]   = initialValue(i);
      _increment[i] = 0.0f;
   }
   static const double just[13] = {1.0,       16.0 / 15, 9.0 / 8, 6.0 / 5, 5.0 / 4,  4.0 / 3, 7.0 / 5,
                                   3.0 / 2.0, 8.0 / 5,   5.0 / 3, 7.0 / 4, 15.0 / 8, 2.0};
   for (int i = 0; i <= 12; ++i)
   {
      _ratio12[i]   = static_cast<float>(std::pow(2.0, i / 12.0));
      _ratioJust[i] = static_cast<float>(just[i]);
   }
}

PitchSet::Change GrainEngine::SetParameter(int32_t index, float value)
{
   if (!isUsedParameter(index) || !limitParameterValue(value)) return PitchSet::kUnchanged;
   if (isPitchParameter(index)) return _pitches.Set(index - kPitch1, value);
   _target[index].store(value, std::memory_order_relaxed);
   if (index == kTime)
   {
      // The glide step depends on the current time, which only the audio
      // thread may read: hand it the target and the rate of this moment.
      const uint64_t request = (uint64_t(BitsOf(value)) << 32) | BitsOf(_sampleRate.load(std::memory_order_relaxed));
      _timeRequest.store(request, std::memory_order_release);
   }
   return PitchSet::kUnchanged;
}

float GrainEngine::GetParameter(int32_t index) const
{
   if (!isUsedParameter(index)) return 0.0f;
   if (isPitchParameter(index)) return _pitches.IsOn(index - kPitch1) ? 1.0f : 0.0f;
   return _target[index].load(std::memory_order_relaxed);
}

void GrainEngine::Reset(float rate)
{
   if (!(rate >= 44100.0f && rate <= 192000.0f)) rate = 44100.0f;
   _sampleRate.store(rate, std::memory_order_relaxed);
   for (grainDelayGrain& g : _grains) g.active = false;
   _lines.Clear();
   _filterL.Clear();
   _filterR.Clear();
   _sampleCounter = 0;
   _lastSpawnTime = 0;
}

void GrainEngine::SetLayout(int32_t inputs, int32_t outputs)
{
   _layoutFixed.store(true, std::memory_order_relaxed);
   if (inputs == 1 && outputs == 1) _stereoMode.store(0, std::memory_order_relaxed);
   else if (inputs == 2 && outputs == 2) _stereoMode.store(1, std::memory_order_relaxed);
}

int32_t GrainEngine::GetActiveGrainCount() const
{
   int32_t count = 0;
   for (const grainDelayGrain& g : _grains) count += g.active ? 1 : 0;
   return count;
}

void GrainEngine::RebaseClock(int32_t by)
{
   const float shift = static_cast<float>(by);
   _sampleCounter -= by;
   _lastSpawnTime -= by;
   for (grainDelayGrain& g : _grains)
   {
      if (!g.active) continue;
      g.start -= shift;
      g.end -= shift;
      // Equal fade points mark a short grain; they are flags, not times.
      if (g.fadeInEnd != g.fadeOutStart)
      {
         g.fadeInEnd -= shift;
         g.fadeOutStart -= shift;
      }
   }
}

void GrainEngine::JumpSampleCounter(int32_t n)
{
   if (n < 0) n = 0;
   const int32_t by = _sampleCounter - n;  // negative moves forward
   _sampleCounter   = n;
   _lastSpawnTime -= by;
   for (grainDelayGrain& g : _grains) g.active = false;
   while (_sampleCounter >= kRebaseAt) RebaseClock(kRebaseBy);
}

// A missing second channel makes this block mono; a layout the host fixed stays.
bool GrainEngine::DecideChannelMode(const float* inR, const float* outL, const float* outR)
{
   if (!_layoutFixed.load(std::memory_order_relaxed))
      _stereoMode.store((inR && outR && outL != outR) ? 1 : 0, std::memory_order_relaxed);
   return _stereoMode.load(std::memory_order_relaxed) == 1 && inR && outR;
}

void GrainEngine::BeginBlock(Block& b, float clockPeriod)
{
   const float sr = _sampleRate.load(std::memory_order_relaxed);

   // A time target set since the last block starts its glide from here.
   const uint64_t request = _timeRequest.exchange(kNoTimeRequest, std::memory_order_acquire);
   if (request != kNoTimeRequest)
   {
      const float value    = FloatOf(static_cast<uint32_t>(request >> 32));
      const float rateThen = FloatOf(static_cast<uint32_t>(request));
      _glideTarget         = value;
      _glideStep =
         static_cast<float>(static_cast<double>(value - _current[kTime]) / (0.1 * static_cast<double>(rateThen)));
   }
   b.timeTarget = _glideTarget;

   // Ramps reach their targets at the end of the block; the block-wise values (the low-pass) jump.
   float target[kNumMovingParams];
   for (int32_t p = 0; p < kNumMovingParams; ++p) target[p] = _target[p].load(std::memory_order_relaxed);
   for (int32_t p = 0; p < kNumMovingParams; ++p) _increment[p] = 0.0f;
   if (b.frames > 0)
   {
      const float inv = 1.0f / static_cast<float>(b.frames);
      for (int32_t p = 0; p < kNumMovingParams; ++p)
         if (motionOf(p) == Motion::kRamp) _increment[p] = (target[p] - _current[p]) * inv;
   }
   for (int32_t p = 0; p < kNumMovingParams; ++p)
      if (motionOf(p) == Motion::kBlock) _current[p] = target[p];
   b.ramping = false;
   for (int32_t p = kTime + 1; p < kNumMovingParams; ++p) b.ramping = b.ramping || _increment[p] != 0.0f;

   // One beat in samples; a unit that is not a finite number of samples counts as no tempo.
   b.lockUnit = clockPeriod * sr;
   if (!(b.lockUnit >= 1.0f) || !std::isfinite(b.lockUnit)) b.lockUnit = sr;
   b.timeLock = _target[kTimeLock].load(std::memory_order_relaxed) >= 0.5f;
   b.tuning   = _target[kTuning].load(std::memory_order_relaxed);

   b.pole    = DCBlockerPole(sr);
   b.lowPass = LowPassFor(_current[kFilterFreq], _current[kResonance], sr);
   _lines.SetStereo(b.stereo);
   _cachedTime  = _current[kTime];
   _cachedDelay = static_cast<float>(static_cast<double>(sr) * delayTimeSeconds(_cachedTime) + 2.0);
}

// The delay in samples, locked to whole beats or beat fractions when asked.
inline float GrainEngine::DelayNow(const Block& b)
{
   if (_current[kTime] != _cachedTime)
   {
      _cachedTime     = _current[kTime];
      const double sr = static_cast<double>(_sampleRate.load(std::memory_order_relaxed));
      _cachedDelay    = static_cast<float>(sr * delayTimeSeconds(_cachedTime) + 2.0);
   }
   float w = _cachedDelay;
   if (b.timeLock)
   {
      if (w >= b.lockUnit) w = std::trunc(w / b.lockUnit) * b.lockUnit;
      else w = b.lockUnit / std::trunc(b.lockUnit / w);
   }
   return w;
}

// A grain size or density that is not above 0 (NaN too) is stored as
// 0.001 or 0: the interval and the grain started from it read the same values.
inline void GrainEngine::CorrectSpawnParameters()
{
   if (!(_current[kGrainSize] > 0.0f)) _current[kGrainSize] = 0.001f;
   if (!(_current[kDensity] > 0.0f)) _current[kDensity] = 0.0f;
}

// Samples between grain starts; a density of 0 starts none.
inline float GrainEngine::SpawnInterval(float delay) const
{
   if (_current[kDensity] == 0.0f) return 1e33f;
   const float h = 0.5f * _current[kGrainSize] * delay;
   return h / (_current[kDensity] * 8.0f);
}

// Starts the first free grain once the interval has passed; with all eight
// busy it tries again next sample.
inline void GrainEngine::SpawnWhenDue(float now, float interval, float delay, const Block& b, uint32_t& live)
{
   if (!(now > static_cast<float>(_lastSpawnTime) + interval) || live == (1u << kNumGrains) - 1) return;
   const int gi                     = __builtin_ctz(~live);
   const PitchSet::Snapshot pitches = _pitches.Get();
   GrainSpawnContext c;
   c.now          = now;
   c.interval     = interval;
   c.delay        = delay;
   c.sampleRate   = _sampleRate.load(std::memory_order_relaxed);
   c.grainSize    = _current[kGrainSize];
   c.sizeVari     = _current[kGSizeVari];
   c.startVari    = _current[kGStartVari];
   c.octave       = _current[kOctave];
   c.octaveVari   = _current[kOctVari];
   c.timeVari     = _current[kTimeVari];
   c.reversal     = _current[kGReversal];
   c.pitches      = &pitches;
   c.ratios       = b.tuning > 0.5f ? _ratioJust : _ratio12;
   c.writeIndex   = _lines.GetWriteIndex();
   c.lineLength   = DelayLine::kLength;
   _lastSpawnTime = _sampleCounter;
   SpawnGrain(_grains[gi], c, _random);
   if (_grains[gi].active) live |= 1u << gi;
}

// Every sounding grain's windowed read, summed per channel. Both channels
// read a grain at the same position; it advances after its last read.
inline void GrainEngine::SumGrains(float now, bool stereo, uint32_t& live, float& sumL, float& sumR)
{
   const float length       = static_cast<float>(DelayLine::kLength);
   const double sampleRate  = static_cast<double>(_sampleRate.load(std::memory_order_relaxed));
   const double fadeSamples = GrainWindow::kFadeSeconds * sampleRate;
   uint32_t ending          = 0;
   sumL                     = 0.0f;
   sumR                     = 0.0f;
   for (uint32_t bits = live; bits; bits &= bits - 1)
   {
      const int gi       = __builtin_ctz(bits);
      grainDelayGrain& g = _grains[gi];
      if (g.end < now) ending |= 1u << gi;
      if (!(g.start <= now)) continue;

      float e;
      if (g.fadeInEnd == g.fadeOutStart || now <= g.fadeInEnd)
      {
         const float tau = now - g.start;
         e               = _window.At(tau * kTwoPi * g.invLength, tau, g.invLength);
      }
      else if (now >= g.fadeOutStart)
      {
         // Negative phases: the fall-off has its own half of the table.
         const float toTail = now - static_cast<float>(static_cast<double>(g.fadeOutStart) + fadeSamples);
         e = _window.At(kTwoPi * toTail * g.invLength, toTail + GrainWindow::kFallOffBase, g.invLength);
      }
      else e = 1.0f;
      const float half = 0.5f * e;

      const float p    = g.readPos;
      const int32_t i0 = static_cast<int32_t>(p);  // toward zero; |p| < 2^30 is kept
      _lines.PrepareRead(i0);
      const float t = p - static_cast<float>(i0);
      sumL          = sumL + half * _lines.ReadLeft(i0, t);
      if (stereo) sumR = sumR + half * _lines.ReadRight(i0, t);
      if (!AdvanceGrain(g, length))
      {
         live &= ~(1u << gi);
         continue;
      }
      // Fast grains jump to a new cache line every sample: ask for it early.
      const int32_t next = static_cast<int32_t>(g.readPos) & DelayLine::kMask;
      __builtin_prefetch(_lines.Channel(0) + next);
      if (stereo) __builtin_prefetch(_lines.Channel(1) + next);
   }
   // Grains past their end stop after this sample (one dropped above is out already).
   ending &= live;
   live &= ~ending;
   for (; ending; ending &= ending - 1) _grains[__builtin_ctz(ending)].active = false;
}

inline void GrainEngine::StepParameters(const Block& b, int32_t i)
{
   // Contiguous, so it vectorises: the parameters that do not ramp add an exact 0.
   // Once a zero has been added (turning a -0 into +0), adding it again changes nothing.
   if (b.ramping || i == 0)
      for (int32_t p = kTime + 1; p < kNumMovingParams; ++p) _current[p] += _increment[p];

   // The time glides toward its target and stops on it.
   const float next = _current[kTime] + _glideStep;
   const float a    = next - b.timeTarget;
   const float c    = _current[kTime] - b.timeTarget;
   if ((a > 0.0f && c > 0.0f) || (a < 0.0f && c < 0.0f)) _current[kTime] = next;
   else
   {
      _current[kTime] = b.timeTarget;
      _glideStep      = 0.0f;
   }
}

inline void GrainEngine::StepClock()
{
   ++_sampleCounter;
   if (_sampleCounter >= kRebaseAt) RebaseClock(kRebaseBy);
}

void GrainEngine::EndBlock()
{
   _lines.Flush();
   // Ramped values land exactly on their targets whatever the rounding on the way.
   for (int32_t p = 0; p < kNumMovingParams; ++p)
      if (motionOf(p) == Motion::kRamp) _current[p] = _target[p].load(std::memory_order_relaxed);
}

void GrainEngine::Process(const float* inL, const float* inR, float* outL, float* outR, int32_t frames,
                          float clockPeriod)
{
   Block b;
   b.frames = inL && outL && frames > 0 ? frames : 0;
   b.stereo = DecideChannelMode(inR, outL, outR);
   BeginBlock(b, clockPeriod);

   // The active flags as bits, so the per-sample passes visit only live grains in order.
   uint32_t live = 0;
   for (int gi = 0; gi < kNumGrains; ++gi)
      if (_grains[gi].active) live |= 1u << gi;

   for (int32_t i = 0; i < b.frames; ++i)
   {
      const float now   = static_cast<float>(_sampleCounter);
      const float delay = DelayNow(b);
      CorrectSpawnParameters();
      const float interval = SpawnInterval(delay);
      _lastDelay           = delay;
      SpawnWhenDue(now, interval, delay, b, live);

      float sumL, sumR;
      SumGrains(now, b.stereo, live, sumL, sumR);

      // Each input is read before its output is written: the host may pass one buffer for both.
      const float inLeft = inL[i];
      const float dL     = _filterL.Step(sumL, _current[kFeedback], inLeft, b.lowPass, b.pole);
      outL[i]            = MixOut(sumL, _current[kMix], inLeft);
      float dR           = 0.0f;
      if (b.stereo)
      {
         const float inRight = inR[i];
         dR                  = _filterR.Step(sumR, _current[kFeedback], inRight, b.lowPass, b.pole);
         outR[i]             = MixOut(sumR, _current[kMix], inRight);
      }
      _lines.Write(dL, dR);

      StepParameters(b, i);
      StepClock();
   }
   EndBlock();
}

}  // namespace plinrak
