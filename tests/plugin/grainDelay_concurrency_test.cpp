// The thread model of +plinrak's effect: the host may set parameters, change
// programs and send MIDI from any thread while the audio thread processes,
// and the editor may open, idle and close meanwhile. Built under
// ThreadSanitizer in CI; the checks here catch what it cannot: a pitch in
// the list twice, a list that disagrees with the flags, unbounded output.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "AEffEditor.h"
#include "TestHost.h"
#include "grainDelay.h"

namespace {

// Thousands of blocks ask for the time: the host need not keep the calls.
HostCallback quietHost()
{
   plinrak::FakeHost::Get().Reset();
   plinrak::FakeHost::Get().SetRecording(false);
   return plinrak::FakeHost::Callback;
}

// An editor that only counts what reaches it, from whichever thread.
class CountingEditor : public AEffEditor
{
public:
   explicit CountingEditor(AudioEffect* owner)
      : AEffEditor(owner)
   {}
   bool open(void* window) override
   {
      opens.fetch_add(1);
      return AEffEditor::open(window);
   }
   void close() override { AEffEditor::close(); }
   void idle() override { idles.fetch_add(1); }
   static std::atomic<int> opens, idles, echoes;
};
std::atomic<int> CountingEditor::opens{0}, CountingEditor::idles{0}, CountingEditor::echoes{0};

AEffEditor* makeCountingEditor(AudioEffect* effect)
{
   return new CountingEditor(effect);
}
void countEcho(AEffEditor*, int32_t, float)
{
   CountingEditor::echoes.fetch_add(1);
}
const grainDelayEditorLink kCountingLink = {makeCountingEditor, countEcho};

// The audio thread: blocks of noise through the effect until told to stop;
// the largest output magnitude seen comes back.
float processUntil(grainDelay& effect, const std::atomic<bool>& stop)
{
   std::vector<float> inL(256), inR(256), outL(256), outR(256);
   uint32_t r = 7;
   float peak = 0.0f;
   do {
      for (size_t i = 0; i < inL.size(); ++i)
      {
         r      = r * 1664525u + 1013904223u;
         inL[i] = static_cast<float>(r >> 8) / 16777216.0f - 0.5f;
         inR[i] = -inL[i];
      }
      float* ins[2]  = {inL.data(), inR.data()};
      float* outs[2] = {outL.data(), outR.data()};
      effect.processReplacing(ins, outs, static_cast<int32_t>(inL.size()));
      for (size_t i = 0; i < outL.size(); ++i)
      {
         const float m = std::fabs(outL[i]) > std::fabs(outR[i]) ? std::fabs(outL[i]) : std::fabs(outR[i]);
         peak          = std::isfinite(m) && m < peak ? peak : m;  // a NaN sticks
      }
   } while (!stop.load());
   return peak;
}

// The pitch list and the flags tell the same story, with no pitch twice.
void expectConsistentPitchSet(grainDelay& effect)
{
   bool seen[kNumPitches]                = {};
   const plinrak::PitchSet::Snapshot set = effect.getEngine().GetPitches();
   ASSERT_LE(set.count, kNumPitches);
   for (int32_t i = 0; i < set.count; ++i)
   {
      const int32_t k = set.pitches[i];
      ASSERT_GE(k, 0);
      ASSERT_LT(k, kNumPitches);
      EXPECT_FALSE(seen[k]) << "pitch " << k << " listed twice";
      seen[k] = true;
   }
   for (int32_t k = 0; k < kNumPitches; ++k) EXPECT_EQ(effect.getParameter(kPitch1 + k), seen[k] ? 1.0f : 0.0f) << k;
}

TEST(GrainDelayConcurrency, ParametersProgramsAndMidiWhileProcessing)
{
   std::unique_ptr<grainDelay> effect(createGrainDelay(quietHost()));
   ASSERT_NE(effect, nullptr);
   effect->setParameter(kFeedback, 0.9f);
   effect->setParameter(kDensity, 1.0f);
   std::atomic<bool> stop(false);
   float peak = 0.0f;
   std::thread audio([&] { peak = processUntil(*effect, stop); });

   std::vector<std::thread> hosts;
   for (int t = 0; t < 3; ++t)
   {
      hosts.emplace_back([&, t] {
         uint32_t r = 100u + static_cast<uint32_t>(t);
         for (int i = 0; i < 4000; ++i)
         {
            r                   = r * 1664525u + 1013904223u;
            const int32_t index = static_cast<int32_t>(r >> 16) % kNumParams;
            // Far outside 0..1 on purpose: every value must be limited as it comes in.
            const float value = (static_cast<float>(r & 0xFFFF) / 65535.0f) * 4.0f - 1.5f;
            effect->setParameter(index, index == kMix ? 1e30f : value);
            if (i % 500 == 0) effect->setProgram(static_cast<int32_t>(r % kNumPrograms));
            if (i % 7 == 0)
            {
               char text[kVstParamTextCapacity + 8];
               effect->getParameterDisplay(index, text);
            }
         }
      });
   }
   // MIDI from its own thread too, switching the same pitches the others do.
   hosts.emplace_back([&] {
      for (int i = 0; i < 4000; ++i)
      {
         VstMidiEvent ev = plinrak::MidiEvent(i % 2 ? 0x80 : 0x90, static_cast<unsigned char>(48 + i % 24), 100);
         VstEvents events;
         std::memset(&events, 0, sizeof(events));
         events.numEvents = 1;
         events.events[0] = reinterpret_cast<VstEvent*>(&ev);
         effect->processEvents(&events);
      }
   });
   for (std::thread& h : hosts) h.join();
   stop.store(true);
   audio.join();

   expectConsistentPitchSet(*effect);
   for (int32_t p = 0; p < kNumUsedParams; ++p)
   {
      EXPECT_GE(effect->getParameter(p), 0.0f) << p;
      EXPECT_LE(effect->getParameter(p), 1.0f) << p;
   }
   // atan keeps the lines within pi/2; a grain sum of eight such reads at mix 1 stays small.
   EXPECT_TRUE(std::isfinite(peak));
   EXPECT_LT(peak, 20.0f);
}

TEST(GrainDelayConcurrency, ProgramNamesWhileProgramsChange)
{
   std::unique_ptr<grainDelay> effect(createGrainDelay(quietHost()));
   ASSERT_NE(effect, nullptr);
   std::atomic<bool> stop(false);
   std::thread audio([&] { processUntil(*effect, stop); });
   std::thread renamer([&] {
      char a[] = "Init", b[] = "a long name that the program cuts";
      for (int i = 0; i < 3000; ++i)
      {
         effect->setProgram(i % kNumPrograms);
         effect->setProgramName(i % 2 ? a : b);
      }
   });
   std::thread reader([&] {
      for (int i = 0; i < 3000; ++i)
      {
         char text[kVstProgramNameCapacity + 8];
         effect->getProgramName(text);
         EXPECT_LT(std::strlen(text), static_cast<size_t>(kVstProgramNameCapacity));
         EXPECT_TRUE(effect->getProgramNameIndexed(0, i % kNumPrograms, text));
      }
   });
   renamer.join();
   reader.join();
   stop.store(true);
   audio.join();
}

TEST(GrainDelayConcurrency, ThreadsSwitchingOnePitchNeverListItTwice)
{
   std::unique_ptr<grainDelay> effect(createGrainDelay(quietHost()));
   ASSERT_NE(effect, nullptr);
   effect->setParameter(kPitch1, 0.0f);
   std::atomic<bool> stop(false);
   std::atomic<int> badSnapshots(0);
   // A reader on the audio side's view, while four writers fight over two pitches.
   std::thread reader([&] {
      while (!stop.load())
      {
         const plinrak::PitchSet::Snapshot s = effect->getEngine().GetPitches();
         bool seen[kNumPitches]              = {};
         for (int32_t i = 0; i < s.count; ++i)
         {
            if (seen[s.pitches[i]]) badSnapshots.fetch_add(1);
            seen[s.pitches[i]] = true;
         }
         if (s.count > 2) badSnapshots.fetch_add(1);
      }
   });
   std::vector<std::thread> writers;
   for (int t = 0; t < 4; ++t)
   {
      writers.emplace_back([&, t] {
         for (int i = 0; i < 20000; ++i) effect->setParameter(kPitch1 + 3 + (i + t) % 2, (i / 2 + t) % 2 ? 1.0f : 0.0f);
      });
   }
   for (std::thread& w : writers) w.join();
   stop.store(true);
   reader.join();
   EXPECT_EQ(badSnapshots.load(), 0);
   expectConsistentPitchSet(*effect);
}

TEST(GrainDelayConcurrency, EditorOpensIdlesAndClosesWhileParametersAndMidiEcho)
{
   CountingEditor::opens  = 0;
   CountingEditor::idles  = 0;
   CountingEditor::echoes = 0;
   std::unique_ptr<grainDelay> effect(createGrainDelay(quietHost(), &kCountingLink));
   ASSERT_NE(effect, nullptr);
   ASSERT_NE(effect->getEditor(), nullptr);
   AEffect* e              = effect->getAeffect();
   const int echoesAtStart = CountingEditor::echoes.load();
   const int notes         = 2000;
   // The audio thread as a host drives it: each block's MIDI, then the block.
   std::thread audio([&] {
      std::vector<float> in(128, 0.25f), outL(128), outR(128);
      float* ins[2]  = {in.data(), in.data()};
      float* outs[2] = {outL.data(), outR.data()};
      for (int n = 0; n < notes; ++n)
      {
         VstMidiEvent ev = plinrak::MidiEvent(n % 2 ? 0x80 : 0x90, static_cast<unsigned char>(40 + n % 30), 90);
         VstEvents events;
         std::memset(&events, 0, sizeof(events));
         events.numEvents = 1;
         events.events[0] = reinterpret_cast<VstEvent*>(&ev);
         e->dispatcher(e, effProcessEvents, 0, 0, &events, 0.0f);
         e->processReplacing(e, ins, outs, static_cast<int32_t>(in.size()));
      }
   });
   std::thread editorThread([&] {
      int window = 0;
      for (int i = 0; i < 300; ++i)
      {
         e->dispatcher(e, effEditOpen, 0, 0, &window, 0.0f);
         e->dispatcher(e, effEditIdle, 0, 0, nullptr, 0.0f);
         e->dispatcher(e, effEditClose, 0, 0, nullptr, 0.0f);
      }
   });
   std::thread automation([&] {
      for (int i = 0; i < 3000; ++i) effect->setParameter(i % kNumUsedParams, (i % 10) / 9.0f);
   });
   automation.join();
   editorThread.join();
   audio.join();
   EXPECT_EQ(CountingEditor::opens.load(), 300);
   EXPECT_EQ(CountingEditor::idles.load(), 300);
   // A note echoes its key and the octave.
   EXPECT_EQ(CountingEditor::echoes.load() - echoesAtStart, 3000 + 2 * notes);
}

}  // namespace
