// The editor on a small effect with the granular delay's parameter model,
// opened offscreen through the effect's dispatcher as a host does.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <typeinfo>

#include "GuiTestSupport.h"
#include "VGButtons.h"
#include "VGKnob.h"
#include "VGLabels.h"

using namespace VSTGUI;
using guitest::FakeDelay;
using guitest::hostEvents;

namespace {

class EditorTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      guitest::resetHost();
      effect.reset(new FakeDelay());
      ERect* r = nullptr;
      ASSERT_EQ(1, effect->dispatcher(13, 0, 0, &r, 0));
      ASSERT_NE(nullptr, r);
      ASSERT_EQ(1, effect->dispatcher(14, 0, 0, nullptr, 0));  // no window: offscreen
      effect->dispatcher(19, 0, 0, nullptr, 0);
      frame = effect->gui()->getFrame();
      ASSERT_NE(nullptr, frame);
   }
   void TearDown() override
   {
      effect->dispatcher(15, 0, 0, nullptr, 0);
      EXPECT_EQ(nullptr, effect->gui()->getFrame());
   }
   // The view at a point, the topmost one.
   CView* viewAt(double x, double y)
   {
      for (int i = frame->getNbViews(); i-- > 0;)
         if (frame->getView(i)->getViewSize().pointInside(CPoint(x, y))) return frame->getView(i);
      return nullptr;
   }
   void click(double x, double y, int32_t buttons = kLButton)
   {
      CPoint p(x, y);
      frame->onMouseDown(p, CButtonState(buttons));
      frame->onMouseUp(p, CButtonState(buttons));
   }
   std::unique_ptr<FakeDelay> effect;
   CFrame* frame = nullptr;
};

TEST_F(EditorTest, ReportsItsRectangleAndSetsTheEditorFlag)
{
   ERect* r = nullptr;
   effect->dispatcher(13, 0, 0, &r, 0);
   EXPECT_EQ(0, r->top);
   EXPECT_EQ(0, r->left);
   EXPECT_EQ(290, r->bottom);
   EXPECT_EQ(425, r->right);
   EXPECT_TRUE(effect->getAeffect()->flags & effFlagsHasEditor);
}

