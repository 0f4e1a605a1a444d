// The editor opens, idles and closes on the user interface thread while
// another thread changes parameters, whose echoes reach the editor at once
// (the host's automation, MIDI on the audio thread). Run under
// ThreadSanitizer: any unguarded touch of a control, the frame or the echo
// bookkeeping is reported. The echoing thread never waits for the editor.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "GuiTestSupport.h"
#include "VGControl.h"
#include "grainDelay.h"

using guitest::FakeDelay;

namespace
{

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
   std::thread echoes(
      [&]
      {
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
   std::thread echoes(
      [&]
      {
         // Host automation of every parameter, the tuning among them (it relabels the keys).
         for (int n = 0; n < 5000; ++n) record->setParameter(record, n % kNumUsedParams, (n % 5) / 4.0f);
         done.store(true);
      });
   runEditor(record, done);
   echoes.join();
   expectControlsShowTheEffect(record, editor);
   record->dispatcher(record, 1, 0, 0, nullptr, 0);
}

} // namespace
