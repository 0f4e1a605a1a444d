// +plinrak loaded with dlopen and driven only through VSTPluginMain and the
// AEffect record, exactly as a host sees it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "TestHost.h"
#include "VstInterface.h"

namespace {

using plinrak::FakeHost;

class PlinrakTest : public ::testing::Test
{
protected:
   static void SetUpTestSuite()
   {
      module = new plinrak::PluginModule;
      ASSERT_TRUE(module->Load(PLINRAK_MODULE)) << module->Error();
   }
   static void TearDownTestSuite()
   {
      delete module;
      module = nullptr;
   }
   void SetUp() override
   {
      ASSERT_TRUE(module && module->IsLoaded());
      FakeHost::Get().Reset();
   }
   void TearDown() override
   {
      for (AEffect* e : opened) e->dispatcher(e, effClose, 0, 0, nullptr, 0);
   }

   AEffect* load()
   {
      AEffect* e = module->Create();
      if (e) opened.push_back(e);
      return e;
   }
   static intptr_t call(AEffect* e, int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                        float opt = 0)
   {
      return plinrak::Dispatch(e, opcode, index, value, ptr, opt);
   }
   static std::string textOf(AEffect* e, int32_t opcode, int32_t index) { return plinrak::TextOf(e, opcode, index); }
   static void start(AEffect* e, float rate = 44100.0f) { plinrak::StartEffect(e, rate, 512); }

   static plinrak::PluginModule* module;
   std::vector<AEffect*> opened;
};
plinrak::PluginModule* PlinrakTest::module = nullptr;

TEST_F(PlinrakTest, OnlyTheEntryFunctionIsLookedUp)
{
   EXPECT_NE(module->Symbol("VSTPluginMain"), nullptr);
   EXPECT_EQ(module->Symbol("createEffectInstance"), nullptr);
}

TEST_F(PlinrakTest, TheRecordAHostReads)
{
   AEffect* e = load();
   ASSERT_NE(e, nullptr);
   EXPECT_EQ(e->magic, vstFourCC('V', 's', 't', 'P'));
   EXPECT_EQ(e->numPrograms, 10);
   EXPECT_EQ(e->numParams, 29);
   EXPECT_EQ(e->numInputs, 2);
   EXPECT_EQ(e->numOutputs, 2);
   EXPECT_EQ(e->flags & ~effFlagsHasEditor, effFlagsCanReplacing);
   EXPECT_EQ(e->uniqueID, 0x2B706C6E);
   EXPECT_EQ(e->version, 1);
   EXPECT_EQ(e->ioRatio, 1.0f);
   EXPECT_EQ(e->initialDelay, 0);
   EXPECT_NE(e->object, nullptr);
   EXPECT_EQ(e->user, nullptr);
   EXPECT_NE(e->dispatcher, nullptr);
   EXPECT_NE(e->processDeprecated, nullptr);
   EXPECT_NE(e->processReplacing, nullptr);
   EXPECT_NE(e->processDoubleReplacing, nullptr);
   EXPECT_NE(e->setParameter, nullptr);
   EXPECT_NE(e->getParameter, nullptr);
   for (char c : e->future) EXPECT_EQ(c, 0);
   // Construction asked the host for MIDI.
   bool askedForMidi = false;
   for (const plinrak::HostCall& c : FakeHost::Get().Calls())
      if (c.opcode == hostOpWantMidi && c.value == 1) askedForMidi = true;
   EXPECT_TRUE(askedForMidi);
}

TEST_F(PlinrakTest, VersionZeroIsRefused)
{
   struct Case
   {
      intptr_t answer;
      bool created;
   } cases[] = {{0, false}, {1, true}, {2400, true}, {-1, true}};
   for (const Case& c : cases)
   {
      FakeHost::Get().SetVersionAnswer(c.answer);
      AEffect* e = load();
      EXPECT_EQ(e != nullptr, c.created) << c.answer;
   }
   FakeHost::Get().SetVersionAnswer(2400);
   EXPECT_EQ(module->Create(nullptr), nullptr);
}

TEST_F(PlinrakTest, DispatcherAnswers)
{
   AEffect* e = load();
   ASSERT_NE(e, nullptr);
   const bool hasEditor = (e->flags & effFlagsHasEditor) != 0;
   struct Case
   {
      int32_t opcode;
      int32_t index;
      intptr_t value;
      intptr_t answer;
   } cases[] = {
      {effIdentify, 0, 0, 0x4E764566},
      {effGetPlugCategory, 0, 0, 1},
      {effGetVendorVersion, 0, 0, 1000},
      {effGetVstVersion, 0, 0, 2400},
      {effCanBeAutomated, 5, 0, 1},
      {effGetProgram, 0, 0, 0},
      {effGetTailSize, 0, 0, 0},
      {effGetCurrentMidiProgram, 0, 0, -1},
      {effSetTotalSampleToProcess, 0, 777, 777},
      {effGetNumMidiInputChannels, 0, 0, 0},
      {effGetChunk, 0, 0, 0},
      {9, 0, 0, 0},
      {28, 0, 0, 0},
      {57, 0, 0, 0},
      {80, 0, 0, 0},
      {1000, 0, 0, 0},
      {-1, 0, 0, 0},
      {effSetSpeakerArrangement, 0, 0, 0},  // null arrangements: refused
      {effGetSpeakerArrangement, 0, 0, 0},
   };
   for (const Case& c : cases) EXPECT_EQ(call(e, c.opcode, c.index, c.value), c.answer) << c.opcode;
   if (!hasEditor)
   {
      for (int32_t op :
           {effEditGetRect, effEditOpen, effEditClose, effEditIdle, effEditKeyDown, effEditKeyUp, effSetEditKnobMode})
         EXPECT_EQ(call(e, op, 65, 1), 0) << op;
   }

   struct Can
   {
      const char* text;
      intptr_t answer;
   } cans[] = {
      {"receiveVstEvents", 1}, {"receiveVstMidiEvent", 1}, {"sendVstEvents", -1}, {"receiveVstTimeInfo", -1}, {"", -1}};
   for (const Can& c : cans) EXPECT_EQ(call(e, effCanDo, 0, 0, const_cast<char*>(c.text)), c.answer) << c.text;

   struct Named
   {
      int32_t opcode;
      const char* text;
   } names[] = {{effGetEffectName, "+plinrak"}, {effGetProductString, "+plinrak"}, {effGetVendorString, "Quarnoxel"}};
   for (const Named& n : names)
   {
      char buf[65] = {0};
      EXPECT_EQ(call(e, n.opcode, 0, 0, buf), 1);
      EXPECT_STREQ(buf, n.text);
   }

   VstSpeakerArrangement stereo;
   std::memset(&stereo, 0, sizeof(stereo));
   stereo.numChannels = 2;
   EXPECT_EQ(call(e, effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&stereo), &stereo), 1);
   EXPECT_EQ(call(e, effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&stereo), nullptr), 0);
   VstSpeakerArrangement* in  = &stereo;
   VstSpeakerArrangement* out = &stereo;
   EXPECT_EQ(call(e, effGetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&in), &out), 0);
   EXPECT_EQ(in, nullptr);
   EXPECT_EQ(out, nullptr);

   // Programs: out-of-range changes are ignored.
   for (intptr_t p : {intptr_t(3), intptr_t(10), intptr_t(-1), intptr_t(1) << 33}) call(e, effSetProgram, 0, p);
   EXPECT_EQ(call(e, effGetProgram), 3);
}

