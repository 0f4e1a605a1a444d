// grainDelay: the granular delay engine.
#include <cmath>
#include <cstring>

#include "grainDelay.h"

namespace {

// Parameters smoothed over a block; filter freq and resonance jump at once.
const int32_t kRamped[] = {kFeedback, kMix,    kTimeVari, kGrainSize, kGSizeVari,
                           kGStartVari, kDensity, kOctave,   kOctVari,   kGReversal};
const int kNumRamped = sizeof(kRamped) / sizeof(kRamped[0]);

// The sample clock is rebased before times on its float scale turn coarse,
// so hours without a resume stay defined.
const int32_t kRebaseAt = 1 << 24;
const int32_t kRebaseBy = 1 << 23;

// Read positions this far out are folded back before they reach an int.
const float kFoldAt = 1073741824.0f;  // 2^30

// Offset of the fall-off phases in the window cache.
const float kWindowFallOff = 8192.0f;

struct Biquad {
  float a0, a1, b1, b2;
};

inline float unitDraw(uint32_t state) { return static_cast<float>(state) * 2.3283064e-10f; }

// Four-point cubic through x-1, x0, x1, x2 at fraction t past i0.
inline float cubicAt(const float* line, int32_t mask, int32_t i0, float t) {
  const float xm1 = line[(i0 - 1) & mask];
  const float x0 = line[i0 & mask];
  const float x1 = line[(i0 + 1) & mask];
  const float x2 = line[(i0 + 2) & mask];
  const float c1 = 0.5f * (x1 - xm1);
  const float c3 = (x0 - x1) + 0.5f * (x2 - xm1 + x0 - x1);
  const float c2 = (xm1 - x0) + c1 - c3;
  return ((c3 * t + c2) * t + c1) * t + x0;
}

// One channel's filter and DC-blocker state, as separate scalars so it
// stays in registers.
struct ChannelState {
  float x1, x2, y1, y2;  // low-pass
  float dcOut, dcIn;     // DC blocker
};

// One channel's feedback path up to the saturation: low-pass and DC blocker.
inline float filterStep(float sum, float feedback, float in, const Biquad& bq, bool bypass,
                        ChannelState& st, float pole) {
  const float x = sum * (2.0f * feedback) + in;
  float y = bq.a0 * x + bq.a1 * st.x1 + bq.a0 * st.x2 - bq.b1 * st.y1 - bq.b2 * st.y2;
  st.x2 = st.x1;
  st.x1 = x;
  st.y2 = st.y1;
  st.y1 = y;
  if (bypass) y = x;
  const float d = y - st.dcIn + pole * st.dcOut;
  st.dcOut = d;
  st.dcIn = y;
  return d;
}

// The sample the delay line takes.
inline float saturate(float d) {
  return static_cast<float>(std::atan(static_cast<double>(d)) + 9.999999974752427e-7);
}

inline float mixOut(float sum, float mix, float in) {
  return static_cast<float>(static_cast<double>(sum * mix) +
                            static_cast<double>(in) * (1.0 - static_cast<double>(mix)));
}

// The line samples of the last few steps, held back before the saturation
// so the costly calls run together in a tight loop, away from the state the
// per-sample loop keeps in registers. A read that would touch a held sample
// writes them out first, so every read sees what it would have seen.
struct PendingWrites {
  enum { kCapacity = 32 };
  float left[kCapacity];
  float right[kCapacity];
  int32_t first;  // line index of left[0] and right[0]
  int32_t count;

  // True when one of the four samples around i0 is still held.
  bool touches(int32_t i0, int32_t mask) const {
    return static_cast<uint32_t>((i0 + 2 - first) & mask) < static_cast<uint32_t>(count + 3);
  }
  void flush(float* lineL, float* lineR, bool stereo, int32_t mask) {
    for (int32_t k = 0; k < count; ++k) lineL[(first + k) & mask] = saturate(left[k]);
    if (stereo)
      for (int32_t k = 0; k < count; ++k) lineR[(first + k) & mask] = saturate(right[k]);
    first = (first + count) & mask;
    count = 0;
  }
};

}  // namespace

float grainDelay::windowAt(float x, float step) {
  uint32_t bits;
  std::memcpy(&bits, &x, sizeof(bits));
  // The slot follows the sample step within the window, so a grain walks the
  // cache in order and grains of one length share their slots.
  const int32_t at = step > -kFoldAt && step < kFoldAt ? static_cast<int32_t>(step) : 0;
  WindowEntry& entry = windowCache[static_cast<uint32_t>(at) & ((1u << kWindowCacheBits) - 1)];
  if (entry.key == bits) return entry.value;
  const float e = static_cast<float>(0.5 - 0.5 * std::cos(static_cast<double>(x)));
  entry.key = bits;
  entry.value = e;
  return e;
}

