// The VST 2.4 effect base: dispatcher routing, host wrappers, text helpers
// and speaker-arrangement helpers, on a minimal effect of our own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AEffEditor.h"
#include "AudioEffectX.h"

namespace {

struct HostCall
{
   int32_t opcode;
   int32_t index;
   intptr_t value;
   float opt;
};
std::vector<HostCall> g_calls;
intptr_t g_answer = 0;

intptr_t recordingHost(AEffect*, int32_t opcode, int32_t index, intptr_t value, void*, float opt)
{
   g_calls.push_back({opcode, index, value, opt});
   return opcode == hostOpVersion ? 2400 : g_answer;
}

int g_deleted = 0;

class ProbeEffect : public AudioEffectX
{
public:
   explicit ProbeEffect(HostCallback host)
      : AudioEffectX(host, 3, 4)
   {}
   ~ProbeEffect() override { ++g_deleted; }
   void processReplacing(float**, float**, int32_t) override {}
   void suspend() override { ++suspends; }
   void resume() override
   {
      ++resumes;
      AudioEffectX::resume();
   }
   void setParameter(int32_t index, float value) override
   {
      lastIndex = index;
      lastValue = value;
   }
   void close() override { ++closes; }
   int32_t canDo(char* text) override { return std::strcmp(text, "receiveVstMidiEvent") == 0 ? 1 : 0; }
   int suspends = 0, resumes = 0, closes = 0;
   int32_t lastIndex = -1;
   float lastValue   = 0;
};

std::string text(AudioEffect& e, void (AudioEffect::*fn)(float, char*, int32_t), float v)
{
   char buf[64];
   std::memset(buf, 'x', sizeof(buf));
   (e.*fn)(v, buf, 24);
   return buf;
}

class AudioEffectTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      g_calls.clear();
      g_answer  = 0;
      g_deleted = 0;
   }
};

TEST_F(AudioEffectTest, RecordDefaultsAndFlagSetters)
{
   ProbeEffect e(nullptr);
   AEffect* a = e.getAeffect();
   EXPECT_EQ(a->magic, 0x56737450);
   EXPECT_EQ(a->uniqueID, 0x4E6F4566);
   EXPECT_EQ(a->numPrograms, 3);
   EXPECT_EQ(a->numParams, 4);
   EXPECT_EQ(a->numInputs, 1);
   EXPECT_EQ(a->numOutputs, 2);
   EXPECT_EQ(a->flags, effFlagsCanReplacing);
   EXPECT_EQ(a->version, 1);
   EXPECT_EQ(a->ioRatio, 1.0f);
   EXPECT_EQ(a->object, &e);
   EXPECT_EQ(e.getSampleRate(), 44100.0f);
   EXPECT_EQ(e.getBlockSize(), 1024);
   e.isSynth(true);
   e.noTail(true);
   e.canDoubleReplacing(true);
   e.canProcessReplacing(false);
   EXPECT_EQ(a->flags, effFlagsIsSynth | effFlagsNoSoundInStop | effFlagsCanDoubleReplacing);
   EXPECT_EQ(e.getPlugCategory(), 2);
   e.setEditor(new AEffEditor(&e));
   EXPECT_TRUE(a->flags & effFlagsHasEditor);
}