TEST_F(PlinrakTest, ParameterTexts)
{
   AEffect* e = load();
   ASSERT_NE(e, nullptr);
   struct Case
   {
      int32_t index;
      float value;
      const char* display;
   } cases[] = {
      {0, 0.6f, "832.6"},    {0, 0.0f, "20.0"},  {0, 1.0f, "10000.0"}, {1, 0.5f, "50.0"},  {2, 1.0f, "200.0"},
      {2, 0.0f, "0.0"},      {3, 0.2f, "10.0"},  {3, 1.0f, "50.0"},    {4, 0.0f, "0.0"},   {5, 0.4f, "80.0"},
      {6, 1.0f, "100.0"},    {7, 0.0f, "-4"},    {7, 1.0f, "4"},       {7, 0.5f, "0"},     {7, 0.4f, "0"},
      {7, 0.3f, "-1"},       {7, 1e30f, "4"},    {7, -1e30f, "-4"},  // limited to 0..1 as they come in
      {8, 1.0f, "2.0"},      {9, 0.0f, "0.0"},   {10, 0.5f, "On"},     {10, 0.49f, "Off"}, {11, 1.0f, "20.0 kHz"},
      {11, 0.0f, "20.0 Hz"}, {12, 0.5f, "50.0"}, {13, 1.0f, "100.0"},  {26, 0.5f, "just"}, {26, 0.4f, "12tet"},
   };
   for (const Case& c : cases)
   {
      e->setParameter(e, c.index, c.value);
      EXPECT_EQ(textOf(e, effGetParamDisplay, c.index), c.display) << c.index << " = " << c.value;
   }

   // Interval texts follow the tuning: just above 0.5, cents otherwise.
   struct Pitch
   {
      float tuning;
      int32_t index;
      const char* display;
   } pitches[] = {{1.0f, 14, "1/1"},  {1.0f, 15, "16/15"}, {1.0f, 25, "15/8"}, {0.5f, 15, "100"},
                  {0.5f, 26, "just"}, {0.0f, 24, "1000"},  {0.0f, 14, "0"}};
   for (const Pitch& p : pitches)
   {
      e->setParameter(e, 26, p.tuning);
      EXPECT_EQ(textOf(e, effGetParamDisplay, p.index), p.display) << p.tuning << " " << p.index;
   }

   struct Name
   {
      int32_t index;
      const char* name;
      const char* label;
   } names[] = {{0, "time", "ms"},       {1, "time vari", "%"},  {2, "feedback", "%"},     {3, "grain size", "%"},
                {4, "g size vari", "%"}, {5, "density", "%"},    {6, "g start vari", "%"}, {7, "octave", ""},
                {8, "oct vari", ""},     {9, "g reversal", "%"}, {10, "time lock", ""},    {11, "filter freq", ""},
                {12, "resonance", "%"},  {13, "mix", "%"},       {14, "pitch 1", ""},      {25, "pitch 12", ""},
                {26, "tuning", ""}};
   for (const Name& n : names)
   {
      EXPECT_EQ(textOf(e, effGetParamName, n.index), n.name);
      EXPECT_EQ(textOf(e, effGetParamLabel, n.index), n.label) << n.index;
   }

   // Beyond 26 nothing is stored and the caller's buffer is left alone.
   const std::string untouched(127, '#');
   for (int32_t index : {27, 28, 29, -1, 1000})
   {
      e->setParameter(e, index, 0.7f);
      EXPECT_EQ(e->getParameter(e, index), 0.0f);
      for (int32_t op : {effGetParamName, effGetParamLabel, effGetParamDisplay})
         EXPECT_EQ(textOf(e, op, index), untouched) << index;
   }
}