TEST_F(EditorTest, OpensTheControlsInOrder)
{
   struct Row
   {
      const char* cls;
      int tag;
      CRect r;
   };
   const Row rows[] = {
      {"VGLogo", 28, CRect(5, 5, 420, 31)},
      {"VGGrommetKnob", 0, CRect(5, 36, 71, 102)},
      {"VGSimpleLabel", 28, CRect(5, 102, 71, 117)},
      {"VGGrommetKnob", 1, CRect(75, 36, 141, 102)},
      {"VGSimpleLabel", 28, CRect(75, 102, 141, 117)},
      {"VGGrommetKnob", 2, CRect(145, 36, 211, 102)},
      {"VGSimpleLabel", 28, CRect(145, 102, 211, 117)},
      {"VGGrommetKnob", 11, CRect(215, 36, 281, 102)},
      {"VGSimpleLabel", 28, CRect(215, 102, 281, 117)},
      {"VGGrommetKnob", 12, CRect(285, 36, 351, 102)},
      {"VGSimpleLabel", 28, CRect(285, 102, 351, 117)},
      {"VGGrommetKnob", 13, CRect(355, 36, 421, 102)},
      {"VGSimpleLabel", 28, CRect(355, 102, 421, 117)},
      {"VGTextButton", 15, CRect(30, 122, 91, 140)},
      {"VGTextButton", 17, CRect(95, 122, 151, 140)},
      {"VGTextButton", 20, CRect(215, 122, 271, 140)},
      {"VGTextButton", 22, CRect(275, 122, 331, 140)},
      {"VGTextButton", 24, CRect(335, 122, 391, 140)},
      {"VGTextButton", 14, CRect(5, 143, 61, 161)},
      {"VGTextButton", 16, CRect(65, 143, 121, 161)},
      {"VGTextButton", 18, CRect(125, 143, 181, 161)},
      {"VGTextButton", 19, CRect(185, 143, 241, 161)},
      {"VGTextButton", 21, CRect(245, 143, 301, 161)},
      {"VGTextButton", 23, CRect(305, 143, 361, 161)},
      {"VGTextButton", 25, CRect(365, 143, 421, 161)},
      {"VGGrommetKnob", 5, CRect(5, 168, 71, 234)},
      {"VGSimpleLabel", 28, CRect(5, 234, 71, 249)},
      {"VGGrommetKnob", 3, CRect(75, 168, 141, 234)},
      {"VGSimpleLabel", 28, CRect(75, 234, 141, 249)},
      {"VGGrommetKnob", 6, CRect(145, 168, 211, 234)},
      {"VGSimpleLabel", 28, CRect(145, 234, 211, 249)},
      {"VGGrommetKnob", 7, CRect(215, 168, 281, 234)},
      {"VGSimpleLabel", 28, CRect(215, 234, 281, 249)},
      {"VGGrommetKnob", 8, CRect(285, 168, 351, 234)},
      {"VGSimpleLabel", 28, CRect(285, 234, 351, 249)},
      {"VGGrommetKnob", 9, CRect(355, 168, 421, 234)},
      {"VGSimpleLabel", 28, CRect(355, 234, 421, 249)},
      {"VGTextButton", 26, CRect(5, 254, 71, 272)},
      {"VGTextButton", 10, CRect(75, 254, 141, 272)},
      {"VGTargetButton", 27, CRect(400, 254, 418, 272)},
      {"VGBottomLabel", 28, CRect(0, 280, 425, 290)},
   };
   ASSERT_EQ(41, frame->getNbViews());
   EXPECT_EQ(kWhiteCColor, frame->getBackgroundColor());
   EXPECT_EQ(CRect(0, 0, 425, 290), frame->getViewSize());
   int knobIndex = 0;
   for (int i = 0; i < 41; ++i)
   {
      SCOPED_TRACE(i);
      const Row& row = rows[i];
      VGControl* c   = dynamic_cast<VGControl*>(frame->getView(i));
      ASSERT_NE(nullptr, c);
      EXPECT_TRUE(c->isTypeOf(row.cls)) << row.cls;
      EXPECT_EQ(row.tag, c->getTag());
      EXPECT_EQ(row.r, c->getViewSize());
      EXPECT_EQ(effect->gui()->getPalette(), c->getPalette());
      const float expected = row.tag < 27 ? effect->getParameter(row.tag) : 1.0f;
      EXPECT_FLOAT_EQ(expected, c->getValue());
      char text[64] = {0};
      if (std::strcmp(row.cls, "VGGrommetKnob") == 0)
      {
         effect->getParameterLabel(row.tag, text);
         EXPECT_STREQ(text, c->getLabel());
         ++knobIndex;
      }
      else if (std::strcmp(row.cls, "VGSimpleLabel") == 0)
      {
         effect->getParameterName(rows[i - 1].tag, text);
         EXPECT_STREQ(text, c->getName());
      }
      else if (std::strcmp(row.cls, "VGTextButton") == 0 && row.tag >= 14 && row.tag <= 25)
      {
         effect->getParameterDisplay(row.tag, text);
         EXPECT_STREQ(text, c->getName());
         EXPECT_STREQ(text, static_cast<VGTextButton*>(c)->getOnName());
      }
   }
   EXPECT_EQ(12, knobIndex);
   EXPECT_STREQ("+ p l i n r a k", static_cast<VGControl*>(frame->getView(0))->getName());
   EXPECT_STREQ("12tet", static_cast<VGControl*>(frame->getView(37))->getName());
   EXPECT_STREQ("just", static_cast<VGTextButton*>(frame->getView(37))->getOnName());
   EXPECT_STREQ("t lock", static_cast<VGTextButton*>(frame->getView(38))->getOnName());
   const CColor defaults[4] = {CColor(50, 50, 50, 255), CColor(80, 140, 100, 255), CColor(80, 80, 150, 255),
                               CColor(0, 0, 0, 255)};
   for (int i = 0; i < 4; ++i) EXPECT_EQ(defaults[i], effect->gui()->getPalette()[i]);
}

TEST_F(EditorTest, EchoesShowTheEffectsValueAtTheNextIdle)
{
   struct Case
   {
      int index;
      float value;
   };
   const Case cases[] = {{0, 0.25f}, {13, 0.75f}, {21, 1.0f}, {10, 1.0f}, {9, 0.0f}};
   frame->redrawDirty();
   for (const Case& c : cases)
   {
      VGControl* control = effect->gui()->getControl(c.index);
      ASSERT_NE(nullptr, control);
      const float before = control->getValue();
      effect->setParameter(c.index, c.value);
      // The echo may come from the audio thread: it leaves the control alone.
      EXPECT_FLOAT_EQ(before, control->getValue()) << c.index;
      EXPECT_FALSE(control->isDirty()) << c.index;
      effect->dispatcher(19, 0, 0, nullptr, 0);
      EXPECT_FLOAT_EQ(c.value, control->getValue()) << c.index;
   }
   // Parameter 4 has no control, 27 and 28 are not parameters: nothing changes.
   EXPECT_EQ(nullptr, effect->gui()->getControl(4));
   const float colour = effect->gui()->getControl(27)->getValue();
   for (int index : {4, 27, 28, -1, 1000}) effect->setParameter(index, 0.125f);
   effect->dispatcher(19, 0, 0, nullptr, 0);
   EXPECT_FLOAT_EQ(colour, effect->gui()->getControl(27)->getValue());
   EXPECT_TRUE(hostEvents().empty());  // echoes are not automation
}