TEST_F(AudioEffectTest, DispatcherRoutesAndAnswers)
{
   ProbeEffect e(recordingHost);
   AEffect* a = e.getAeffect();
   a->dispatcher(a, effMainsChanged, 0, 0, nullptr, 0);
   a->dispatcher(a, effMainsChanged, 0, 7, nullptr, 0);
   a->dispatcher(a, effMainsChanged, 0, -1, nullptr, 0);
   EXPECT_EQ(e.suspends, 1);
   EXPECT_EQ(e.resumes, 2);
   // resume asks for MIDI because canDo says so.
   ASSERT_FALSE(g_calls.empty());
   EXPECT_EQ(g_calls.back().opcode, hostOpWantMidi);
   EXPECT_EQ(g_calls.back().value, 1);

   struct Case
   {
      int32_t opcode;
      int32_t index;
      intptr_t value;
      intptr_t answer;
   } cases[] = {
      {effIdentify, 0, 0, 0x4E764566},
      {effGetVstVersion, 0, 0, 2400},
      {effCanBeAutomated, 3, 0, 1},
      {effGetCurrentMidiProgram, 0, 0, -1},
      {effSetTotalSampleToProcess, 0, 1234, 1234},
      {effGetPlugCategory, 0, 0, 0},
      {9, 0, 0, 0},
      {28, 0, 0, 0},
      {80, 0, 0, 0},
      {-5, 0, 0, 0},
      {effEditGetRect, 0, 0, 0},
      {effEditOpen, 0, 0, 0},
      {effEditKeyDown, 65, 1, 0},
      {effSetEditKnobMode, 0, 2, 0},
      {effGetChunk, 0, 0, 0},
   };
   for (const Case& c : cases)
      EXPECT_EQ(a->dispatcher(a, c.opcode, c.index, c.value, nullptr, 0), c.answer) << c.opcode;

   // Program changes: below the count only; a 64-bit value never wraps into range.
   a->dispatcher(a, effSetProgram, 0, 2, nullptr, 0);
   EXPECT_EQ(a->dispatcher(a, effGetProgram, 0, 0, nullptr, 0), 2);
   a->dispatcher(a, effSetProgram, 0, 3, nullptr, 0);
   a->dispatcher(a, effSetProgram, 0, (static_cast<intptr_t>(1) << 32) + 1, nullptr, 0);
   EXPECT_EQ(a->dispatcher(a, effGetProgram, 0, 0, nullptr, 0), 2);

   a->dispatcher(a, effSetSampleRate, 0, 0, nullptr, 96000.0f);
   a->dispatcher(a, effSetBlockSize, 0, 64, nullptr, 0);
   EXPECT_EQ(e.getSampleRate(), 96000.0f);
   EXPECT_EQ(e.getBlockSize(), 64);

   a->setParameter(a, 2, 0.25f);
   EXPECT_EQ(e.lastIndex, 2);
   EXPECT_EQ(e.lastValue, 0.25f);
   EXPECT_EQ(a->getParameter(a, 2), 0.0f);
}

TEST_F(AudioEffectTest, CloseThroughTheRecordDeletesTheEffect)
{
   ProbeEffect* e = new ProbeEffect(recordingHost);
   AEffect* a     = e->getAeffect();
   EXPECT_EQ(a->dispatcher(a, effClose, 0, 0, nullptr, 0), 1);
   EXPECT_EQ(g_deleted, 1);
}

TEST_F(AudioEffectTest, HostWrappersWithAndWithoutHost)
{
   ProbeEffect lonely(nullptr);
   EXPECT_EQ(lonely.getMasterVersion(), 1);
   EXPECT_TRUE(lonely.isInputConnected(0));
   EXPECT_TRUE(lonely.isOutputConnected(1));
   EXPECT_EQ(lonely.getTimeInfo(kVstTempoValid), nullptr);
   EXPECT_FALSE(lonely.sizeWindow(10, 10));
   lonely.setParameterAutomated(1, 0.5f);
   EXPECT_EQ(lonely.lastIndex, 1);
   EXPECT_EQ(lonely.updateSampleRate(), 44100.0);

   ProbeEffect e(recordingHost);
   g_calls.clear();
   e.setParameterAutomated(3, 0.75f);
   EXPECT_EQ(e.lastIndex, 3);
   ASSERT_EQ(g_calls.size(), 1u);
   EXPECT_EQ(g_calls[0].opcode, hostOpAutomate);
   EXPECT_EQ(g_calls[0].index, 3);
   EXPECT_EQ(g_calls[0].opt, 0.75f);

   g_answer = 0;
   EXPECT_TRUE(e.isInputConnected(1));
   EXPECT_EQ(g_calls.back().opcode, hostOpPinConnected);
   EXPECT_EQ(g_calls.back().value, 0);
   EXPECT_FALSE(e.canHostDo(const_cast<char*>("sizeWindow")));
   g_answer = 1;
   EXPECT_FALSE(e.isOutputConnected(1));
   EXPECT_EQ(g_calls.back().value, 1);
   EXPECT_TRUE(e.canHostDo(const_cast<char*>("sizeWindow")));
   EXPECT_TRUE(e.sendVstEventsToHost(nullptr));
   g_answer = 48000;
   EXPECT_EQ(e.updateSampleRate(), 48000.0);
   g_answer = -5;
   EXPECT_EQ(e.updateBlockSize(), 1024);
   // Nothing is sent for a null file selector.
   size_t before = g_calls.size();
   EXPECT_FALSE(e.openFileSelector(nullptr));
   EXPECT_EQ(g_calls.size(), before);
}

