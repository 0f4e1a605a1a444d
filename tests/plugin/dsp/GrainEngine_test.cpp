// The granular engine on its own, with no effect and no host around it: the
// grains' rate and placement, what the lines hold, density, the sample clock
// over hours, and reads close behind the writer. The tempo comes in as the
// effect hands it on (1 when the host has none).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "EngineTestSupport.h"
#include "GrainEngine.h"
#include "grainDelayParameters.h"

namespace {

using plinrak::GrainEngine;
using plinrak_test::allFinite;
using plinrak_test::energy;
using plinrak_test::Render;
using plinrak_test::signal;

const float kNoTempo = 1.0f;

// An engine as a new effect holds it: reset at 44100 with a fresh program's values loaded.
std::unique_ptr<GrainEngine> makeEngine()
{
   std::unique_ptr<GrainEngine> e(new GrainEngine);
   EXPECT_TRUE(e->IsReady());
   e->Reset(44100.0f);
   for (int32_t index : kProgramLoadOrder) e->SetParameter(index, programDefault(programSlotOf(index)));
   return e;
}

// Stereo blocks of at most block frames, as a host hands them to the effect.
Render render(GrainEngine& e, const std::vector<float>& inL, const std::vector<float>& inR, int32_t block)
{
   Render out;
   out.left.assign(inL.size(), 0.0f);
   out.right.assign(inR.size(), 0.0f);
   for (size_t pos = 0; pos < inL.size(); pos += static_cast<size_t>(block))
   {
      const size_t left = inL.size() - pos;
      const int32_t n   = left < static_cast<size_t>(block) ? static_cast<int32_t>(left) : block;
      e.Process(&inL[pos], &inR[pos], &out.left[pos], &out.right[pos], n, kNoTempo);
   }
   return out;
}

// A block of no frames: the currents take their targets.
void settle(GrainEngine& e)
{
   e.Process(nullptr, nullptr, nullptr, nullptr, 0, kNoTempo);
}

TEST(GrainEngineTest, GrainRateFromPitchListOctaveAndReversal)
{
   const float semis7 = static_cast<float>(std::pow(2.0, 7 / 12.0));
   struct Case
   {
      bool fifth;  // pitch 8 on (pitch 1 is switched off in every case)
      float tuning;
      float octave;
      float reversal;
      float rate;
   } cases[] = {
      {true, 1.0f, 0.5f, 0.0f, 1.5f},      // just fifth
      {true, 0.5f, 0.5f, 0.0f, semis7},    // exactly 0.5 still reads the 12-tone table
      {true, 0.0f, 0.5f, 1.0f, -semis7},   // reversal 1 reads backwards
      {false, 1.0f, 0.75f, 0.0f, 4.0f},    // empty list: 2^s alone, s = 2
      {false, 1.0f, 0.25f, 0.0f, 0.25f},   // s = -2
      {true, 1.0f, 1.0125f, 0.0f, 24.0f},  // MIDI's octave 4 just above 1: 2^4 x 3/2
   };
   for (const Case& c : cases)
   {
      auto e = makeEngine();
      e->SetParameter(kPitch1, 0.0f);
      e->SetParameter(kPitch1 + 7, c.fifth ? 1.0f : 0.0f);
      e->SetParameter(kTuning, c.tuning);
      e->SetParameter(kOctave, c.octave);
      e->SetParameter(kOctVari, 0.0f);
      e->SetParameter(kTimeVari, 0.0f);
      e->SetParameter(kGReversal, c.reversal);
      // Let the delay time glide to the program's value before any grain starts.
      e->SetParameter(kDensity, 0.0f);
      std::vector<float> in(64, 0.0f);
      for (int i = 0; i < 100; ++i) render(*e, in, in, 64);
      ASSERT_EQ(e->GetActiveGrainCount(), 0);
      e->SetParameter(kDensity, 0.4f);
      settle(*e);
      for (int i = 0; i < 200 && e->GetActiveGrainCount() == 0; ++i) render(*e, in, in, 64);
      ASSERT_GT(e->GetActiveGrainCount(), 0);
      const grainDelayGrain& g = e->GetGrain(0);
      EXPECT_EQ(g.rate, c.rate) << c.tuning << " " << c.octave;
      // With no time spread the grain starts one delay times its rate behind the writer.
      EXPECT_EQ(g.offset, e->GetLastDelaySamples() * std::fabs(c.rate));
   }
}

TEST(GrainEngineTest, WithoutGrainsTheLinesHoldTheSaturatedInput)
{
   auto e = makeEngine();
   e->SetParameter(kDensity, 0.0f);
   e->SetParameter(kFeedback, 0.0f);
   e->SetParameter(kMix, 0.5f);
   settle(*e);
   e->Reset(44100.0f);  // clean lines, targets kept
   ASSERT_EQ(e->GetActiveGrainCount(), 0);
   const int32_t start    = e->GetWriteIndex();
   std::vector<float> inL = signal(20000, 5), inR = signal(20000, 6);
   Render r = render(*e, inL, inR, 256);

   // Filter freq 1.0 bypasses the low-pass: the line holds atan(DC-blocked input) + 1e-6.
   const float pole = 1.0f + (-126.0f / 44100.0f);
   for (int ch = 0; ch < 2; ++ch)
   {
      const std::vector<float>& in  = ch ? inR : inL;
      const std::vector<float>& out = ch ? r.right : r.left;
      float prevOut = 0, prevIn = 0;
      const float* line = e->DelayLineChannel(ch);
      for (size_t i = 0; i < in.size(); ++i)
      {
         const float d      = in[i] - prevIn + pole * prevOut;
         prevOut            = d;
         prevIn             = in[i];
         const float expect = static_cast<float>(std::atan(static_cast<double>(d)) + 9.999999974752427e-7);
         ASSERT_EQ(line[(start + static_cast<int32_t>(i)) & 0x1FFFFF], expect) << ch << " " << i;
         ASSERT_EQ(out[i], static_cast<float>(static_cast<double>(in[i]) * 0.5)) << ch << " " << i;
      }
   }
}

TEST(GrainEngineTest, DensityZeroLetsRunningGrainsFinish)
{
   auto e = makeEngine();
   e->SetParameter(kGrainSize, 0.5f);
   std::vector<float> in = signal(44100, 23);
   render(*e, in, in, 512);
   ASSERT_GT(e->GetActiveGrainCount(), 0);
   e->SetParameter(kDensity, 0.0f);
   settle(*e);
   const uint32_t stateBefore = e->NextRandom();
   render(*e, in, in, 512);
   EXPECT_EQ(e->GetActiveGrainCount(), 0);
   // No grain started meanwhile: the generator moved only by our own draw.
   EXPECT_EQ(e->NextRandom(), stateBefore * 196314165u + 907633515u);
}

TEST(GrainEngineTest, HoursWithoutResetStayDefined)
{
   struct Case
   {
      int32_t jumpTo;
   } cases[] = {{(1 << 24) - 30000}, {(1 << 30)}, {INT32_MAX}};
   for (const Case& c : cases)
   {
      auto e = makeEngine();
      e->SetParameter(kDensity, 1.0f);
      e->SetParameter(kTime, 0.25f);
      std::vector<float> silence(44100, 0.0f);
      render(*e, silence, silence, 4096);
      e->JumpSampleCounter(c.jumpTo);
      ASSERT_LT(e->GetSampleCounter(), 1 << 24);
      std::vector<float> in = signal(88200, 17);
      Render r              = render(*e, in, in, 4096);
      EXPECT_TRUE(allFinite(r.left));
      EXPECT_TRUE(allFinite(r.right));
      EXPECT_LT(e->GetSampleCounter(), 1 << 24);
      // Grains keep starting after the clock has been rebased.
      EXPECT_GT(energy(r.left, 44100, 88200), 1.0) << c.jumpTo;
      EXPECT_GT(e->GetActiveGrainCount(), 0);
   }
}

TEST(GrainEngineTest, CrossingTheRebasePointKeepsGrainsPlaying)
{
   auto e = makeEngine();
   e->SetParameter(kDensity, 0.8f);
   e->SetParameter(kGrainSize, 0.6f);
   std::vector<float> in = signal(44100, 19);
   render(*e, in, in, 1024);
   e->JumpSampleCounter((1 << 24) - 20000);
   // Grains started just before the rebase must sound and end after it.
   Render before = render(*e, in, in, 1024);
   EXPECT_TRUE(allFinite(before.left));
   EXPECT_LT(e->GetSampleCounter(), 1 << 24);
   EXPECT_GT(energy(before.left, 20000, 44100), 1.0);
}

// Grains reading right behind the write head (time 0, long grains, an octave up) must see
// every sample already written, whatever the block size.
TEST(GrainEngineTest, GrainsCloseBehindTheWriteHeadAreBlockSizeIndependent)
{
   std::vector<float> inL = signal(4 * 44100, 21), inR = signal(4 * 44100, 22);
   Render outputs[2];
   const int32_t blocks[2] = {1, 512};
   for (int i = 0; i < 2; ++i)
   {
      auto e = makeEngine();
      e->SetParameter(kTime, 0.0f);
      e->SetParameter(kTimeVari, 1.0f);
      e->SetParameter(kFeedback, 0.3f);
      e->SetParameter(kGrainSize, 1.0f);
      e->SetParameter(kDensity, 1.0f);
      e->SetParameter(kOctave, 0.5f);
      e->SetParameter(kOctVari, 0.0f);
      e->SetParameter(kGReversal, 0.0f);
      e->SetParameter(kMix, 1.0f);
      settle(*e);
      outputs[i] = render(*e, inL, inR, blocks[i]);
   }
   EXPECT_TRUE(allFinite(outputs[0].left));
   EXPECT_EQ(outputs[0].left, outputs[1].left);
   EXPECT_EQ(outputs[0].right, outputs[1].right);
}

// The scenarios that move the clock far ahead, the rest of grainDelay's
// hashed scenarios (tests/plugin/grainDelay_scenarios_test.cpp): random
// parameters, then blocks of 512 with the clock moved to jumpAt before the
// 21st. The output, both lines and the targets are hashed; the hashes were
// recorded through the effect, whose engine is this one.
uint64_t renderJump(int32_t jumpAt)
{
   const size_t frames = 90000;
   auto e              = makeEngine();
   plinrak_test::Rng r{55};
   plinrak_test::setRandomParameters(r, 8, [&](int32_t p, float v) { e->SetParameter(p, v); });
   std::vector<float> inL(frames), inR(frames), outL(frames), outR(frames);
   plinrak_test::scenarioInput(r, inL, inR);
   int blockNo = 0;
   for (size_t pos = 0; pos < frames; pos += 512, ++blockNo)
   {
      const int32_t n = static_cast<int32_t>(std::min<size_t>(512, frames - pos));
      if (blockNo == 20) e->JumpSampleCounter(jumpAt);
      e->Process(&inL[pos], &inR[pos], &outL[pos], &outR[pos], n, kNoTempo);
   }
   uint64_t h = plinrak_test::kHashStart;
   h          = plinrak_test::hashWords(h, outL.data(), frames);
   h          = plinrak_test::hashWords(h, outR.data(), frames);
   h          = plinrak_test::hashWords(h, e->DelayLineChannel(0), plinrak::DelayLine::kLength);
   h          = plinrak_test::hashWords(h, e->DelayLineChannel(1), plinrak::DelayLine::kLength);
   for (int32_t p = 0; p < kNumUsedParams; ++p)
   {
      const float v = e->GetParameter(p);
      h             = plinrak_test::hashWords(h, &v, 1);
   }
   return h;
}

TEST(GrainEngineScenarios, ClockJumpsRenderTheRecordedBits)
{
   struct Case
   {
      int32_t jumpAt;
      uint64_t expected;
   } cases[] = {
      {(1 << 24) - 30000, 0x2f01e93d60487c4full},
      {(1 << 24) - 100, 0x7856ff4b7bf64431ull},
      {1 << 28, 0x7856ff4b7bf64431ull},
   };
   for (const Case& c : cases) EXPECT_EQ(renderJump(c.jumpAt), c.expected) << "jump to " << c.jumpAt;
}

}  // namespace