TEST_F(EditorTest, TuningEchoRelabelsTheKeys)
{
   const char* cents[12] = {"0", "100", "200", "300", "400", "500", "600", "700", "800", "900", "1000", "1100"};
   const char* just[12]  = {"1/1", "16/15", "9/8", "6/5", "5/4", "4/3", "7/5", "3/2", "8/5", "5/3", "7/4", "15/8"};
   for (float tuning : {0.0f, 1.0f, 0.0f})
   {
      effect->setParameter(26, tuning);
      effect->dispatcher(19, 0, 0, nullptr, 0);
      EXPECT_FLOAT_EQ(tuning, effect->gui()->getControl(26)->getValue());
      for (int k = 0; k < 12; ++k)
      {
         VGTextButton* key = static_cast<VGTextButton*>(effect->gui()->getControl(14 + k));
         const char* want  = tuning > 0.5f ? just[k] : cents[k];
         EXPECT_STREQ(want, key->getName());
         EXPECT_STREQ(want, key->getOnName());
      }
   }
   EXPECT_TRUE(hostEvents().empty());
}

TEST_F(EditorTest, DragOf66PixelsMovesAKnobFromZeroToOneAsAutomation)
{
   effect->setParameter(13, 0);
   effect->dispatcher(19, 0, 0, nullptr, 0);
   CPoint p(388, 80);
   EXPECT_EQ(kMouseEventHandled, frame->onMouseDown(p, CButtonState(kLButton)));
   for (int y = 79; y >= 14; --y)
   {
      CPoint q(388, y);
      frame->onMouseMoved(q, CButtonState(kLButton));
   }
   CPoint up(388, 14);
   frame->onMouseUp(up, CButtonState(kLButton));
   EXPECT_FLOAT_EQ(1.0f, effect->getParameter(13));
   EXPECT_FLOAT_EQ(1.0f, effect->gui()->getControl(13)->getValue());
   ASSERT_GE(hostEvents().size(), 3u);
   EXPECT_EQ(43, hostEvents().front().opcode);
   EXPECT_EQ(13, hostEvents().front().index);
   EXPECT_EQ(44, hostEvents().back().opcode);
   EXPECT_EQ(13, hostEvents().back().index);
   EXPECT_EQ(66u, hostEvents().size() - 2);  // one automation per pixel
   for (size_t i = 1; i + 1 < hostEvents().size(); ++i)
   {
      EXPECT_EQ(0, hostEvents()[i].opcode);
      EXPECT_EQ(13, hostEvents()[i].index);
   }
   EXPECT_FLOAT_EQ(1.0f, hostEvents()[hostEvents().size() - 2].option);
}

TEST_F(EditorTest, ShiftDragAdjustsFinely)
{
   effect->setParameter(0, 0);
   effect->dispatcher(19, 0, 0, nullptr, 0);
   CPoint p(38, 100);
   frame->onMouseDown(p, CButtonState(kLButton | kShift));
   CPoint q(38, 34);
   frame->onMouseMoved(q, CButtonState(kLButton | kShift));
   frame->onMouseUp(q, CButtonState(kLButton | kShift));
   EXPECT_NEAR(0.2f, effect->getParameter(0), 1e-6f);
}

TEST_F(EditorTest, ClicksReachTheHostInOneEdit)
{
   struct Case
   {
      const char* what;
      double x, y;
      int tag;         // the index the host sees
      float expected;  // the automated value
   };
   const Case cases[] = {
      {"pitch 8 on", 270, 150, 21, 1.0f},
      {"pitch 8 off", 270, 150, 21, 0.0f},
      {"pitch 2 on", 60, 130, 15, 1.0f},
      {"time lock", 100, 260, 10, 1.0f},
      {"title: the blank parameter", 200, 15, 28, 0.0f},
      {"name label: the blank parameter", 30, 110, 28, 0.0f},
      {"credit line: the blank parameter", 200, 285, 28, 0.0f},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      guitest::resetHost();
      click(c.x, c.y);
      ASSERT_EQ(3u, hostEvents().size());
      EXPECT_EQ(43, hostEvents()[0].opcode);
      EXPECT_EQ(0, hostEvents()[1].opcode);
      EXPECT_EQ(44, hostEvents()[2].opcode);
      for (const plinrak::HostCall& e : hostEvents()) EXPECT_EQ(c.tag, e.index);
      EXPECT_FLOAT_EQ(c.expected, hostEvents()[1].option);
      if (c.tag < 27)
      {
         EXPECT_FLOAT_EQ(c.expected, effect->getParameter(c.tag));
      }
   }
   // A right click does nothing.
   guitest::resetHost();
   click(270, 150, kRButton);
   EXPECT_TRUE(hostEvents().empty());
}

