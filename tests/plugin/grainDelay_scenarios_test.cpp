// A wide net of scenarios through the effect: host rates, block sizes, mono
// and in-place layouts, tempo lock, automation, MIDI, pitch switching,
// zero-frame blocks and resumes. Each scenario's output, both delay lines
// and the final parameter values are hashed; the expected hashes were
// recorded from the engine before it moved to plugin/dsp, so any change to
// the sound shows up here, bit for bit. The scenarios that jump the sample
// clock ahead reach into the engine and live with its tests
// (dsp/GrainEngine_test.cpp).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "TestHost.h"
#include "dsp/EngineTestSupport.h"
#include "grainDelay.h"

namespace {

using plinrak::FakeHost;
using plinrak_test::hashWords;
using plinrak_test::Rng;

enum Layout { kStereo, kFixedMono, kNoRightInput, kSharedOutputs, kInPlace };

struct Scenario
{
   float rate = 44100;
   std::vector<int> blocks{512};
   size_t frames    = 60000;
   Layout layout    = kStereo;
   double tempo     = 0;
   bool automate    = false;
   bool midi        = false;
   bool pitches     = false;
   uint32_t seed    = 1;
   int randomParams = 0;
   bool resumeMid   = false;
   bool zeroBlocks  = false;
};

void sendMidi(grainDelay& e, Rng& r)
{
   const uint32_t kind        = r.next() % 5;
   const unsigned char status = kind == 4 ? 0xB0 : (kind % 2 ? 0x90 : 0x80);
   // Notes whose octave lands inside 0..1: the limiting of MIDI's extreme octaves is tested elsewhere.
   const unsigned char note     = static_cast<unsigned char>(kind == 4 ? 123 : 24 + r.next() % 84);
   const unsigned char velocity = static_cast<unsigned char>(r.next() % 128);
   VstMidiEvent ev              = plinrak::MidiEvent(status, note, velocity);
   VstEvents events;
   std::memset(&events, 0, sizeof(events));
   events.numEvents = 1;
   events.events[0] = reinterpret_cast<VstEvent*>(&ev);
   e.processEvents(&events);
}

uint64_t render(const Scenario& sc)
{
   FakeHost::Get().Reset();
   FakeHost::Get().SetRecording(false);
   if (sc.tempo > 0) FakeHost::Get().SetTempo(sc.tempo);
   std::unique_ptr<grainDelay> e(createGrainDelay(FakeHost::Callback));
   if (!e) return 0;
   e->setSampleRate(sc.rate);
   e->setBlockSize(512);
   e->resume();
   e->setProgram(0);
   Rng r{sc.seed};
   plinrak_test::setRandomParameters(r, sc.randomParams, [&](int32_t p, float v) { e->setParameter(p, v); });
   if (sc.layout == kFixedMono)
   {
      VstSpeakerArrangement mono;
      std::memset(&mono, 0, sizeof(mono));
      mono.numChannels = 1;
      e->setSpeakerArrangement(&mono, &mono);
   }
   std::vector<float> inL(sc.frames), inR(sc.frames), outL(sc.frames), outR(sc.frames);
   plinrak_test::scenarioInput(r, inL, inR);
   size_t pos = 0, nextBlock = 0;
   int blockNo = 0;
   while (pos < sc.frames)
   {
      size_t b = static_cast<size_t>(sc.blocks[nextBlock++ % sc.blocks.size()]);
      if (b > sc.frames - pos) b = sc.frames - pos;
      if (sc.automate && blockNo % 7 == 3)
      {
         const int p = static_cast<int>(r.next() % 14);
         e->setParameter(p, r.unit());
      }
      if (sc.pitches && blockNo % 5 == 1)
      {
         const int p = 14 + static_cast<int>(r.next() % 12);
         e->setParameter(p, static_cast<float>(r.next() % 3) * 0.5f);
      }
      if (sc.midi && blockNo % 4 == 2) sendMidi(*e, r);
      float* ins[2]  = {&inL[pos], &inR[pos]};
      float* outs[2] = {&outL[pos], &outR[pos]};
      if (sc.zeroBlocks && blockNo % 6 == 0) e->processReplacing(ins, outs, 0);
      if (sc.resumeMid && blockNo == 40) e->resume();
      if (sc.layout == kNoRightInput) ins[1] = nullptr;
      if (sc.layout == kSharedOutputs) outs[1] = outs[0];
      if (sc.layout == kInPlace)
      {
         std::memcpy(&outL[pos], &inL[pos], b * sizeof(float));
         std::memcpy(&outR[pos], &inR[pos], b * sizeof(float));
         ins[0] = outs[0];
         ins[1] = outs[1];
      }
      e->processReplacing(ins, outs, static_cast<int32_t>(b));
      pos += b;
      ++blockNo;
   }
   uint64_t h = plinrak_test::kHashStart;
   h          = hashWords(h, outL.data(), sc.frames);
   h          = hashWords(h, outR.data(), sc.frames);
   h          = hashWords(h, e->getEngine().DelayLineChannel(0), plinrak::DelayLine::kLength);
   h          = hashWords(h, e->getEngine().DelayLineChannel(1), plinrak::DelayLine::kLength);
   for (int p = 0; p < kNumUsedParams; ++p)
   {
      const float v = e->getParameter(p);
      h             = hashWords(h, &v, 1);
   }
   return h;
}

std::vector<Scenario> scenarios()
{
   std::vector<Scenario> all;
   for (float rate : {44100.0f, 48000.0f, 96000.0f, 192000.0f, 22050.0f})
   {
      Scenario s;
      s.rate = rate;
      all.push_back(s);
   }
   for (int block : {1, 64, 333})
      for (int layout = kStereo; layout <= kInPlace; ++layout)
      {
         Scenario s;
         s.blocks       = {block};
         s.layout       = static_cast<Layout>(layout);
         s.randomParams = 12;
         s.seed         = static_cast<uint32_t>(7 + block + layout);
         all.push_back(s);
      }
   for (double tempo : {60.0, 100.0, 133.7, 240.0})
   {
      Scenario s;
      s.tempo        = tempo;
      s.randomParams = 10;
      s.seed         = static_cast<uint32_t>(tempo);
      s.automate     = true;
      all.push_back(s);
      s.randomParams = 0;
      all.push_back(s);
   }
   for (uint32_t seed = 1; seed <= 24; ++seed)
   {
      Scenario s;
      s.seed         = seed * 101;
      s.randomParams = 20;
      s.blocks       = {64, 512, 7, 128};
      s.automate     = seed % 2;
      s.midi         = seed % 3 == 0;
      s.pitches      = seed % 3 == 1;
      s.rate         = seed % 4 == 0 ? 96000.0f : 48000.0f;
      s.tempo        = seed % 5 == 0 ? 120 : 0;
      s.layout       = seed % 7 == 0 ? kFixedMono : kStereo;
      s.zeroBlocks   = seed % 6 == 0;
      s.resumeMid    = seed % 9 == 0;
      all.push_back(s);
   }
   return all;
}

const uint64_t kExpected[] = {
   0x1b2a74a576e9dfc6ull, 0x8d3a3399878e8714ull, 0x9a90659cfbdc0186ull, 0x6f9c6715323fa794ull, 0x1b2a74a576e9dfc6ull,
   0x689ecc6683940d63ull, 0x6bba6a659ffd6526ull, 0x02d7654950a110beull, 0x5c4eba11a94903c5ull, 0x43a1e4cd86bb6594ull,
   0x6fd00b7878f8c4b1ull, 0x46cf1640701216aeull, 0x3745c664713cc723ull, 0x2be8eacbdf0906c6ull, 0x4715542f119b8687ull,
   0x261a941bbcb42b0eull, 0x1371e6bc5f3e6119ull, 0xa693048c8ae1e10aull, 0x9ffc301cb50a6c63ull, 0x48722c448ed22d2cull,
   0x3a552c63c8d3b75full, 0x44186772a1fa329cull, 0x1c1d7c9ae57c470aull, 0x0301242f76f33e71ull, 0x1825887bb955fe05ull,
   0x4541b25136b3d03dull, 0x277c41416ccf44a7ull, 0xf6b5869dedc3f2d1ull, 0x819f3d918fd18971ull, 0xe38c18a8ad8d4eafull,
   0x3e9d776546bd7ab1ull, 0x446741a94d47e3c4ull, 0x6f2434b1b9244956ull, 0xe2af5f799a3f2bdfull, 0xe236e89d659f8c4eull,
   0xb0e286786a3ac3d1ull, 0xfafefddc97d45312ull, 0xcfcfff1c570c463dull, 0xf85602ed4da5c8f2ull, 0x7225f57d06e69772ull,
   0x69b7cf5c11895c15ull, 0x391bcdf1bc3f8a98ull, 0xdef93069958aa9f4ull, 0x13d18523043845afull, 0xe31c5d9e5a6436b7ull,
   0x5fed8aa0ce506ec9ull, 0xf346fb3b4c42d7b4ull, 0xbd4ace4e0509342aull, 0x2cb3350e56788948ull, 0x8f28545f2f68fde3ull,
   0xfa96e544027b4686ull, 0x31118774140c6a22ull};

TEST(GrainDelayScenarios, EveryScenarioRendersTheRecordedBits)
{
   const std::vector<Scenario> all = scenarios();
   ASSERT_EQ(all.size(), sizeof(kExpected) / sizeof(kExpected[0]));
   for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(render(all[i]), kExpected[i]) << "scenario " << i;
}

}  // namespace