// Every host wrapper: what it sends, and how it turns the host's answer (or
// the lack of a host) into its result.
struct SentCall
{
   AEffect* effect;
   int32_t opcode;
   int32_t index;
   intptr_t value;
   void* ptr;
   float opt;
};
std::vector<SentCall> g_sent;

intptr_t answeringHost(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
   g_sent.push_back({effect, opcode, index, value, ptr, opt});
   return g_answer;
}

intptr_t asAnswer(const void* p)
{
   return reinterpret_cast<intptr_t>(p);
}

TEST_F(AudioEffectTest, EveryHostWrapperSendsAndAnswers)
{
   static char token[8];
   void* const p = token;
   struct Case
   {
      const char* name;
      intptr_t (*call)(ProbeEffect&, void*);
      int32_t opcode, index;
      intptr_t value;
      bool passesPtr;
      float opt;
      intptr_t on0, on1, on7, noHost;  // results for answers 0, 1, 7 and without a host
   };
   const Case cases[] = {
      {"setParameterAutomated",
       [](ProbeEffect& e, void*) -> intptr_t {
          e.setParameterAutomated(2, 0.5f);
          return 0;
       },
       0, 2, 0, false, 0.5f, 0, 0, 0, 0},
      {"getMasterVersion", [](ProbeEffect& e, void*) -> intptr_t { return e.getMasterVersion(); }, 1, 0, 0, false, 0, 1,
       1, 7, 1},
      {"getCurrentUniqueId", [](ProbeEffect& e, void*) -> intptr_t { return e.getCurrentUniqueId(); }, 2, 0, 0, false,
       0, 0, 1, 7, 0},
      {"masterIdle", [](ProbeEffect& e, void*) -> intptr_t { return e.masterIdle(); }, 3, 0, 0, false, 0, 0, 1, 7, 0},
      {"isInputConnected", [](ProbeEffect& e, void*) -> intptr_t { return e.isInputConnected(5); }, 4, 5, 0, false, 0,
       1, 0, 0, 1},
      {"isOutputConnected", [](ProbeEffect& e, void*) -> intptr_t { return e.isOutputConnected(6); }, 4, 6, 1, false, 0,
       1, 0, 0, 1},
      {"__wantEventsDeprecated", [](ProbeEffect& e, void*) -> intptr_t { return e.__wantEventsDeprecated(3); }, 6, 0, 3,
       false, 0, 0, 1, 7, 0},
      {"getTimeInfo", [](ProbeEffect& e, void*) -> intptr_t { return asAnswer(e.getTimeInfo(1024)); }, 7, 0, 1024,
       false, 0, 0, 1, 7, 0},
      {"sendVstEventsToHost",
       [](ProbeEffect& e, void* q) -> intptr_t { return e.sendVstEventsToHost(static_cast<VstEvents*>(q)); }, 8, 0, 0,
       true, 0, 0, 1, 0, 0},
      {"__tempoAtDeprecated", [](ProbeEffect& e, void*) -> intptr_t { return e.__tempoAtDeprecated(9); }, 10, 0, 9,
       false, 0, 0, 1, 7, 0},
      {"__getNumAutomatableParametersDeprecated",
       [](ProbeEffect& e, void*) -> intptr_t { return e.__getNumAutomatableParametersDeprecated(); }, 11, 0, 0, false,
       0, 0, 1, 7, 0},
      {"__getParameterQuantizationDeprecated",
       [](ProbeEffect& e, void*) -> intptr_t { return e.__getParameterQuantizationDeprecated(); }, 12, 0, 0, false, 0,
       0, 1, 7, 0},
      {"ioChanged", [](ProbeEffect& e, void*) -> intptr_t { return e.ioChanged(); }, 13, 0, 0, false, 0, 0, 1, 1, 0},
      {"__needIdleDeprecated", [](ProbeEffect& e, void*) -> intptr_t { return e.__needIdleDeprecated(); }, 14, 0, 0,
       false, 0, 0, 1, 1, 0},
      {"sizeWindow", [](ProbeEffect& e, void*) -> intptr_t { return e.sizeWindow(300, 200); }, 15, 300, 200, false, 0,
       0, 1, 1, 0},
      {"updateSampleRate",
       [](ProbeEffect& e, void*) -> intptr_t { return static_cast<intptr_t>(e.updateSampleRate()); }, 16, 0, 0, false,
       0, 44100, 1, 7, 44100},
      {"updateBlockSize", [](ProbeEffect& e, void*) -> intptr_t { return e.updateBlockSize(); }, 17, 0, 0, false, 0,
       1024, 1, 7, 1024},
      {"getInputLatency", [](ProbeEffect& e, void*) -> intptr_t { return e.getInputLatency(); }, 18, 0, 0, false, 0, 0,
       1, 7, 0},
      {"getOutputLatency", [](ProbeEffect& e, void*) -> intptr_t { return e.getOutputLatency(); }, 19, 0, 0, false, 0,
       0, 1, 7, 0},
      {"__getPreviousPlugDeprecated",
       [](ProbeEffect& e, void*) -> intptr_t { return asAnswer(e.__getPreviousPlugDeprecated(0)); }, 20, 0, 0, false, 0,
       0, 1, 7, 0},
      {"__getNextPlugDeprecated",
       [](ProbeEffect& e, void*) -> intptr_t { return asAnswer(e.__getNextPlugDeprecated(0)); }, 21, 0, 0, false, 0, 0,
       1, 7, 0},
      {"__willProcessReplacingDeprecated",
       [](ProbeEffect& e, void*) -> intptr_t { return e.__willProcessReplacingDeprecated(); }, 22, 0, 0, false, 0, 0, 1,
       7, 0},
      {"getCurrentProcessLevel", [](ProbeEffect& e, void*) -> intptr_t { return e.getCurrentProcessLevel(); }, 23, 0, 0,
       false, 0, 0, 1, 7, 0},
      {"getAutomationState", [](ProbeEffect& e, void*) -> intptr_t { return e.getAutomationState(); }, 24, 0, 0, false,
       0, 0, 1, 7, 0},
      {"offlineStart",
       [](ProbeEffect& e, void* q) -> intptr_t { return e.offlineStart(static_cast<VstAudioFile*>(q), 4, 2); }, 25, 2,
       4, true, 0, 0, 1, 1, 0},
      {"offlineRead",
       [](ProbeEffect& e, void* q) -> intptr_t { return e.offlineRead(static_cast<VstOfflineTask*>(q), 3, true); }, 26,
       1, 3, true, 0, 0, 1, 1, 0},
      {"offlineWrite",
       [](ProbeEffect& e, void* q) -> intptr_t { return e.offlineWrite(static_cast<VstOfflineTask*>(q), 3); }, 27, 0, 3,
       true, 0, 0, 1, 1, 0},
      {"offlineGetCurrentPass", [](ProbeEffect& e, void*) -> intptr_t { return e.offlineGetCurrentPass(); }, 28, 0, 0,
       false, 0, 0, 1, 1, 0},
      {"offlineGetCurrentMetaPass", [](ProbeEffect& e, void*) -> intptr_t { return e.offlineGetCurrentMetaPass(); }, 29,
       0, 0, false, 0, 0, 1, 1, 0},
      {"__setOutputSamplerateDeprecated",
       [](ProbeEffect& e, void*) -> intptr_t { return e.__setOutputSamplerateDeprecated(22050.0f); }, 30, 0, 0, false,
       22050.0f, 0, 1, 7, 0},
      {"__getOutputSpeakerArrangementDeprecated",
       [](ProbeEffect& e, void*) -> intptr_t { return asAnswer(e.__getOutputSpeakerArrangementDeprecated()); }, 31, 0,
       0, false, 0, 0, 1, 7, 0},
      {"getHostVendorString",
       [](ProbeEffect& e, void* q) -> intptr_t { return e.getHostVendorString(static_cast<char*>(q)); }, 32, 0, 0, true,
       0, 0, 1, 1, 0},
      {"getHostProductString",
       [](ProbeEffect& e, void* q) -> intptr_t { return e.getHostProductString(static_cast<char*>(q)); }, 33, 0, 0,
       true, 0, 0, 1, 1, 0},
      {"getHostVendorVersion", [](ProbeEffect& e, void*) -> intptr_t { return e.getHostVendorVersion(); }, 34, 0, 0,
       false, 0, 0, 1, 7, 0},
      {"hostVendorSpecific", [](ProbeEffect& e, void* q) -> intptr_t { return e.hostVendorSpecific(5, 6, q, 0.25f); },
       35, 5, 6, true, 0.25f, 0, 1, 7, 0},
      {"canHostDo", [](ProbeEffect& e, void* q) -> intptr_t { return e.canHostDo(static_cast<char*>(q)); }, 37, 0, 0,
       true, 0, 0, 1, 1, 0},
      {"getHostLanguage", [](ProbeEffect& e, void*) -> intptr_t { return e.getHostLanguage(); }, 38, 0, 0, false, 0, 0,
       1, 7, 0},
      {"__openWindowDeprecated",
       [](ProbeEffect& e, void* q) -> intptr_t { return asAnswer(e.__openWindowDeprecated(q)); }, 39, 0, 0, true, 0, 0,
       1, 7, 0},
      {"__closeWindowDeprecated", [](ProbeEffect& e, void* q) -> intptr_t { return e.__closeWindowDeprecated(q); }, 40,
       0, 0, true, 0, 0, 1, 1, 0},
      {"getDirectory", [](ProbeEffect& e, void*) -> intptr_t { return asAnswer(e.getDirectory()); }, 41, 0, 0, false, 0,
       0, 1, 7, 0},
      {"updateDisplay", [](ProbeEffect& e, void*) -> intptr_t { return e.updateDisplay(); }, 42, 0, 0, false, 0, 0, 1,
       1, 0},
      {"beginEdit", [](ProbeEffect& e, void*) -> intptr_t { return e.beginEdit(4); }, 43, 4, 0, false, 0, 0, 1, 1, 0},
      {"endEdit", [](ProbeEffect& e, void*) -> intptr_t { return e.endEdit(4); }, 44, 4, 0, false, 0, 0, 1, 1, 0},
      {"openFileSelector",
       [](ProbeEffect& e, void* q) -> intptr_t { return e.openFileSelector(static_cast<VstFileSelect*>(q)); }, 45, 0, 0,
       true, 0, 0, 1, 1, 0},
      {"closeFileSelector",
       [](ProbeEffect& e, void* q) -> intptr_t { return e.closeFileSelector(static_cast<VstFileSelect*>(q)); }, 46, 0,
       0, true, 0, 0, 1, 1, 0},
      {"__getChunkFileDeprecated", [](ProbeEffect& e, void* q) -> intptr_t { return e.__getChunkFileDeprecated(q); },
       48, 0, 0, true, 0, 0, 1, 1, 0},
      {"__getInputSpeakerArrangementDeprecated",
       [](ProbeEffect& e, void*) -> intptr_t { return asAnswer(e.__getInputSpeakerArrangementDeprecated()); }, 49, 0, 0,
       false, 0, 0, 1, 7, 0},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      const intptr_t answers[3]  = {0, 1, 7};
      const intptr_t expected[3] = {c.on0, c.on1, c.on7};
      for (int a = 0; a < 3; ++a)
      {
         ProbeEffect e(answeringHost);
         g_sent.clear();
         g_answer = answers[a];
         EXPECT_EQ(c.call(e, p), expected[a]) << "host answer " << answers[a];
         ASSERT_EQ(g_sent.size(), 1u);
         const SentCall& s = g_sent[0];
         EXPECT_EQ(s.effect, e.getAeffect());
         EXPECT_EQ(s.opcode, c.opcode);
         EXPECT_EQ(s.index, c.index);
         EXPECT_EQ(s.value, c.value);
         EXPECT_EQ(s.ptr, c.passesPtr ? p : nullptr);
         EXPECT_EQ(s.opt, c.opt);
      }
      ProbeEffect lonely(nullptr);
      EXPECT_EQ(c.call(lonely, p), c.noHost) << "without a host";
   }
}

