// The editor of the real +plinrak effect, driven through the effect's
// record as a host drives it: the editor opcodes, automation from the host,
// MIDI echoes, and a rendering compared with the reviewed reference image.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "GuiTestSupport.h"
#include "VGButtons.h"
#include "VGKnob.h"
#include "grainDelay.h"

using namespace VSTGUI;
using guitest::Canvas;
using guitest::hostEvents;
using guitest::recordingHost;

namespace {

const int32_t kPitch8 = kPitch1 + 7;

class PlinrakEditorTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      guitest::resetHost();
      effect = createEffectInstance(recordingHost);
      ASSERT_NE(nullptr, effect);
      record = effect->getAeffect();
      ASSERT_EQ(1, record->dispatcher(record, 14, 0, 0, nullptr, 0));
      record->dispatcher(record, 19, 0, 0, nullptr, 0);
      editor = static_cast<grainDelayEditor*>(effect->getEditor());
      ASSERT_NE(nullptr, editor);
      frame = editor->getFrame();
      ASSERT_NE(nullptr, frame);
   }
   void TearDown() override
   {
      record->dispatcher(record, 15, 0, 0, nullptr, 0);
      record->dispatcher(record, 1, 0, 0, nullptr, 0);
   }
   AudioEffect* effect      = nullptr;
   AEffect* record          = nullptr;
   grainDelayEditor* editor = nullptr;
   CFrame* frame            = nullptr;
};

TEST_F(PlinrakEditorTest, TheEffectCarriesItsEditor)
{
   EXPECT_TRUE(record->flags & effFlagsHasEditor);
   ERect* r = nullptr;
   EXPECT_EQ(1, record->dispatcher(record, 13, 0, 0, &r, 0));
   ASSERT_NE(nullptr, r);
   EXPECT_EQ(290, r->bottom);
   EXPECT_EQ(425, r->right);
   EXPECT_EQ(41, frame->getNbViews());
}

TEST_F(PlinrakEditorTest, ControlsShowTheDefaultProgram)
{
   char text[600];
   static_cast<VGGrommetKnob*>(editor->getControl(kTime))->valueText(text, sizeof(text));
   EXPECT_STREQ("832.6 ms", text);
   static_cast<VGGrommetKnob*>(editor->getControl(kFilterFreq))->valueText(text, sizeof(text));
   EXPECT_STREQ("20.0 kHz ", text);
   EXPECT_STREQ("time", static_cast<VGControl*>(frame->getView(2))->getName());
   EXPECT_STREQ("1/1", editor->getControl(kPitch1)->getName());
   EXPECT_STREQ("3/2", editor->getControl(kPitch8)->getName());
   EXPECT_FLOAT_EQ(1.0f, editor->getControl(kPitch1)->getValue());
   EXPECT_FLOAT_EQ(0.0f, editor->getControl(kPitch8)->getValue());
}

TEST_F(PlinrakEditorTest, HostAutomationAndProgramChangesEcho)
{
   record->setParameter(record, kTime, 0.25f);
   record->dispatcher(record, 19, 0, 0, nullptr, 0);
   EXPECT_FLOAT_EQ(0.25f, editor->getControl(kTime)->getValue());
   record->setParameter(record, kTuning, 0.0f);
   record->dispatcher(record, 19, 0, 0, nullptr, 0);
   EXPECT_FLOAT_EQ(0.0f, editor->getControl(kTuning)->getValue());
   EXPECT_STREQ("700", editor->getControl(kPitch8)->getName());
   // A program change pushes every value, the tuning last: the keys read just again.
   record->dispatcher(record, 2, 0, 1, nullptr, 0);
   record->dispatcher(record, 19, 0, 0, nullptr, 0);
   EXPECT_FLOAT_EQ(1.0f, editor->getControl(kTuning)->getValue());
   EXPECT_STREQ("3/2", editor->getControl(kPitch8)->getName());
   EXPECT_FLOAT_EQ(0.6f, editor->getControl(kTime)->getValue());
}

TEST_F(PlinrakEditorTest, MidiNotesLightTheKeys)
{
   VstMidiEvent on  = plinrak::MidiEvent(0x90, 67, 100);  // G: pitch 8
   VstEvents events = {};
   events.numEvents = 1;
   events.events[0] = reinterpret_cast<VstEvent*>(&on);
   record->dispatcher(record, 25, 0, 0, &events, 0);
   EXPECT_FLOAT_EQ(0.0f, editor->getControl(kPitch8)->getValue());  // shown by the idle, not the audio thread
   record->dispatcher(record, 19, 0, 0, nullptr, 0);
   EXPECT_FLOAT_EQ(1.0f, editor->getControl(kPitch8)->getValue());
   EXPECT_TRUE(hostEvents().empty());  // MIDI is not automation
}