uint32_t grainDelay::randomULong() {
  randomState = randomState * 196314165u + 907633515u;
  return randomState;
}

float grainDelay::getMIDIClockPeriod() {
  VstTimeInfo* info = getTimeInfo(kVstTempoValid);
  if (info && (info->flags & kVstTempoValid)) {
    const float tempo = static_cast<float>(info->tempo);
    // A zero, negative or non-finite tempo is no tempo at all.
    if (tempo > 0.0f && std::isfinite(tempo)) return tempo * 0.016666668f;
  }
  return 1.0f;
}

void grainDelay::resume() {
  float rate = getSampleRate();
  if (!(rate >= 44100.0f && rate <= 192000.0f)) rate = 44100.0f;
  engineRate = rate;
  for (grainDelayGrain& g : grains) g.active = false;
  if (lineL) std::memset(lineL, 0, sizeof(float) * static_cast<size_t>(delayLength));
  if (lineR) std::memset(lineR, 0, sizeof(float) * static_cast<size_t>(delayLength));
  std::memset(filterL, 0, sizeof(filterL));
  std::memset(filterR, 0, sizeof(filterR));
  std::memset(dcL, 0, sizeof(dcL));
  std::memset(dcR, 0, sizeof(dcR));
  sampleCounter = 0;
  lastSpawnTime = 0;
  AudioEffectX::resume();
}

void grainDelay::suspend() {}

bool grainDelay::setSpeakerArrangement(VstSpeakerArrangement* pluginInput,
                                       VstSpeakerArrangement* pluginOutput) {
  if (!pluginInput || !pluginOutput) return false;
  layoutFixed = true;
  if (pluginInput->numChannels == 1 && pluginOutput->numChannels == 1)
    stereoMode = 0;
  else if (pluginInput->numChannels == 2 && pluginOutput->numChannels == 2)
    stereoMode = 1;
  return true;
}

int32_t grainDelay::getActiveGrainCount() const {
  int32_t count = 0;
  for (const grainDelayGrain& g : grains) count += g.active ? 1 : 0;
  return count;
}

void grainDelay::rebaseClock(int32_t by) {
  const float shift = static_cast<float>(by);
  sampleCounter -= by;
  lastSpawnTime -= by;
  for (grainDelayGrain& g : grains) {
    if (!g.active) continue;
    g.start -= shift;
    g.end -= shift;
    // Equal fade points mark a short grain; they are flags, not times.
    if (g.fadeInEnd != g.fadeOutStart) {
      g.fadeInEnd -= shift;
      g.fadeOutStart -= shift;
    }
  }
}

void grainDelay::jumpSampleCounter(int32_t n) {
  if (n < 0) n = 0;
  const int32_t by = sampleCounter - n;  // negative moves forward
  sampleCounter = n;
  lastSpawnTime -= by;
  for (grainDelayGrain& g : grains) g.active = false;
  while (sampleCounter >= kRebaseAt) rebaseClock(kRebaseBy);
}

// Keeps a read position inside the line the way repeated wrapping would,
// without looping for ever on a huge or non-finite step.
static inline bool wrapReadPos(float& p, float length) {
  if (!std::isfinite(p)) return false;
  if (p > 4.0f * length) {
    p = std::fmod(p, length);  // exact, as the subtractions would be
    if (p == 0.0f) p = length;
  } else if (p < -4.0f * length) {
    p = std::fmod(p, length);
  }
  while (p > length) p -= length;
  while (p < 0.0f) p += length;
  return true;
}

// Moves a grain's read position on by its rate; false when it can no longer
// be placed in the line.
static inline bool advance(grainDelayGrain& g, float length) {
  g.readPos += g.rate;
  // Inside the line already: nothing for the wrapping to do.
  if (g.readPos >= 0.0f && g.readPos <= length) return true;
  if (wrapReadPos(g.readPos, length)) return true;
  g.active = false;
  return false;
}