TEST_F(PlinrakTest, TextsOfProgramZeroAsShipped)
{
   AEffect* e = load();
   ASSERT_NE(e, nullptr);
   const char* expect[27] = {"832.6", "50.0", "0.0",      "10.0", "0.0",   "80.0", "0.0",   "0",    "0.0",
                             "0.0",   "Off",  "20.0 kHz", "50.0", "100.0", "1/1",  "16/15", "9/8",  "6/5",
                             "5/4",   "4/3",  "7/5",      "3/2",  "8/5",   "5/3",  "7/4",   "15/8", "just"};
   for (int32_t i = 0; i < 27; ++i) EXPECT_EQ(textOf(e, effGetParamDisplay, i), expect[i]) << i;
   const float values[27] = {0.6f, 0.5f, 0, 0.2f, 0, 0.4f, 0, 0.5f, 0, 0, 0, 1, 0.5f, 1,
                             1,    0,    0, 0,    0, 0,    0, 0,    0, 0, 0, 0, 1};
   for (int32_t i = 0; i < 27; ++i) EXPECT_EQ(e->getParameter(e, i), values[i]) << i;
}

TEST_F(PlinrakTest, HugeValuesStayInsideTheTextBuffer)
{
   AEffect* e = load();
   ASSERT_NE(e, nullptr);
   for (int32_t index : {0, 1, 2, 3, 5, 7, 8, 11, 13})
   {
      for (float v : {3e38f, -3e38f, 1e20f, -3e36f})
      {
         e->setParameter(e, index, v);
         std::string t = textOf(e, effGetParamDisplay, index);
         // Written: at most 23 characters and the zero; the rest untouched.
         size_t len = std::strlen(t.c_str());
         EXPECT_LT(len, 24u) << index << " " << v;
      }
   }
   // Non-finite values are refused.
   e->setParameter(e, 2, 0.25f);
   e->setParameter(e, 2, std::nanf(""));
   e->setParameter(e, 2, INFINITY);
   EXPECT_EQ(e->getParameter(e, 2), 0.25f);
   EXPECT_EQ(textOf(e, effGetParamDisplay, 2), "50.0");
}

