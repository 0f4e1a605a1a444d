// The granular delay engine: two delay lines fed through filtered, saturated
// feedback paths, up to eight grains reading them, mixed with the dry input.
// It knows nothing of VST or of an editor.
//
// Threads: Set*/Get* of parameters may come from any thread at any time,
// also while Process runs; they touch only atomics, so the audio thread
// never waits. Process, Reset and the read-only views belong to one thread
// at a time (the host does not resume while processing).
#ifndef PLINRAK_DSP_GRAINENGINE_H
#define PLINRAK_DSP_GRAINENGINE_H

#include <atomic>
#include <cstdint>

#include "DelayLine.h"
#include "FeedbackFilter.h"
#include "Grain.h"
#include "GrainWindow.h"
#include "PitchSet.h"
#include "Random.h"
#include "grainDelayParameters.h"

namespace plinrak {

class GrainEngine
{
public:
   enum { kNumGrains = 8 };

   GrainEngine();

   // False when the delay lines could not be allocated.
   bool IsReady() const { return _lines.IsReady(); }

   // ---- parameters, from any thread ----
   // Stores a target, limited as limitParameterValue says. For the pitches it
   // switches the pitch class and says how the set changed; the time also
   // starts a glide to the new value.
   PitchSet::Change SetParameter(int32_t index, float value);
   // The target; a pitch reads 1 or 0.
   float GetParameter(int32_t index) const;
   PitchSet::Snapshot GetPitches() const { return _pitches.Get(); }

   // ---- the audio thread ----
   // Takes the rate (outside 44100 .. 192000 it runs at 44100) and clears
   // the grains, the lines, the filters and the clock.
   void Reset(float sampleRate);
   // A host's fixed layout: both sides mono or both stereo set the mode.
   void SetLayout(int32_t inputs, int32_t outputs);
   // One block. clockPeriod is the host's beats per second (1 without a tempo).
   void Process(const float* inL, const float* inR, float* outL, float* outR, int32_t frames, float clockPeriod);
   uint32_t NextRandom() { return _random.Next(); }

   // ---- read-only views, for tests ----
   const float* DelayLineChannel(int channel) const { return _lines.Channel(channel); }
   int32_t GetWriteIndex() const { return _lines.GetWriteIndex(); }
   int32_t GetSampleCounter() const { return _sampleCounter; }
   float GetSampleRate() const { return _sampleRate.load(std::memory_order_relaxed); }
   float GetLastDelaySamples() const { return _lastDelay; }
   bool IsStereo() const { return _stereoMode.load(std::memory_order_relaxed) == 1; }
   int32_t GetActiveGrainCount() const;
   const grainDelayGrain& GetGrain(int32_t i) const { return _grains[i]; }
   // Moves the sample clock (and every time on its scale) to n as if n
   // samples of silence had passed; lets tests reach hours without rendering them.
   void JumpSampleCounter(int32_t n);

private:
   // What stays fixed through a block.
   struct Block
   {
      int32_t frames;
      bool stereo;
      float lockUnit;  // samples per beat, for the time lock
      bool timeLock;
      float timeTarget;
      float tuning;
      bool ramping;
      float pole;
      LowPassCoefficients lowPass;
   };

   bool DecideChannelMode(const float* inR, const float* outL, const float* outR);
   void BeginBlock(Block& b, float clockPeriod);
   float DelayNow(const Block& b);
   void CorrectSpawnParameters();
   float SpawnInterval(float delay) const;
   void SpawnWhenDue(float now, float interval, float delay, const Block& b, uint32_t& live);
   void SumGrains(float now, bool stereo, uint32_t& live, float& sumL, float& sumR);
   void StepParameters(const Block& b, int32_t i);
   void StepClock();
   void EndBlock();
   void RebaseClock(int32_t by);

   DelayLine _lines;
   GrainWindow _window;
   FeedbackFilter _filterL, _filterR;
   Random _random;
   PitchSet _pitches;
   grainDelayGrain _grains[kNumGrains];

   // Targets, written from any thread; the pitch entries are unused (see _pitches).
   std::atomic<float> _target[kNumUsedParams];
   // A new time target with the rate it was set at, waiting for the next
   // block to turn it into a glide step; kNoTimeRequest when none waits.
   std::atomic<uint64_t> _timeRequest;
   std::atomic<float> _sampleRate;
   std::atomic<int32_t> _stereoMode;
   std::atomic<bool> _layoutFixed;

   // The audio thread's own. Currents and increments by parameter index, as
   // the table's motion column says; a target-only index among them stays unused.
   float _current[kNumMovingParams];
   float _increment[kNumMovingParams];
   float _glideStep;
   float _glideTarget;  // the time target the glide heads for
   int32_t _lastSpawnTime;
   int32_t _sampleCounter;
   float _lastDelay;
   float _cachedTime, _cachedDelay;  // the last delay time and its samples
   float _ratio12[13];
   float _ratioJust[13];
};

}  // namespace plinrak

#endif