void grainDelay::spawnGrain(grainDelayGrain& g, float n, float interval, float w) {
  const float sr = engineRate;
  lastSpawnTime = sampleCounter;
  g.active = true;

  const float u1 = unitDraw(randomULong());
  g.start = static_cast<float>(static_cast<double>(n) + static_cast<double>(u1) *
                                                            static_cast<double>(interval) *
                                                            static_cast<double>(current[kGStartVari]));
  const float h = 0.5f * current[kGrainSize] * w;
  const float u2 = unitDraw(randomULong());
  const float spread = static_cast<float>((2.0 * static_cast<double>(u2) - 1.0) *
                                          static_cast<double>(current[kGSizeVari]));
  g.duration = spread * h + h;
  g.end = g.start + g.duration;

  const float seconds = g.duration / sr;
  if (g.duration > 0.0f && static_cast<double>(seconds) > 0.1) {
    g.fadeInEnd = static_cast<float>(static_cast<double>(g.start) + 0.05 * static_cast<double>(sr));
    g.fadeOutStart = static_cast<float>(static_cast<double>(g.end) - 0.05 * static_cast<double>(sr));
    g.invLength = static_cast<float>(1.0 / (0.1 * static_cast<double>(sr)));
  } else if (g.duration > 0.0f) {
    g.invLength = 1.0f / g.duration;
    g.fadeInEnd = 0.0f;
    g.fadeOutStart = 0.0f;
  } else {
    g.invLength = 1.0f;
  }

  const float u3 = unitDraw(randomULong());
  float ratio = 1.0f;
  const int32_t count = activePitchCount;
  if (count > 0) {
    const float x = u3 * static_cast<float>(count);
    const int32_t idx = x < static_cast<float>(count) ? static_cast<int32_t>(x) : count - 1;
    const int32_t pitch = activePitches[idx];
    ratio = target[kTuning] > 0.5f ? ratioJust[pitch] : ratio12[pitch];
  }

  const float u4 = unitDraw(randomULong());
  float s = std::trunc((current[kOctave] * 8.0f - 4.0f) + (4.0f * u4 - 2.0f) * current[kOctVari]);
  // Far outside any octave setting 2^s is 0 or infinity anyway; keeps ldexp defined.
  if (!(s > -300.0f)) s = -300.0f;
  if (s > 300.0f) s = 300.0f;
  float rate = std::ldexp(1.0f, static_cast<int>(s)) * ratio;

  const float u5 = unitDraw(randomULong());
  const float jitter = static_cast<float>((2.0 * static_cast<double>(u5) - 1.0) *
                                          static_cast<double>(current[kTimeVari]));
  g.offset = w * rate + w * jitter;
  g.readPos = static_cast<float>(writeIndex) - g.offset;

  const float u6 = unitDraw(randomULong());
  if (current[kGReversal] > u6) rate = -rate;
  g.rate = rate;

  // A grain that cannot be placed in the line (an absurd pitch or delay) stays silent.
  if (!std::isfinite(g.readPos) || !std::isfinite(g.rate)) {
    g.active = false;
  } else if (g.readPos >= kFoldAt || g.readPos <= -kFoldAt) {
    g.readPos = std::fmod(g.readPos, static_cast<float>(delayLength));
  }
}

