// The editor opens, idles and closes on the user interface thread while
// another thread changes parameters, whose echoes reach the editor at once
// (the host's automation, MIDI on the audio thread). Run under
// ThreadSanitizer: any unguarded touch of a control, the frame or the echo
// bookkeeping is reported. The echoing thread never waits for the editor:
// its echo only leaves a note that the next idle shows.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "GuiTestSupport.h"
#include "VGControl.h"
#include "grainDelay.h"

using guitest::FakeDelay;

namespace {

// Thousands of blocks ask for the time: the host need not keep the calls.
HostCallback quietHost()
{
   plinrak::FakeHost::Get().Reset();
   plinrak::FakeHost::Get().SetRecording(false);
   return plinrak::FakeHost::Callback;
}

VstMidiEvent noteEvent(bool on, int note)
{
   return plinrak::MidiEvent(on ? 0x90 : 0x80, static_cast<unsigned char>(note), 100);
}

// What a host's audio thread does with a block: its MIDI first, then the audio.
void audioBlock(AEffect* record, VstMidiEvent ev)
{
   VstEvents events;
   std::memset(&events, 0, sizeof(events));
   events.numEvents = 1;
   events.events[0] = reinterpret_cast<VstEvent*>(&ev);
   record->dispatcher(record, effProcessEvents, 0, 0, &events, 0.0f);
   static thread_local std::vector<float> in(64, 0.25f), outL(64), outR(64);
   float* ins[2]  = {in.data(), in.data()};
   float* outs[2] = {outL.data(), outR.data()};
   record->processReplacing(record, ins, outs, static_cast<int32_t>(in.size()));
}

// Opens, idles and closes the editor of record until the other thread is done.
void runEditor(AEffect* record, const std::atomic<bool>& done)
{
   while (!done.load())
   {
      record->dispatcher(record, 14, 0, 0, nullptr, 0);
      record->dispatcher(record, 19, 0, 0, nullptr, 0);
      record->dispatcher(record, 19, 0, 0, nullptr, 0);
      record->dispatcher(record, 15, 0, 0, nullptr, 0);
   }
}

// After the echoing thread is gone, one idle shows exactly the effect's values.
void expectControlsShowTheEffect(AEffect* record, grainDelayEditor* editor)
{
   record->dispatcher(record, 14, 0, 0, nullptr, 0);
   record->dispatcher(record, 19, 0, 0, nullptr, 0);
   for (int32_t tag = 0; tag < kNumUsedParams; ++tag)
   {
      VGControl* control = editor->getControl(tag);
      if (control == nullptr) continue;
      EXPECT_FLOAT_EQ(record->getParameter(record, tag), control->getValue()) << tag;
   }
   record->dispatcher(record, 15, 0, 0, nullptr, 0);
}

TEST(EditorEchoConcurrencyTest, EchoesWhileTheEditorOpensIdlesAndCloses)
{
   FakeDelay effect;
   AEffect* record = effect.getAeffect();
   std::atomic<bool> done(false);
   std::thread echoes([&] {
      for (int n = 0; n < 20000; ++n) record->setParameter(record, n % kNumUsedParams, (n % 7) / 6.0f);
      done.store(true);
   });
   runEditor(record, done);
   echoes.join();
   expectControlsShowTheEffect(record, effect.gui());
}

TEST(EditorEchoConcurrencyTest, TheRealEffectsEchoesWhileTheEditorOpensIdlesAndCloses)
{
   AudioEffect* effect = createEffectInstance(guitest::recordingHost);
   ASSERT_NE(nullptr, effect);
   AEffect* record          = effect->getAeffect();
   grainDelayEditor* editor = static_cast<grainDelayEditor*>(effect->getEditor());
   ASSERT_NE(nullptr, editor);
   std::atomic<bool> done(false);
   std::thread echoes([&] {
      // Host automation of every parameter, the tuning among them (it relabels the keys).
      for (int n = 0; n < 5000; ++n) record->setParameter(record, n % kNumUsedParams, (n % 5) / 4.0f);
      done.store(true);
   });
   runEditor(record, done);
   echoes.join();
   expectControlsShowTheEffect(record, editor);
   record->dispatcher(record, 1, 0, 0, nullptr, 0);
}

TEST(EditorEchoConcurrencyTest, MidiOnTheAudioThreadWhileTheEditorOpensIdlesAndCloses)
{
   AudioEffect* effect = createEffectInstance(quietHost());
   ASSERT_NE(nullptr, effect);
   AEffect* record          = effect->getAeffect();
   grainDelayEditor* editor = static_cast<grainDelayEditor*>(effect->getEditor());
   ASSERT_NE(nullptr, editor);
   record->dispatcher(record, effMainsChanged, 0, 1, nullptr, 0.0f);
   std::atomic<bool> done(false);
   std::thread audio([&] {
      // Notes on and off over four octaves: every key and the octave echo.
      for (int n = 0; n < 3000; ++n) audioBlock(record, noteEvent(n % 3 != 2, 36 + (n * 7) % 48));
      done.store(true);
   });
   runEditor(record, done);
   audio.join();
   expectControlsShowTheEffect(record, editor);
   record->dispatcher(record, effClose, 0, 0, nullptr, 0.0f);
}

// An effect whose editor, while open() reads the values under the editor's
// lock, waits for the audio thread to get a block of MIDI through. An echo
// that took that lock would never finish: the wait gives up after a while
// (so the test fails rather than hangs).
class LockHoldingDelay : public grainDelay
{
public:
   static void echo(AEffEditor* editor, int32_t index, float value)
   {
      static_cast<AEffGUIEditor*>(editor)->setParameter(index, value);
   }
   static const grainDelayEditorLink kLink;