TEST_F(AudioEffectTest, Float2StringTable)
{
   ProbeEffect e(nullptr);
   struct Case
   {
      float value;
      const char* expect;
   } cases[] = {
      {1.5f, "1.500000"},
      {-1.5f, "-1.50000"},
      {0.0f, "0.000000"},
      {1234.5f, "1234.500"},
      {1e8f, "Huge!"},
      {-1e7f, "Huge!"},
      {99999999.0f, "Huge!"},  // rounds up in float
      // The widest integer parts keep their leading digit (the point makes them nine characters).
      {12345678.0f, "12345678."},
      {-1234567.0f, "-1234567."},
      {99999992.0f, "99999992."},
      {-9999999.0f, "-9999999."},
      {1234567.0f, "1234567."},
      {-123456.5f, "-123456."},
      {0.25f, "0.250000"},
   };
   for (const Case& c : cases) EXPECT_EQ(text(e, &AudioEffect::float2string, c.value), c.expect) << c.value;
   EXPECT_EQ(text(e, &AudioEffect::dB2string, 0.0f), "-oo");
   EXPECT_EQ(text(e, &AudioEffect::dB2string, -3.0f), "-oo");
   EXPECT_EQ(text(e, &AudioEffect::dB2string, 1.0f), "0.000000");
   EXPECT_EQ(text(e, &AudioEffect::Hz2string, 0.0f), "0.000000");
   EXPECT_EQ(text(e, &AudioEffect::Hz2string, 441.0f), "100.0000");
   EXPECT_EQ(text(e, &AudioEffect::ms2string, 441.0f), "10.00000");
}