void grainDelay::processReplacing(float** inputs, float** outputs, int32_t sampleFrames) {
  float* inL = inputs ? inputs[0] : nullptr;
  float* outL = outputs ? outputs[0] : nullptr;
  float* inR = inputs ? inputs[1] : nullptr;
  float* outR = outputs ? outputs[1] : nullptr;
  if (!inL || !outL || sampleFrames < 0) sampleFrames = 0;

  // 1. Channel mode; a missing second channel makes this block mono.
  if (!layoutFixed) stereoMode = (inR && outR && outL != outR) ? 1 : 0;
  const bool stereo = stereoMode == 1 && inR && outR;

  // 2. Ramps.
  float increment[kMix + 1] = {};
  if (sampleFrames > 0) {
    const float inv = 1.0f / static_cast<float>(sampleFrames);
    for (int r = 0; r < kNumRamped; ++r) {
      const int32_t p = kRamped[r];
      increment[p] = (target[p] - current[p]) * inv;
    }
  }
  current[kFilterFreq] = target[kFilterFreq];
  current[kResonance] = target[kResonance];
  bool ramping = false;
  for (int p = kTimeVari; p <= kMix; ++p) ramping = ramping || increment[p] != 0.0f;

  // 3. Tempo lock unit.
  const float sr = engineRate;
  float lockUnit = getMIDIClockPeriod() * sr;
  // A unit that is not a finite number of samples counts as no tempo.
  if (!(lockUnit >= 1.0f) || !std::isfinite(lockUnit)) lockUnit = sr;

  // 4. DC-blocker pole.
  const float pole = 1.0f + (-126.0f / sr);

  // 5. Low-pass coefficients.
  Biquad bq;
  {
    float fc = cutoffHz(current[kFilterFreq]);
    if (fc > 0.5f * sr) fc = 0.5f * sr;
    const float f = fc / sr;
    float c;
    if (static_cast<double>(f) >= 0.1)
      c = static_cast<float>(std::tan((0.5 - static_cast<double>(f)) * static_cast<double>(pi)));
    else
      c = 1.0f / (f * pi);
    const float r = static_cast<float>((1.0 - static_cast<double>(current[kResonance])) *
                                           1.314213562373095 +
                                       0.1);
    const float k = r * c;
    const float c2 = c * c;
    bq.a0 = static_cast<float>(1.0 / (1.0 + static_cast<double>(k) + static_cast<double>(c2)));
    bq.b1 = static_cast<float>(2.0 * (1.0 - static_cast<double>(c2)) * static_cast<double>(bq.a0));
    bq.b2 = static_cast<float>((1.0 - static_cast<double>(k) + static_cast<double>(c2)) *
                               static_cast<double>(bq.a0));
    bq.a1 = bq.a0 + bq.a0;
  }
  const bool bypass = current[kFilterFreq] > 0.95f;
  const float length = static_cast<float>(delayLength);

  // Working copies the compiler can keep in registers: output stores could
  // otherwise alias every float member.
  float cur[kMix + 1];
  std::memcpy(cur, current, sizeof(cur));
  ChannelState stL = {filterL[0], filterL[1], filterL[2], filterL[3], dcL[0], dcL[1]};
  ChannelState stR = {filterR[0], filterR[1], filterR[2], filterR[3], dcR[0], dcR[1]};

  float cachedTime = cur[kTime];
  float cachedDelay = 0.0f;
  bool haveDelay = false;
  float interval = spawnInterval;
  float w = lastDelay;

  // The active flags as bits, so the per-sample passes visit only live grains,
  // in the same ascending order as the flags.
  unsigned live = 0;
  for (int gi = 0; gi < kNumGrains; ++gi)
    if (grains[gi].active) live |= 1u << gi;
  const double fadeSeconds = 0.05 * static_cast<double>(sr);
  PendingWrites pending;
  pending.first = writeIndex;
  pending.count = 0;

  for (int32_t i = 0; i < sampleFrames; ++i) {
    const float n = static_cast<float>(sampleCounter);

    // 1.-2. Delay in samples, locked to the tempo when asked.
    if (!haveDelay || cur[kTime] != cachedTime) {
      cachedTime = cur[kTime];
      cachedDelay = static_cast<float>(static_cast<double>(sr) * delayTimeSeconds(cachedTime) + 2.0);
      haveDelay = true;
    }
    w = cachedDelay;
    if (target[kTimeLock] >= 0.5f) {
      if (w >= lockUnit)
        w = std::trunc(w / lockUnit) * lockUnit;
      else
        w = lockUnit / std::trunc(lockUnit / w);
    }

    // 3.-4. Grain size and density.
    if (!(cur[kGrainSize] > 0.0f)) cur[kGrainSize] = 0.001f;
    const float h = 0.5f * cur[kGrainSize] * w;
    if (!(cur[kDensity] > 0.0f)) {
      cur[kDensity] = 0.0f;
      interval = 1e33f;
    } else {
      interval = h / (cur[kDensity] * 8.0f);
    }

    // 5. Spawning into the first free grain.
    if (n > static_cast<float>(lastSpawnTime) + interval && live != (1u << kNumGrains) - 1) {
      const int gi = __builtin_ctz(~live);
      std::memcpy(current, cur, sizeof(cur));  // the grain draws from the currents
      spawnGrain(grains[gi], n, interval, w);
      if (grains[gi].active) live |= 1u << gi;
    }

    // 6. Envelopes of the sounding grains, shared by both channels; the
    // grains that end with this sample are noted for step 12.
    float half[kNumGrains];
    int sounding[kNumGrains];
    int numSounding = 0;
    unsigned ending = 0;
    for (unsigned bits = live; bits; bits &= bits - 1) {
      const int gi = __builtin_ctz(bits);
      const grainDelayGrain& g = grains[gi];
      if (g.end < n) ending |= 1u << gi;
      if (!(g.start <= n)) continue;
      float e;
      if (g.fadeInEnd == g.fadeOutStart || n <= g.fadeInEnd) {
        const float tau = n - g.start;
        e = windowAt(tau * twoPi * g.invLength, tau);
      } else if (n >= g.fadeOutStart) {
        const float tail = static_cast<float>(static_cast<double>(g.fadeOutStart) + fadeSeconds);
        const float toTail = n - tail;  // negative: the fall-off has its own half of the cache
        e = windowAt(twoPi * toTail * g.invLength, toTail + kWindowFallOff);
      } else {
        e = 1.0f;
      }
      half[numSounding] = 0.5f * e;
      sounding[numSounding++] = gi;
    }

    // 6.-9. Grain sums. Both channels read each grain at the same position;
    // it advances once, after its last read of the sample.
    float sum = 0.0f, sumR = 0.0f;
    if (stereo) {
      for (int j = 0; j < numSounding; ++j) {
        grainDelayGrain& g = grains[sounding[j]];
        const float p = g.readPos;
        const int32_t i0 = static_cast<int32_t>(p);  // toward zero; |p| < 2^30 is kept
        if (pending.touches(i0, indexMask)) pending.flush(lineL, lineR, true, indexMask);
        const float t = p - static_cast<float>(i0);
        sum = sum + half[j] * cubicAt(lineL, indexMask, i0, t);
        sumR = sumR + half[j] * cubicAt(lineR, indexMask, i0, t);
        if (!advance(g, length)) {
          live &= ~(1u << sounding[j]);
          continue;
        }
        // Fast grains jump to a new cache line every sample: ask for it early.
        const int32_t next = static_cast<int32_t>(g.readPos) & indexMask;
        __builtin_prefetch(lineL + next);
        __builtin_prefetch(lineR + next);
      }
    } else {
      for (int j = 0; j < numSounding; ++j) {
        grainDelayGrain& g = grains[sounding[j]];
        const float p = g.readPos;
        const int32_t i0 = static_cast<int32_t>(p);
        if (pending.touches(i0, indexMask)) pending.flush(lineL, lineR, false, indexMask);
        const float t = p - static_cast<float>(i0);
        sum = sum + half[j] * cubicAt(lineL, indexMask, i0, t);
        if (!advance(g, length)) live &= ~(1u << sounding[j]);
      }
    }

    // 7.-9. Feedback paths and outputs; the line samples wait in pending.
    const float inLeft = inL[i];
    const float dL = filterStep(sum, cur[kFeedback], inLeft, bq, bypass, stL, pole);
    outL[i] = mixOut(sum, cur[kMix], inLeft);
    float dR = 0.0f;
    if (stereo) {
      const float inRight = inR[i];
      dR = filterStep(sumR, cur[kFeedback], inRight, bq, bypass, stR, pole);
      outR[i] = mixOut(sumR, cur[kMix], inRight);
    }
    pending.left[pending.count] = dL;
    pending.right[pending.count] = dR;
    if (++pending.count == PendingWrites::kCapacity) pending.flush(lineL, lineR, stereo, indexMask);

    // 10.-11.
    writeIndex = (writeIndex + 1) & indexMask;
    // Contiguous, so it vectorises: the parameters that do not ramp add an exact 0.
    // Once a zero has been added (turning a -0 into +0), adding it again changes nothing.
    if (ramping || i == 0)
      for (int p = kTimeVari; p <= kMix; ++p) cur[p] += increment[p];

    // 12. Finished grains (a grain dropped above is already out of live).
    ending &= live;
    live &= ~ending;
    for (; ending; ending &= ending - 1) grains[__builtin_ctz(ending)].active = false;

    // 13. Time glide toward the target.
    {
      const float t = target[kTime];
      const float next = cur[kTime] + glideStep;
      const float a = next - t;
      const float b = cur[kTime] - t;
      const bool sameSign = (a > 0.0f && b > 0.0f) || (a < 0.0f && b < 0.0f);
      if (sameSign) {
        cur[kTime] = next;
      } else {
        cur[kTime] = t;
        glideStep = 0.0f;
      }
    }

    // 14.
    ++sampleCounter;
    if (sampleCounter >= kRebaseAt) rebaseClock(kRebaseBy);
  }
  pending.flush(lineL, lineR, stereo, indexMask);
  if (sampleFrames > 0) {
    spawnInterval = interval;
    lastDelay = w;
  }
  std::memcpy(current, cur, sizeof(cur));
  const float keepL[6] = {stL.x1, stL.x2, stL.y1, stL.y2, stL.dcOut, stL.dcIn};
  const float keepR[6] = {stR.x1, stR.x2, stR.y1, stR.y2, stR.dcOut, stR.dcIn};
  std::memcpy(filterL, keepL, sizeof(filterL));
  std::memcpy(dcL, keepL + 4, sizeof(dcL));
  std::memcpy(filterR, keepR, sizeof(filterR));
  std::memcpy(dcR, keepR + 4, sizeof(dcR));

  for (int r = 0; r < kNumRamped; ++r) current[kRamped[r]] = target[kRamped[r]];
}
