// processReplacing at 48 kHz stereo, reported as times faster than real time
// (counter "x_realtime"), beside a plain stereo feedback delay line of the
// same length measured in the same run ("plain_x_realtime", and the ratio
// "cost_vs_plain").
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "TestHost.h"
#include "grainDelay.h"

namespace {

const double kRate   = 48000.0;
const size_t kFrames = 96000;  // two seconds of audio per iteration

std::vector<float> testSignal(float phaseStep)
{
   std::vector<float> s(kFrames);
   uint32_t r = 1;
   for (size_t i = 0; i < kFrames; ++i)
   {
      r = r * 1664525u + 1013904223u;
      s[i] =
         0.3f * std::sin(phaseStep * static_cast<float>(i)) + 0.1f * (static_cast<float>(r >> 8) / 16777216.0f - 0.5f);
   }
   return s;
}

int32_t blockAt(size_t pos, int32_t block)
{
   return kFrames - pos < static_cast<size_t>(block) ? static_cast<int32_t>(kFrames - pos) : block;
}

void configureWorstCase(AEffect* e)
{
   // Eight short grains busy, the low-pass on, wide time and octave spread.
   const std::pair<int32_t, float> params[] = {
      {kTime, 0.5f},       {kTimeVari, 1.0f},   {kFeedback, 0.5f}, {kGrainSize, 0.1f},  {kGSizeVari, 0.3f},
      {kDensity, 1.0f},    {kGStartVari, 0.2f}, {kOctave, 0.5f},   {kOctVari, 1.0f},    {kGReversal, 0.5f},
      {kFilterFreq, 0.6f}, {kResonance, 0.7f},  {kMix, 0.8f},      {kPitch1 + 4, 1.0f}, {kPitch1 + 7, 1.0f}};
   for (const auto& p : params) e->setParameter(e, p.first, p.second);
}

void report(benchmark::State& state)
{
   const double audioSeconds    = static_cast<double>(state.iterations()) * kFrames / kRate;
   state.counters["x_realtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}

double plainDelaySeconds(int32_t block);

void runPlinrak(benchmark::State& state, bool worst)
{
   const int32_t block = static_cast<int32_t>(state.range(0));
   plinrak::FakeHost::Get().SetRecording(false);  // a time request per block need not be kept
   AudioEffect* effect = createGrainDelay(plinrak::FakeHost::Callback);
   if (!effect)
   {
      state.SkipWithError("no effect");
      return;
   }
   AEffect* e = effect->getAeffect();
   e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
   e->dispatcher(e, effSetBlockSize, 0, block, nullptr, 0.0f);
   e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
   e->dispatcher(e, effSetProgram, 0, 0, nullptr, 0.0f);
   if (worst) configureWorstCase(e);
   std::vector<float> inL = testSignal(0.031f), inR = testSignal(0.047f);
   std::vector<float> outL(kFrames), outR(kFrames);
   // Warm up past the first delay time so grains are running.
   for (int pass = 0; pass < 2; ++pass)
      plinrak::RenderStereo(e, inL.data(), inR.data(), outL.data(), outR.data(), kFrames, block);
   const auto loopStart = std::chrono::steady_clock::now();
   for (auto _ : state)
   {
      plinrak::RenderStereo(e, inL.data(), inR.data(), outL.data(), outR.data(), kFrames, block);
      benchmark::DoNotOptimize(outL.data());
      benchmark::DoNotOptimize(outR.data());
   }
   const auto loopEnd = std::chrono::steady_clock::now();
   report(state);
   // The plain delay line measured here too, so the ratio comes from one run.
   const double engineSeconds =
      std::chrono::duration<double>(loopEnd - loopStart).count() / static_cast<double>(state.iterations());
   if (state.iterations() > 0 && engineSeconds > 0.0)
   {
      const double plainSeconds          = plainDelaySeconds(block);
      state.counters["plain_x_realtime"] = (kFrames / kRate) / plainSeconds;
      state.counters["cost_vs_plain"]    = engineSeconds / plainSeconds;
   }
   e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
}

void BM_PlinrakProgram0(benchmark::State& state)
{
   runPlinrak(state, false);
}
void BM_PlinrakWorstCase(benchmark::State& state)
{
   runPlinrak(state, true);
}

// The obvious alternative: a plain stereo feedback delay of the same length.
struct PlainStereoDelay
{
   std::vector<float> lineL, lineR;
   size_t write = 0;
   PlainStereoDelay()
      : lineL(size_t(1) << 21)
      , lineR(size_t(1) << 21)
   {}
   void process(const float* il, const float* ir, float* ol, float* orr, size_t n)
   {
      const size_t mask    = lineL.size() - 1;
      const size_t delay   = static_cast<size_t>(0.8326 * kRate);
      const float feedback = 0.5f, mix = 0.5f;
      for (size_t i = 0; i < n; ++i)
      {
         const size_t read = (write - delay) & mask;
         const float dl = lineL[read], dr = lineR[read];
         lineL[write] = il[i] + feedback * dl;
         lineR[write] = ir[i] + feedback * dr;
         ol[i]        = il[i] + mix * (dl - il[i]);
         orr[i]       = ir[i] + mix * (dr - ir[i]);
         write        = (write + 1) & mask;
      }
   }
};

// Seconds the plain delay takes for the benchmark's frames at this block size.
double plainDelaySeconds(int32_t block)
{
   PlainStereoDelay d;
   std::vector<float> inL = testSignal(0.031f), inR = testSignal(0.047f);
   std::vector<float> outL(kFrames), outR(kFrames);
   double best = 1e30;
   for (int run = 0; run < 5; ++run)
   {
      const auto t0 = std::chrono::steady_clock::now();
      for (size_t pos = 0; pos < kFrames; pos += static_cast<size_t>(block))
         d.process(&inL[pos], &inR[pos], &outL[pos], &outR[pos], static_cast<size_t>(blockAt(pos, block)));
      benchmark::DoNotOptimize(outL.data());
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      best           = s < best ? s : best;
   }
   return best;
}

void BM_PlainStereoDelay(benchmark::State& state)
{
   const int32_t block = static_cast<int32_t>(state.range(0));
   PlainStereoDelay d;
   std::vector<float> inL = testSignal(0.031f), inR = testSignal(0.047f);
   std::vector<float> outL(kFrames), outR(kFrames);
   for (auto _ : state)
   {
      for (size_t pos = 0; pos < kFrames; pos += static_cast<size_t>(block))
         d.process(&inL[pos], &inR[pos], &outL[pos], &outR[pos], static_cast<size_t>(blockAt(pos, block)));
      benchmark::DoNotOptimize(outL.data());
      benchmark::DoNotOptimize(outR.data());
   }
   report(state);
}

BENCHMARK(BM_PlinrakProgram0)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlinrakWorstCase)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainStereoDelay)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