TEST_F(EditorTest, TuningClickAutomatesAndRelabels)
{
   // Tuning starts on "just"; the click turns it to 12tet.
   click(30, 260);
   ASSERT_EQ(3u, hostEvents().size());
   EXPECT_EQ(26, hostEvents()[1].index);
   EXPECT_FLOAT_EQ(0.0f, hostEvents()[1].option);
   EXPECT_STREQ("0", effect->gui()->getControl(14)->getName());
   EXPECT_STREQ("1100", effect->gui()->getControl(25)->getName());
   click(30, 260);
   EXPECT_STREQ("1/1", effect->gui()->getControl(14)->getName());
   EXPECT_STREQ("15/8", static_cast<VGTextButton*>(effect->gui()->getControl(25))->getOnName());
}

TEST_F(EditorTest, ColourSchemeRecoloursWithoutAutomation)
{
   CColor* palette          = effect->gui()->getPalette();
   const CColor defaults[4] = {palette[0], palette[1], palette[2], palette[3]};
   frame->redrawDirty();
   // The first click turns the button off: the default palette again.
   click(409, 263);
   ASSERT_EQ(2u, hostEvents().size());
   EXPECT_EQ(43, hostEvents()[0].opcode);
   EXPECT_EQ(44, hostEvents()[1].opcode);
   EXPECT_EQ(27, hostEvents()[0].index);
   for (int i = 0; i < 4; ++i) EXPECT_EQ(defaults[i], palette[i]);
   // The whole panel is redrawn in the new colours, down to the credit line.
   EXPECT_EQ(CRect(0, 0, 425, 290), frame->getInvalidRect());
   std::srand(7);
   click(409, 263);
   EXPECT_NE(defaults[1], palette[1]);
   for (int i = 0; i < 3; ++i)
   {
      EXPECT_EQ(255, palette[i].alpha);
      EXPECT_LT(palette[i].red, 255);
      EXPECT_LT(palette[i].green, 255);
      EXPECT_LT(palette[i].blue, 255);
   }
   EXPECT_EQ(CColor(0, 0, 0, 255), palette[3]);
   for (const plinrak::HostCall& e : hostEvents()) EXPECT_NE(0, e.opcode);
   // The next open starts from the default palette.
   effect->dispatcher(15, 0, 0, nullptr, 0);
   effect->dispatcher(14, 0, 0, nullptr, 0);
   frame = effect->gui()->getFrame();
   for (int i = 0; i < 4; ++i) EXPECT_EQ(defaults[i], palette[i]);
}

// A hash of the back buffer's pixels inside r.
uint64_t pixelsIn(CFrame* frame, const CRect& r)
{
   uint64_t h = 1469598103934665603ull;
   for (int y = static_cast<int>(r.top); y < static_cast<int>(r.bottom); ++y)
      for (int x = static_cast<int>(r.left); x < static_cast<int>(r.right); ++x)
      {
         const CColor c = guitest::Canvas::pixelOf(frame->getBackBuffer(), x, y);
         h              = (h ^ (uint64_t(c.red) << 16 | uint64_t(c.green) << 8 | c.blue)) * 1099511628211ull;
      }
   return h;
}

TEST_F(EditorTest, TheEchoDrawsNothingTheIdleRedrawsWhatChanged)
{
   frame->redrawDirty();
   for (int i = 0; i < frame->getNbViews(); ++i) EXPECT_FALSE(frame->getView(i)->isDirty()) << i;
   VGControl* knob    = effect->gui()->getControl(2);
   const CRect area   = knob->getViewSize();
   const uint64_t old = pixelsIn(frame, area);
   effect->setParameter(2, 0.9f);
   EXPECT_FALSE(knob->isDirty());
   EXPECT_EQ(old, pixelsIn(frame, area));
   effect->dispatcher(19, 0, 0, nullptr, 0);
   EXPECT_FLOAT_EQ(0.9f, knob->getValue());
   EXPECT_FALSE(knob->isDirty());
   EXPECT_NE(old, pixelsIn(frame, area));
}