TEST_F(PlinrakEditorTest, PitchKeyClickIsAutomationWithinAnEdit)
{
   CPoint p(270, 150);
   frame->onMouseDown(p, CButtonState(kLButton));
   ASSERT_EQ(3u, hostEvents().size());
   EXPECT_EQ(43, hostEvents()[0].opcode);
   EXPECT_EQ(0, hostEvents()[1].opcode);
   EXPECT_EQ(44, hostEvents()[2].opcode);
   EXPECT_EQ(kPitch8, hostEvents()[1].index);
   EXPECT_FLOAT_EQ(1.0f, hostEvents()[1].option);
   EXPECT_FLOAT_EQ(1.0f, record->getParameter(record, kPitch8));
}

TEST_F(PlinrakEditorTest, KnobDragReachesTheEffect)
{
   CPoint p(38, 100);
   record->setParameter(record, kTime, 0.0f);
   record->dispatcher(record, 19, 0, 0, nullptr, 0);
   frame->onMouseDown(p, CButtonState(kLButton));
   CPoint q(38, 34);
   frame->onMouseMoved(q, CButtonState(kLButton));
   frame->onMouseUp(q, CButtonState(kLButton));
   EXPECT_FLOAT_EQ(1.0f, record->getParameter(record, kTime));
   char text[64] = {0};
   record->dispatcher(record, 7, 0, 0, text, 0);
   EXPECT_STREQ("10000.0", text);
}

// The whole editor, drawn offscreen, against the reference image a person
// has looked at. Fonts and anti-aliasing may move a few edge pixels.
TEST_F(PlinrakEditorTest, RenderingMatchesTheReviewedReference)
{
   const std::string out = ::testing::TempDir() + "plinrak_editor.png";
   ASSERT_TRUE(frame->writePNG(out.c_str()));
   const std::string refPath = std::string(PLINRAK_GUI_TEST_DATA) + "/editor.png";
   cairo_surface_t* ref      = cairo_image_surface_create_from_png(refPath.c_str());
   ASSERT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_status(ref)) << refPath;
   ASSERT_EQ(425, cairo_image_surface_get_width(ref));
   ASSERT_EQ(290, cairo_image_surface_get_height(ref));
   const int differ = Canvas::differingPixels(ref, frame->getBackBuffer(), 24);
   cairo_surface_destroy(ref);
   EXPECT_LT(differ, 425 * 290 / 100) << "rendering written to " << out;
   // A few probes that do not depend on fonts: the title band, a lit key's
   // lamp (pitch 1), an unlit one (pitch 8), the credit line's background.
   auto px = [&](int x, int y) { return Canvas::pixelOf(frame->getBackBuffer(), x, y); };
   EXPECT_EQ(CColor(80, 80, 150, 255), px(52, 152));
   EXPECT_EQ(CColor(152, 152, 152, 255), px(292, 152));
   EXPECT_EQ(CColor(239, 232, 229, 255), px(2, 282));
}

// The shipped module, loaded as a host loads it, opens its editor offscreen.
TEST(PlinrakModuleEditorTest, EditorOpcodesThroughTheLoadedModule)
{
   plinrak::PluginModule module;
   // Unloaded at the end, so the module's own font faces go back to cairo
   // before the test program resets cairo's caches.
   ASSERT_TRUE(module.Load(PLINRAK_MODULE, false)) << module.Error();
   AEffect* e = module.Create(recordingHost);
   ASSERT_NE(nullptr, e);
   EXPECT_TRUE(e->flags & effFlagsHasEditor);
   ERect* r = nullptr;
   EXPECT_EQ(1, e->dispatcher(e, 13, 0, 0, &r, 0));
   ASSERT_NE(nullptr, r);
   EXPECT_EQ(425, r->right - r->left);
   EXPECT_EQ(290, r->bottom - r->top);
   for (int round = 0; round < 3; ++round)
   {
      EXPECT_EQ(1, e->dispatcher(e, 14, 0, 0, nullptr, 0));
      e->setParameter(e, kTuning, round % 2 ? 1.0f : 0.0f);  // echo with relabelling while open
      e->dispatcher(e, 19, 0, 0, nullptr, 0);
      e->dispatcher(e, 15, 0, 0, nullptr, 0);
   }
   e->setParameter(e, kTime, 0.5f);  // echo while closed
   e->dispatcher(e, 1, 0, 0, nullptr, 0);
}

}  // namespace