TEST_F(AudioEffectTest, TextHelpersRespectTheLength)
{
   ProbeEffect e(nullptr);
   char buf[16];
   std::memset(buf, 'x', sizeof(buf));
   e.float2string(1.5f, buf, 3);
   EXPECT_STREQ(buf, "1.5");
   EXPECT_EQ(buf[4], 'x');
   std::memset(buf, 'x', sizeof(buf));
   e.int2string(-1234, buf, 2);
   EXPECT_STREQ(buf, "-1");
   EXPECT_EQ(buf[3], 'x');
}

TEST_F(AudioEffectTest, Int2StringTable)
{
   ProbeEffect e(nullptr);
   struct Case
   {
      int32_t value;
      const char* expect;
   } cases[] = {{0, "0"},
                {7, "7"},
                {-42, "-42"},
                {99999999, "99999999"},
                {100000000, "Huge!"},
                {-99999999, "-99999999"},
                {-123456789, "-123456789"},
                {-999999999, "-999999999"},
                {-1000000000, "Huge!"},
                {INT32_MIN, "Huge!"},
                {INT32_MAX, "Huge!"},
                {1000, "1000"}};
   for (const Case& c : cases)
   {
      char buf[32];
      e.int2string(c.value, buf, 24);
      EXPECT_STREQ(buf, c.expect) << c.value;
   }
}