TEST(EditorLifecycleTest, EchoesToAClosedEditorDoNothing)
{
   FakeDelay effect;
   for (int i = 0; i < 30; ++i) effect.setParameter(i, 0.5f);  // never opened
   effect.dispatcher(14, 0, 0, nullptr, 0);
   effect.dispatcher(15, 0, 0, nullptr, 0);
   for (int i = 0; i < 30; ++i) effect.setParameter(i, 0.25f);  // closed again
   EXPECT_EQ(nullptr, effect.gui()->getControl(0));
   // The next open reads the values the effect holds now.
   effect.dispatcher(14, 0, 0, nullptr, 0);
   EXPECT_FLOAT_EQ(0.25f, effect.gui()->getControl(0)->getValue());
   effect.dispatcher(15, 0, 0, nullptr, 0);
}

TEST(EditorLifecycleTest, EchoesFromAnotherThreadDuringOpenAndClose)
{
   // MIDI reaches setParameter on the audio thread while the user interface
   // thread opens, idles and closes the editor; the sanitizer build sees any
   // use of a released control.
   FakeDelay effect;
   std::atomic<bool> stop(false);
   std::thread audio([&] {
      unsigned n = 0;
      while (!stop.load())
      {
         const int index = static_cast<int>(n % 27);
         effect.setParameter(index, (n % 7) / 6.0f);
         ++n;
      }
   });
   for (int round = 0; round < 200; ++round)
   {
      effect.dispatcher(14, 0, 0, nullptr, 0);
      effect.dispatcher(19, 0, 0, nullptr, 0);
      effect.dispatcher(15, 0, 0, nullptr, 0);
   }
   stop.store(true);
   audio.join();
   // After the thread is gone, an idle shows exactly the effect's values.
   effect.dispatcher(14, 0, 0, nullptr, 0);
   effect.setParameter(26, 0);
   effect.dispatcher(19, 0, 0, nullptr, 0);
   for (int i = 0; i < 27; ++i)
   {
      if (effect.gui()->getControl(i))
      {
         EXPECT_FLOAT_EQ(effect.getParameter(i), effect.gui()->getControl(i)->getValue()) << i;
      }
   }
   EXPECT_STREQ("700", effect.gui()->getControl(21)->getName());
   effect.dispatcher(15, 0, 0, nullptr, 0);
}

// An echo from another thread while open reads the values cannot take the
// editor's lock; it must still reach its control at the first idle.
TEST(EditorLifecycleTest, AnEchoWhileOpenReadsTheValuesShowsAtTheFirstIdle)
{
   class EchoDuringOpen : public FakeDelay
   {
   public:
      float getParameter(int32_t index) override
      {
         // The last knob is read after the time knob: change the time then.
         if (index == kGReversal && armed)
         {
            armed = false;
            std::thread other([this] { setParameter(kTime, 0.125f); });
            other.join();
         }
         return FakeDelay::getParameter(index);
      }
      bool armed = false;
   };
   EchoDuringOpen effect;
   effect.setParameter(kTime, 0.5f);
   effect.armed = true;
   effect.dispatcher(14, 0, 0, nullptr, 0);
   ASSERT_FALSE(effect.armed);
   EXPECT_FLOAT_EQ(0.5f, effect.gui()->getControl(kTime)->getValue());  // read before the change
   effect.dispatcher(19, 0, 0, nullptr, 0);
   EXPECT_FLOAT_EQ(0.125f, effect.gui()->getControl(kTime)->getValue());
   effect.dispatcher(15, 0, 0, nullptr, 0);
}

TEST(EditorLifecycleTest, OpenAndCloseInAnyOrder)
{
   FakeDelay effect;
   effect.dispatcher(15, 0, 0, nullptr, 0);  // close before any open
   effect.dispatcher(19, 0, 0, nullptr, 0);  // idle while closed
   EXPECT_EQ(1, effect.dispatcher(14, 0, 0, nullptr, 0));
   EXPECT_EQ(1, effect.dispatcher(14, 0, 0, nullptr, 0));  // a second open replaces the frame
   EXPECT_EQ(41, effect.gui()->getFrame()->getNbViews());
   effect.dispatcher(15, 0, 0, nullptr, 0);
   effect.dispatcher(15, 0, 0, nullptr, 0);
   EXPECT_EQ(nullptr, effect.gui()->getFrame());
}

TEST(EditorLifecycleTest, DeletingTheEffectWithTheEditorOpenReleasesIt)
{
   FakeDelay* effect = new FakeDelay();
   effect->dispatcher(14, 0, 0, nullptr, 0);
   delete effect;  // the sanitizer build reports a leaked frame
   SUCCEED();
}

}  // namespace