TEST_F(PlinrakTest, ProgramNames)
{
   AEffect* e = load();
   ASSERT_NE(e, nullptr);
   EXPECT_EQ(textOf(e, effGetProgramName, 0), "User");
   call(e, effSetProgram, 0, 2);
   call(e, effSetProgramName, 0, 0, const_cast<char*>("Init"));
   EXPECT_EQ(textOf(e, effGetProgramName, 0), "Init 3");
   char buf[64];
   EXPECT_EQ(call(e, effGetProgramNameIndexed, 2, 0, buf), 1);
   EXPECT_STREQ(buf, "Init");
   EXPECT_EQ(call(e, effGetProgramNameIndexed, 0, 0, buf), 1);
   EXPECT_STREQ(buf, "User");
   std::memset(buf, '#', sizeof(buf));
   EXPECT_EQ(call(e, effGetProgramNameIndexed, 10, 0, buf), 0);
   EXPECT_EQ(call(e, effGetProgramNameIndexed, -1, 0, buf), 0);
   EXPECT_EQ(buf[0], '#');

   call(e, effSetProgramName, 0, 0, const_cast<char*>("a program name far longer than the host's 24 bytes"));
   EXPECT_EQ(textOf(e, effGetProgramName, 0), "a program name far long");
   // Names and values belong to their program.
   e->setParameter(e, 13, 0.25f);
   call(e, effSetProgram, 0, 4);
   EXPECT_EQ(e->getParameter(e, 13), 1.0f);
   call(e, effSetProgram, 0, 2);
   EXPECT_EQ(e->getParameter(e, 13), 0.25f);
}

TEST_F(PlinrakTest, MidiNotesPlayThePitchSet)
{
   AEffect* e = load();
   ASSERT_NE(e, nullptr);
   struct Case
   {
      unsigned char status, note, velocity;
      int32_t pitchParam;
      float pitchValue;
      const char* octaveText;
      float octaveValue;
   } cases[] = {
      {0x90, 60, 100, 14, 1.0f, "0", 0.5125f},
      {0x90, 48, 100, 14, 1.0f, "-1", static_cast<float>((-1 - 0.1) * 0.125 + 0.5)},
      // Octaves -4 and 4 come out just beyond 0..1 and are limited to it.
      {0x90, 0, 100, 14, 1.0f, "-4", 0.0f},
      {0x91, 127, 100, 21, 1.0f, "4", 1.0f},
      {0x90, 61, 90, 15, 1.0f, "0", 0.5125f},
      {0x90, 61, 0, 15, 0.0f, "0", 0.5125f},          // velocity 0 is a note off
      {0x9F, 62 + 128, 100, 16, 1.0f, "0", 0.5125f},  // data bytes are 7-bit
      {0x80, 62, 64, 16, 0.0f, "0", 0.5125f},
      {0x90, 107, 1, 25, 1.0f, "3", static_cast<float>((3 + 0.1) * 0.125 + 0.5)},
   };
   for (const Case& c : cases)
   {
      VstMidiEvent ev = plinrak::MidiEvent(c.status, c.note, c.velocity);
      VstEvent sysex;
      std::memset(&sysex, 0, sizeof(sysex));
      sysex.type = kVstSysExType;
      VstEvents events;
      std::memset(&events, 0, sizeof(events));
      events.numEvents = 2;
      events.events[0] = &sysex;
      events.events[1] = reinterpret_cast<VstEvent*>(&ev);
      EXPECT_EQ(call(e, effProcessEvents, 0, 0, &events), 1);
      EXPECT_EQ(e->getParameter(e, c.pitchParam), c.pitchValue) << int(c.note);
      EXPECT_EQ(textOf(e, effGetParamDisplay, 7), c.octaveText) << int(c.note);
      EXPECT_EQ(e->getParameter(e, 7), c.octaveValue) << int(c.note);
   }
   // Nothing to process is still answered with 1.
   EXPECT_EQ(call(e, effProcessEvents, 0, 0, nullptr), 1);
}

TEST_F(PlinrakTest, OpenProcessClose)
{
   AEffect* e = module->Create();
   ASSERT_NE(e, nullptr);
   start(e, 48000.0f);
   std::vector<float> l(512, 0.1f), r(512, -0.1f), ol(512), orr(512);
   float* ins[2]  = {l.data(), r.data()};
   float* outs[2] = {ol.data(), orr.data()};
   for (int i = 0; i < 20; ++i) e->processReplacing(e, ins, outs, 512);
   e->processReplacing(e, ins, outs, 0);
   e->processReplacing(e, nullptr, nullptr, 0);
   e->processReplacing(e, ins, outs, -5);
   call(e, effMainsChanged, 0, 0);
   call(e, effMainsChanged, 0, 1);
   EXPECT_EQ(call(e, effClose), 1);  // deletes the effect; the leak checker sees the rest
   // Two effects are independent.
   AEffect* a = load();
   AEffect* b = load();
   a->setParameter(a, 13, 0.1f);
   EXPECT_EQ(b->getParameter(b, 13), 1.0f);
}