TEST_F(AudioEffectTest, SpeakerArrangementHelpers)
{
   ProbeEffect e(nullptr);
   VstSpeakerArrangement* from = nullptr;
   ASSERT_TRUE(e.allocateArrangement(&from, 12));
   EXPECT_EQ(from->numChannels, 12);
   from->type               = 7;
   VstSpeakerProperties* sp = reinterpret_cast<VstSpeakerProperties*>(reinterpret_cast<char*>(from) + 8);
   for (int i = 0; i < 12; ++i)
   {
      sp[i].azimuth = static_cast<float>(i);
      sp[i].type    = i + 100;
      std::memset(sp[i].name, 'n', sizeof(sp[i].name));  // unterminated on purpose
   }
   VstSpeakerArrangement* to = nullptr;
   ASSERT_TRUE(e.matchArrangement(&to, from));
   EXPECT_EQ(to->type, 7);
   EXPECT_EQ(to->numChannels, 12);
   VstSpeakerProperties* tp = reinterpret_cast<VstSpeakerProperties*>(reinterpret_cast<char*>(to) + 8);
   EXPECT_EQ(tp[11].azimuth, 11.0f);
   EXPECT_EQ(tp[11].type, 111);
   EXPECT_EQ(std::strlen(tp[11].name), 63u);
   EXPECT_FALSE(e.matchArrangement(&to, nullptr));
   EXPECT_FALSE(e.copySpeaker(nullptr, tp));
   EXPECT_FALSE(e.allocateArrangement(&to, -1));
   EXPECT_EQ(to, nullptr);
   EXPECT_TRUE(e.deallocateArrangement(&from));
   EXPECT_EQ(from, nullptr);
   VstSpeakerArrangement* in  = reinterpret_cast<VstSpeakerArrangement*>(1);
   VstSpeakerArrangement* out = reinterpret_cast<VstSpeakerArrangement*>(1);
   EXPECT_FALSE(e.getSpeakerArrangement(&in, &out));
   EXPECT_EQ(in, nullptr);
   EXPECT_EQ(out, nullptr);
   EXPECT_FALSE(e.getSpeakerArrangement(nullptr, nullptr));
}

TEST_F(AudioEffectTest, EditorBaseDefaults)
{
   ProbeEffect e(nullptr);
   AEffEditor ed(&e);
   EXPECT_EQ(ed.getEffect(), &e);
   ERect* r = reinterpret_cast<ERect*>(1);
   EXPECT_FALSE(ed.getRect(&r));
   EXPECT_EQ(r, nullptr);
   EXPECT_FALSE(ed.isOpen());
   int window = 0;
   EXPECT_FALSE(ed.open(&window));
   EXPECT_TRUE(ed.isOpen());
   ed.close();
   EXPECT_FALSE(ed.isOpen());
}

}  // namespace