   LockHoldingDelay()
      : grainDelay(quietHost(), &kLink)
   {}
   float getParameter(int32_t index) override
   {
      // The last knob is read after the keys.
      if (index == kGReversal && armed.exchange(false))
      {
         lockHeld.store(true);
         const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         while (!audioDone.load() && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
         audioDoneWhileLocked = audioDone.load();
      }
      return grainDelay::getParameter(index);
   }
   std::atomic<bool> armed{false}, lockHeld{false}, audioDone{false};
   bool audioDoneWhileLocked = false;
};
const grainDelayEditorLink LockHoldingDelay::kLink = {createEditor, LockHoldingDelay::echo};

TEST(EditorEchoConcurrencyTest, MidiEchoesCompleteWhileTheEditorHoldsItsLock)
{
   LockHoldingDelay effect;
   ASSERT_TRUE(effect.isReady());
   AEffect* record          = effect.getAeffect();
   grainDelayEditor* editor = static_cast<grainDelayEditor*>(effect.getEditor());
   ASSERT_NE(nullptr, editor);
   record->dispatcher(record, effMainsChanged, 0, 1, nullptr, 0.0f);
   ASSERT_FLOAT_EQ(0.0f, effect.getParameter(kPitch1 + 7));
   effect.armed.store(true);
   std::thread audio([&] {
      while (!effect.lockHeld.load()) std::this_thread::yield();
      audioBlock(record, noteEvent(true, 67));  // G: pitch 8
      effect.audioDone.store(true);
   });
   ASSERT_EQ(1, record->dispatcher(record, effEditOpen, 0, 0, nullptr, 0.0f));
   audio.join();
   EXPECT_TRUE(effect.audioDoneWhileLocked);
   // The key was read before the note; the note's echo shows at the first idle.
   EXPECT_FLOAT_EQ(0.0f, editor->getControl(kPitch1 + 7)->getValue());
   record->dispatcher(record, effEditIdle, 0, 0, nullptr, 0.0f);
   EXPECT_FLOAT_EQ(1.0f, editor->getControl(kPitch1 + 7)->getValue());
   record->dispatcher(record, effEditClose, 0, 0, nullptr, 0.0f);
}

}  // namespace