// A fixed input through program 0 as shipped and program 1 reshaped; the
// output must match the checked-in reference to the bit.
std::vector<float> goldenInput(size_t frames)
{
   std::vector<float> s(frames * 2);
   uint32_t r = 12345;
   for (size_t i = 0; i < frames; ++i)
   {
      r                 = r * 1664525u + 1013904223u;
      const double t    = static_cast<double>(i) / 44100.0;
      const double env  = std::exp(-std::fmod(t, 0.35) * 9.0);
      const float noise = (static_cast<float>(r >> 8) / 16777216.0f - 0.5f) * (i % 22050 < 300 ? 0.9f : 0.0f);
      s[2 * i]          = static_cast<float>(0.4 * env * std::sin(2 * M_PI * 330.0 * t)) + noise;
      s[2 * i + 1]      = static_cast<float>(0.4 * env * std::sin(2 * M_PI * 495.0 * t)) - noise;
   }
   return s;
}

std::vector<float> goldenRender(AEffect* e, const std::vector<float>& input)
{
   const size_t frames = input.size() / 2;
   std::vector<float> il(frames), ir(frames), ol(frames), orr(frames);
   for (size_t i = 0; i < frames; ++i)
   {
      il[i] = input[2 * i];
      ir[i] = input[2 * i + 1];
   }
   plinrak::RenderStereo(e, il.data(), ir.data(), ol.data(), orr.data(), frames, 512);
   std::vector<float> out(input.size());
   for (size_t i = 0; i < frames; ++i)
   {
      out[2 * i]     = ol[i];
      out[2 * i + 1] = orr[i];
   }
   return out;
}

TEST_F(PlinrakTest, GoldenRenders)
{
   const size_t frames            = 55125;  // 1.25 s
   const std::vector<float> input = goldenInput(frames);
   struct Case
   {
      int program;
      std::vector<std::pair<int32_t, float>> params;
      const char* file;
   } cases[] = {
      {0, {}, "golden_program0.f32"},
      {1,
       {{0, 0.35f},
        {2, 0.45f},
        {3, 0.08f},
        {4, 0.5f},
        {5, 0.9f},
        {6, 0.4f},
        {8, 0.5f},
        {9, 0.5f},
        {10, 1.0f},
        {11, 0.85f},
        {12, 0.8f},
        {13, 0.7f},
        {21, 1.0f},
        {18, 1.0f},
        {26, 0.0f}},
       "golden_program1.f32"},
   };
   // Program 1 locks its delay to a host at 100 beats per minute.
   const bool write = std::getenv("PLINRAK_WRITE_GOLDEN") != nullptr;
   for (const Case& c : cases)
   {
      if (c.program == 1) FakeHost::Get().SetTempo(100.0);
      else FakeHost::Get().ClearTempo();
      AEffect* e = load();
      ASSERT_NE(e, nullptr);
      start(e);
      call(e, effSetProgram, 0, c.program);
      for (const auto& p : c.params) e->setParameter(e, p.first, p.second);
      const std::vector<float> out = goldenRender(e, input);
      const std::string path       = std::string(PLINRAK_DATA_DIR) + "/" + c.file;
      if (write)
      {
         FILE* f = std::fopen(path.c_str(), "wb");
         ASSERT_NE(f, nullptr) << path;
         std::fwrite(out.data(), sizeof(float), out.size(), f);
         std::fclose(f);
         continue;
      }
      FILE* f = std::fopen(path.c_str(), "rb");
      ASSERT_NE(f, nullptr) << path;
      std::vector<float> expect(out.size() + 1);
      const size_t got = std::fread(expect.data(), sizeof(float), expect.size(), f);
      std::fclose(f);
      ASSERT_EQ(got, out.size()) << path;
      expect.resize(got);
      size_t differing = 0, first = 0;
      double worst = 0;
      for (size_t i = 0; i < out.size(); ++i)
      {
         if (std::memcmp(&out[i], &expect[i], sizeof(float)) != 0)
         {
            if (!differing) first = i;
            ++differing;
            worst = std::fmax(worst, std::fabs(static_cast<double>(out[i]) - expect[i]));
         }
      }
      EXPECT_EQ(differing, 0u) << c.file << ": first at frame " << first / 2 << ", largest difference " << worst;
   }
}

}  // namespace
