// grainDelay as an object: the pitch list, what the host's tempo, rate and
// layout do to the engine, and the faults it must not have (hangs, NaN,
// overflow). The engine on its own is tested in dsp/GrainEngine_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "AEffEditor.h"
#include "TestHost.h"
#include "dsp/EngineTestSupport.h"
#include "grainDelay.h"

namespace {

using plinrak::FakeHost;
using plinrak_test::allFinite;
using plinrak_test::energy;
using plinrak_test::Render;
using plinrak_test::signal;
const HostCallback testHost = FakeHost::Callback;

void setTempo(bool have, double bpm, int32_t flags = kVstTempoValid)
{
   if (have) FakeHost::Get().SetTempo(bpm, flags);
   else FakeHost::Get().ClearTempo();
}

std::unique_ptr<grainDelay> makeEffect()
{
   std::unique_ptr<grainDelay> e(new grainDelay(testHost));
   EXPECT_TRUE(e->isReady());
   return e;
}

Render render(grainDelay& e, const std::vector<float>& inL, const std::vector<float>& inR, int32_t block)
{
   Render out;
   out.left.assign(inL.size(), 0.0f);
   out.right.assign(inR.size(), 0.0f);
   plinrak::RenderStereo(e.getAeffect(), inL.data(), inR.data(), out.left.data(), out.right.data(), inL.size(), block);
   return out;
}

std::vector<int32_t> pitchList(grainDelay& e)
{
   std::vector<int32_t> list;
   const plinrak::PitchSet::Snapshot set = e.getEngine().GetPitches();
   for (int32_t i = 0; i < set.count; ++i) list.push_back(set.pitches[i]);
   return list;
}

class GrainDelayTest : public ::testing::Test
{
protected:
   void SetUp() override { FakeHost::Get().Reset(); }
};

TEST_F(GrainDelayTest, PitchListFollowsTheOrderOfSwitching)
{
   struct Step
   {
      int32_t param;
      float value;
      std::vector<int32_t> list;
   } steps[] = {
      {21, 1.0f, {0, 7}},     // pitch 8 on
      {16, 0.9f, {0, 7, 2}},  // pitch 3 on
      {21, 1.0f, {0, 7, 2}},  // on again: appended once
      {21, 0.5f, {0, 7, 2}},  // exactly 0.5 does nothing
      {21, 0.0f, {0, 2}},     // pitch 8 off
      {21, 0.0f, {0, 2}},     // off while off
      {14, 0.2f, {2}},        // pitch 1 off
      {16, 0.0f, {}},        {16, 0.0f, {}},
   };
   auto e = makeEffect();
   EXPECT_EQ(e->getParameter(14), 1.0f);
   EXPECT_EQ(pitchList(*e), std::vector<int32_t>({0}));
   for (const Step& s : steps)
   {
      e->setParameter(s.param, s.value);
      EXPECT_EQ(pitchList(*e), s.list) << "after param " << s.param << " = " << s.value;
   }
   EXPECT_EQ(e->getParameter(21), 0.0f);
}

// All twelve on at once fill the set; the order of switching survives removals
// from the front, the middle and the end.
TEST_F(GrainDelayTest, AllTwelvePitchesKeepTheirOrder)
{
   auto e = makeEffect();
   e->setParameter(kPitch1, 0.0f);
   const std::vector<int32_t> order = {11, 0, 5, 3, 10, 1, 8, 2, 9, 4, 7, 6};
   for (int32_t k : order) e->setParameter(kPitch1 + k, 1.0f);
   EXPECT_EQ(pitchList(*e), order);
   e->setParameter(kPitch1 + 11, 1.0f);  // on again: nothing changes
   EXPECT_EQ(pitchList(*e), order);
   for (int32_t k : {11, 10, 6}) e->setParameter(kPitch1 + k, 0.0f);
   EXPECT_EQ(pitchList(*e), std::vector<int32_t>({0, 5, 3, 1, 8, 2, 9, 4, 7}));
   e->setParameter(kPitch1 + 11, 1.0f);
   EXPECT_EQ(pitchList(*e), std::vector<int32_t>({0, 5, 3, 1, 8, 2, 9, 4, 7, 11}));
}

TEST_F(GrainDelayTest, MidiControllersClearThePitchSet)
{
   for (unsigned char controller : {123, 126})
   {
      auto e = makeEffect();
      e->setParameter(18, 1.0f);
      VstMidiEvent ev = plinrak::MidiEvent(0xB3, controller, 0);
      VstEvents events;
      std::memset(&events, 0, sizeof(events));
      events.numEvents = 1;
      events.events[0] = reinterpret_cast<VstEvent*>(&ev);
      EXPECT_EQ(e->processEvents(&events), 1);
      EXPECT_EQ(e->getEngine().GetPitches().count, 0) << int(controller);
      for (int p = 14; p <= 25; ++p) EXPECT_EQ(e->getParameter(p), 0.0f);
   }
}

// MIDI sets the octave through octaveValue, and the grains and the text read it
// back through octaveOf: every whole octave must survive the trip, the extremes
// a little beyond 0..1 and so limited as they come in.
TEST(ParameterTable, EveryOctaveReadsBackAsItself)
{
   for (int32_t octave = -6; octave <= 6; ++octave)
   {
      const int32_t expect = octave < -4 ? -4 : (octave > 4 ? 4 : octave);
      float value          = octaveValue(octave);
      ASSERT_TRUE(limitParameterValue(value));
      EXPECT_EQ(std::trunc(octaveOf(value)), static_cast<float>(expect)) << octave;
   }
}

TEST_F(GrainDelayTest, RandomGeneratorStartsFromZero)
{
   auto e = makeEffect();
   EXPECT_EQ(e->randomULong(), 907633515u);
   EXPECT_EQ(e->randomULong(), 907633515u * 196314165u + 907633515u);
   // Two fresh effects render the same output.
   auto a                = makeEffect();
   auto b                = makeEffect();
   std::vector<float> in = signal(60000, 3);
   Render ra             = render(*a, in, in, 512);
   Render rb             = render(*b, in, in, 512);
   EXPECT_EQ(ra.left, rb.left);
   EXPECT_EQ(ra.right, rb.right);
   EXPECT_GT(energy(ra.left, 0, ra.left.size()), 0.0);
}

TEST_F(GrainDelayTest, MixZeroIsTheInputExactly)
{
   for (int program : {0, 3})
   {
      auto e = makeEffect();
      e->setProgram(program);
      e->setParameter(kFeedback, 0.8f);
      e->setParameter(kMix, 0.0f);
      float* none[2] = {nullptr, nullptr};
      e->processReplacing(none, none, 0);  // currents take their targets
      std::vector<float> inL = signal(50000, 1), inR = signal(50000, 2);
      Render r = render(*e, inL, inR, 333);
      EXPECT_EQ(r.left, inL);
      EXPECT_EQ(r.right, inR);
   }
}

TEST_F(GrainDelayTest, TempoLockCountsSamples)
{
   const float v15  = static_cast<float>((std::log2(1.5) + 5.643856) / 8.965784);
   const float v03  = static_cast<float>((std::log2(0.3) + 5.643856) / 8.965784);
   const double nan = std::numeric_limits<double>::quiet_NaN();
   const double inf = std::numeric_limits<double>::infinity();
   struct Case
   {
      bool haveTime;
      double bpm;
      int32_t flags;
      float time;
      float expect;
   } cases[] = {
      {true, 60, kVstTempoValid, v15, 44100.0f},
      {true, 60, kVstTempoValid, v03, 14700.0f},
      {true, 120, kVstTempoValid, v15, 88200.0f},  // the unit is sample rate x tempo / 60
      {true, 120, kVstTempoValid, v03, 88200.0f / 6.0f},
      // No usable tempo means a unit of one second.
      {false, 0, 0, v15, 44100.0f},
      {true, 120, 0, v15, 44100.0f},
      {true, 0, kVstTempoValid, v03, 14700.0f},
      {true, -90, kVstTempoValid, v15, 44100.0f},
      {true, nan, kVstTempoValid, v15, 44100.0f},
      {true, inf, kVstTempoValid, v15, 44100.0f},
      {true, 1e-300, kVstTempoValid, v15, 44100.0f},
   };
   for (const Case& c : cases)
   {
      setTempo(c.haveTime, c.bpm, c.flags);
      auto e = makeEffect();
      e->setParameter(kTime, c.time);
      e->setParameter(kTimeLock, 1.0f);
      std::vector<float> in(8192, 0.0f);
      render(*e, in, in, 512);  // the time glide takes 0.1 s
      EXPECT_EQ(e->getEngine().GetLastDelaySamples(), c.expect) << c.bpm << " bpm, flags " << c.flags;
   }
   setTempo(false, 0);
   auto e = makeEffect();
   e->setParameter(kTime, v15);
   std::vector<float> in(8192, 0.0f);
   render(*e, in, in, 512);
   EXPECT_NEAR(e->getEngine().GetLastDelaySamples(), 66152.0f, 1.0f);  // unlocked: 1.5 s + 2 samples
}

TEST_F(GrainDelayTest, EngineRateFromTheHostRate)
{
   struct Case
   {
      float host;
      float engine;
   } cases[] = {{22050, 44100},
                {44100, 44100},
                {96000, 96000},
                {192000, 192000},
                {200000, 44100},
                {0, 44100},
                {std::numeric_limits<float>::quiet_NaN(), 44100}};
   for (const Case& c : cases)
   {
      auto e = makeEffect();
      e->setSampleRate(c.host);
      e->resume();
      EXPECT_EQ(e->getEngine().GetSampleRate(), c.engine) << c.host;
   }
   // The time glide at 22050 runs on the 44100 scale: 0.1 s is 4410 samples.
   auto e = makeEffect();
   e->setSampleRate(22050);
   e->resume();
   e->setParameter(kTime, 0.5f);
   std::vector<float> in(4400, 0.0f);
   render(*e, in, in, 4400);
   const float unlocked = e->getEngine().GetLastDelaySamples();
   render(*e, in, in, 4400);
   EXPECT_NE(unlocked, e->getEngine().GetLastDelaySamples());
   const float settled = e->getEngine().GetLastDelaySamples();
   render(*e, in, in, 100);
   EXPECT_EQ(settled, e->getEngine().GetLastDelaySamples());
}

TEST_F(GrainDelayTest, MonoLeavesTheSecondOutputAlone)
{
   std::vector<float> in = signal(30000, 9);
   const float sentinel  = 12345.0f;
   struct Case
   {
      bool fixMono;
      bool nullSecondInput;
      bool nullSecondOutput;
      bool sameOutputs;
   } cases[] = {
      {true, false, false, false},  // layout fixed to mono
      {false, true, false, false},  // no second input
      {false, false, true, false},  // no second output
      {false, false, false, true},  // both outputs in one buffer: mono
   };
   for (const Case& c : cases)
   {
      auto e = makeEffect();
      if (c.fixMono)
      {
         VstSpeakerArrangement mono;
         std::memset(&mono, 0, sizeof(mono));
         mono.numChannels = 1;
         EXPECT_TRUE(e->setSpeakerArrangement(&mono, &mono));
      }
      std::vector<float> outL(in.size()), outR(in.size(), sentinel);
      float* ins[2]  = {in.data(), c.nullSecondInput ? nullptr : in.data()};
      float* outs[2] = {outL.data(), c.nullSecondOutput ? nullptr : (c.sameOutputs ? outL.data() : outR.data())};
      for (size_t pos = 0; pos < in.size(); pos += 1000)
      {
         float* i2[2] = {ins[0] + pos, ins[1] ? ins[1] + pos : nullptr};
         float* o2[2] = {outs[0] + pos, outs[1] ? outs[1] + pos : nullptr};
         e->processReplacing(i2, o2, 1000);
      }
      EXPECT_FALSE(e->getEngine().IsStereo() && !c.fixMono && !c.nullSecondInput && !c.nullSecondOutput &&
                   !c.sameOutputs);
      for (float x : outR) ASSERT_EQ(x, sentinel);
      EXPECT_TRUE(allFinite(outL));
      EXPECT_GT(energy(outL, 0, outL.size()), 0.0);
   }
}

TEST_F(GrainDelayTest, FixedStereoWithAMissingChannelRunsMonoForThatBlock)
{
   auto e = makeEffect();
   VstSpeakerArrangement st;
   std::memset(&st, 0, sizeof(st));
   st.numChannels = 2;
   ASSERT_TRUE(e->setSpeakerArrangement(&st, &st));
   std::vector<float> in = signal(2048, 4), outL(2048);
   float* ins[2]         = {in.data(), nullptr};
   float* outs[2]        = {outL.data(), nullptr};
   e->processReplacing(ins, outs, 2048);
   EXPECT_TRUE(e->getEngine().IsStereo());  // the layout stays; only the block ran mono
   // Null arrangements are refused and change nothing.
   EXPECT_FALSE(e->setSpeakerArrangement(nullptr, &st));
   EXPECT_FALSE(e->setSpeakerArrangement(&st, nullptr));
}

TEST_F(GrainDelayTest, InPlaceBuffersGiveTheSameOutput)
{
   for (int32_t block : {64, 1000})
   {
      auto a = makeEffect();
      auto b = makeEffect();
      for (grainDelay* e : {a.get(), b.get()})
      {
         e->setProgram(2);
         e->setParameter(kFeedback, 0.4f);
         e->setParameter(kTime, 0.2f);
         e->setParameter(kMix, 0.7f);
      }
      std::vector<float> inL = signal(40000, 11), inR = signal(40000, 12);
      Render separate         = render(*a, inL, inR, block);
      std::vector<float> bufL = inL, bufR = inR;
      for (size_t pos = 0; pos < bufL.size(); pos += static_cast<size_t>(block))
      {
         int32_t n    = static_cast<int32_t>(std::min(bufL.size() - pos, static_cast<size_t>(block)));
         float* io[2] = {&bufL[pos], &bufR[pos]};
         b->processReplacing(io, io, n);
      }
      EXPECT_EQ(separate.left, bufL);
      EXPECT_EQ(separate.right, bufR);
   }
}

TEST_F(GrainDelayTest, ZeroFrameBlockSettlesTheRamps)
{
   std::vector<float> in = signal(4096, 8);
   auto settled          = makeEffect();
   settled->setParameter(kMix, 0.0f);
   float* none[2] = {nullptr, nullptr};
   float* ins[2]  = {in.data(), in.data()};
   std::vector<float> l(in.size()), r(in.size());
   float* outs[2] = {l.data(), r.data()};
   settled->processReplacing(ins, outs, 0);
   settled->processReplacing(none, none, 0);
   settled->processReplacing(ins, outs, static_cast<int32_t>(in.size()));
   EXPECT_EQ(l, in);

   // Without it the first block still ramps the mix down from 1.
   auto ramping = makeEffect();
   ramping->setParameter(kMix, 0.0f);
   ramping->processReplacing(ins, outs, static_cast<int32_t>(in.size()));
   EXPECT_NE(l, in);
   EXPECT_EQ(ramping->getEngine().GetSampleCounter(), static_cast<int32_t>(in.size()));
   EXPECT_EQ(settled->getEngine().GetSampleCounter(), static_cast<int32_t>(in.size()));
}

TEST_F(GrainDelayTest, OneTempoQueryPerBlockEvenWithoutFrames)
{
   auto e = makeEffect();
   std::vector<float> in(1000, 0.0f);
   const size_t before = FakeHost::Get().CountOf(hostOpGetTime);
   render(*e, in, in, 100);
   EXPECT_EQ(FakeHost::Get().CountOf(hostOpGetTime) - before, 10u);
   EXPECT_EQ(FakeHost::Get().LastValueOf(hostOpGetTime), kVstTempoValid);
   float* none[2] = {nullptr, nullptr};
   e->processReplacing(none, none, 0);
   EXPECT_EQ(FakeHost::Get().CountOf(hostOpGetTime) - before, 11u);
}

TEST_F(GrainDelayTest, HostileParameterValuesNeitherHangNorPoison)
{
   const float inf = std::numeric_limits<float>::infinity();
   const float nan = std::numeric_limits<float>::quiet_NaN();
   // Non-finite values are refused: the parameter keeps its value.
   auto e = makeEffect();
   for (int32_t p = 0; p < kNumUsedParams; ++p)
   {
      const float before = e->getParameter(p);
      e->setParameter(p, nan);
      e->setParameter(p, inf);
      e->setParameter(p, -inf);
      EXPECT_EQ(e->getParameter(p), before) << p;
   }

   // Huge but finite values elsewhere must not hang the grain reader.
   struct Case
   {
      int32_t param;
      float value;
   } cases[] = {{kOctave, 1e30f}, {kOctave, -1e30f},  {kOctVari, 1e9f},  {kTimeVari, 1e30f},  {kTime, 1e6f},
                {kTime, -1e6f},   {kResonance, 1.2f}, {kDensity, 1e20f}, {kGrainSize, 1e-30f}};
   for (const Case& c : cases)
   {
      auto h = makeEffect();
      h->setParameter(kFilterFreq, 0.5f);
      h->setParameter(kDensity, 1.0f);
      h->setParameter(kGrainSize, 0.05f);
      h->setParameter(c.param, c.value);
      std::vector<float> in = signal(20000, 13);
      Render r              = render(*h, in, in, 500);
      EXPECT_TRUE(allFinite(r.left)) << c.param << " = " << c.value;
      EXPECT_TRUE(allFinite(r.right)) << c.param << " = " << c.value;
   }
}

// Every value is limited to 0..1 as it comes in: the target, the program and
// the editor all see the limited value.
AEffEditor* makePlainEditor(AudioEffect* effect)
{
   return new AEffEditor(effect);
}
std::vector<std::pair<int32_t, float>> g_echoes;
void recordEcho(AEffEditor*, int32_t index, float value)
{
   g_echoes.emplace_back(index, value);
}

TEST_F(GrainDelayTest, ValuesOutsideZeroToOneAreLimitedAsTheyComeIn)
{
   const grainDelayEditorLink link = {makePlainEditor, recordEcho};
   std::unique_ptr<grainDelay> e(createGrainDelay(testHost, &link));
   ASSERT_NE(e, nullptr);
   for (int32_t p = 0; p < kNumUsedParams; ++p)
   {
      for (float v : {40.0f, 1.0000001f, -1e-30f, -3e38f})
      {
         g_echoes.clear();
         e->setParameter(p, v);
         const float limited = v > 0.0f ? 1.0f : 0.0f;
         EXPECT_EQ(e->getParameter(p), limited) << p << " = " << v;
         ASSERT_EQ(g_echoes.size(), 1u);
         EXPECT_EQ(g_echoes[0].second, limited) << p;
      }
      e->setParameter(p, 7.0f);
   }
   // The program kept the limited values: leaving it and coming back restores them.
   e->setProgram(1);
   e->setProgram(0);
   for (int32_t p = 0; p < kNumUsedParams; ++p) EXPECT_EQ(e->getParameter(p), 1.0f) << p;
   // Indices without a value still echo, unchanged.
   g_echoes.clear();
   e->setParameter(27, 5.0f);
   ASSERT_EQ(g_echoes.size(), 1u);
   EXPECT_EQ(g_echoes[0].second, 5.0f);
}

TEST_F(GrainDelayTest, OutputStaysBoundedForAnyHostInput)
{
   struct Case
   {
      int32_t param;
      float value;
   } cases[] = {{kMix, 1e30f},     {kMix, -1e30f},     {kFeedback, 1e30f}, {kGrainSize, 3e38f},
                {kDensity, -5.0f}, {kTimeVari, 1e30f}, {kOctave, 1e30f}};
   for (const Case& c : cases)
   {
      auto e = makeEffect();
      e->setParameter(kDensity, 1.0f);
      e->setParameter(kFeedback, 1.0f);
      e->setParameter(c.param, c.value);
      std::vector<float> in = signal(30000, 5);
      Render r              = render(*e, in, in, 256);
      float peak            = 0.0f;
      for (size_t i = 0; i < r.left.size(); ++i)
         peak = std::fmax(peak, std::fmax(std::fabs(r.left[i]), std::fabs(r.right[i])));
      EXPECT_TRUE(allFinite(r.left)) << c.param << " = " << c.value;
      // Eight grains of atan-bounded line samples at half weight, plus the dry input.
      EXPECT_LT(peak, 8.0f) << c.param << " = " << c.value;
   }
}

TEST_F(GrainDelayTest, ResonanceAtTheTopStaysStable)
{
   auto e = makeEffect();
   e->setParameter(kFilterFreq, 0.6f);
   e->setParameter(kResonance, 1.0f);
   e->setParameter(kFeedback, 0.5f);
   std::vector<float> in = signal(88200, 21);
   Render r              = render(*e, in, in, 512);
   for (float x : r.left) ASSERT_LT(std::fabs(x), 10.0f);
}

}  // namespace
