// The VG controls on their own: mouse handling, value texts, drawing
// structure (recorded calls and probe pixels), bounded texts and copies.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CFrame.h"
#include "ControlsTestSupport.h"
#include "VGButtons.h"
#include "VGKnob.h"
#include "VGLabels.h"

using namespace VSTGUI;
using controlstest::Held;
using controlstest::kPalette;
using controlstest::Listener;
using guitest::Canvas;
using guitest::RecordingContext;

namespace {

class ControlsTest : public controlstest::ControlFixture
{};

TEST_F(ControlsTest, KnobDragFollowsDistanceAndZoom)
{
   struct Case
   {
      const char* what;
      float start;
      double dx, dy;  // pointer movement, screen coordinates
      int32_t modifiers;
      float expected;
   };
   const Case cases[] = {
      {"66 px up covers the range", 0, 0, -66, 0, 1},
      {"66 px right covers the range", 0, 66, 0, 0, 1},
      {"33 px up is half", 0, 0, -33, 0, 0.5f},
      {"down lowers", 1, 0, 33, 0, 0.5f},
      {"beyond the range stops at the maximum", 0.5f, 0, -200, 0, 1},
      {"below the range stops at the minimum", 0.5f, -100, 100, 0, 0},
      {"zoom: 66 px is a fifth", 0, 0, -66, kZoomModifier, 0.2f},
      {"up and left cancel", 0.5f, -20, -20, 0, 0.5f},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      Held<VGGrommetKnob> knob(new VGGrommetKnob(CRect(5, 36, 71, 102), &listener, 0, palette, nullptr));
      knob->setValue(c.start);
      CPoint p(38, 70);
      const CButtonState held(kLButton | c.modifiers);
      EXPECT_EQ(kMouseEventHandled, knob->onMouseDown(p, held));
      CPoint q(p.x + c.dx, p.y + c.dy);
      EXPECT_EQ(kMouseEventHandled, knob->onMouseMoved(q, held));
      EXPECT_EQ(kMouseEventHandled, knob->onMouseUp(q, held));
      EXPECT_FLOAT_EQ(c.expected, knob->getValue());
   }
}

TEST_F(ControlsTest, KnobModifierChangeMidDragDoesNotJump)
{
   Held<VGGrommetKnob> knob(new VGGrommetKnob(CRect(5, 36, 71, 102), &listener, 0, palette, nullptr));
   knob->setValue(0);
   CPoint p(38, 70);
   knob->onMouseDown(p, CButtonState(kLButton));
   CPoint half(38, 37);  // 33 px up
   knob->onMouseMoved(half, CButtonState(kLButton));
   EXPECT_FLOAT_EQ(0.5f, knob->getValue());
   // Shift pressed one pixel further: the value is where the coarse drag put it...
   CPoint pressed(38, 36);
   knob->onMouseMoved(pressed, CButtonState(kLButton | kShift));
   EXPECT_NEAR(34 / 66.0f, knob->getValue(), 1e-5f);
   // ...and moves a fifth as fast from there.
   CPoint further(38, 3);
   knob->onMouseMoved(further, CButtonState(kLButton | kShift));
   EXPECT_NEAR(34 / 66.0f + 33 / 330.0f, knob->getValue(), 1e-5f);
   // Shift released: the step of the release still counts finely, then the
   // coarse steps resume from there.
   CPoint released(38, 2);
   knob->onMouseMoved(released, CButtonState(kLButton));
   EXPECT_NEAR(34 / 66.0f + 34 / 330.0f, knob->getValue(), 1e-5f);
   CPoint coarse(38, 1);
   knob->onMouseMoved(coarse, CButtonState(kLButton));
   EXPECT_NEAR(34 / 66.0f + 34 / 330.0f + 1 / 66.0f, knob->getValue(), 1e-5f);
}

TEST_F(ControlsTest, KnobPressAcceptsLeftButtonAlone)
{
   struct Case
   {
      int32_t buttons;
      CMouseEventResult expected;
      const char* log;
   };
   const Case cases[] = {
      {kRButton, kMouseEventNotHandled, ""},
      {kLButton | kRButton, kMouseEventNotHandled, ""},
      {kMButton, kMouseEventNotHandled, ""},
      {kLButton, kMouseEventHandled, "begin "},
      // The default-value modifier resets and ends the edit at once.
      {kLButton | kDefaultValueModifier, kMouseDownEventHandledButDontNeedMovedOrUpEvents, "begin v0.50 end "},
   };
   for (const Case& c : cases)
   {
      Listener l;
      Held<VGGrommetKnob> knob(new VGGrommetKnob(CRect(0, 0, 66, 66), &l, 3, palette, nullptr));
      knob->setValue(0.25f);
      CPoint p(30, 30);
      EXPECT_EQ(c.expected, knob->onMouseDown(p, CButtonState(c.buttons))) << c.buttons;
      EXPECT_EQ(c.log, l.log) << c.buttons;
   }
}

TEST_F(ControlsTest, ButtonsAndLabelsToggleOnLeftClickInOneEdit)
{
   std::vector<VGControl*> controls = {
      new VGTextButton(CRect(0, 0, 56, 18), &listener, 14, palette),
      new VGTargetButton(CRect(0, 0, 18, 18), &listener, 27, palette),
      new VGLogo(CRect(0, 0, 415, 26), &listener, 28, palette),
      new VGSimpleLabel(CRect(0, 0, 66, 15), &listener, 28, palette),
      new VGBottomLabel(CRect(0, 0, 425, 10), &listener, 28, palette),
   };
   for (VGControl* c : controls)
   {
      SCOPED_TRACE(typeid(*c).name());
      listener.log.clear();
      EXPECT_FLOAT_EQ(1.0f, c->getValue());  // every control starts at 1
      CPoint p(2, 2);
      EXPECT_EQ(kMouseEventNotHandled, c->onMouseDown(p, CButtonState(kRButton)));
      EXPECT_EQ("", listener.log);
      EXPECT_EQ(kMouseDownEventHandledButDontNeedMovedOrUpEvents, c->onMouseDown(p, CButtonState(kLButton)));
      EXPECT_EQ("begin v0.00 end ", listener.log);
      c->onMouseDown(p, CButtonState(kLButton));
      EXPECT_FLOAT_EQ(1.0f, c->getValue());
      // A value between the ends goes to the maximum first.
      c->setValue(0.5f);
      c->onMouseDown(p, CButtonState(kLButton));
      EXPECT_FLOAT_EQ(1.0f, c->getValue());
      c->forget();
   }
}

TEST_F(ControlsTest, GrommetKnobTextWithoutEffect)
{
   struct Case
   {
      float min, max, value;
      bool ratio, integer, logarithmic;
      const char* label;
      const char* expected;
   };
   const Case cases[] = {
      {0, 100, 0.25f, false, false, false, "%", "25.0 %"}, {0, 10, 0.25f, false, false, false, "x", "2.50 x"},
      {-4, 4, 0, true, false, false, "", "5.0:1 "},        {-4, 4, 1, true, false, false, "", "1:5.0 "},
      {0, 10, 0.37f, false, true, false, "st", "3.00 st"}, {1, 1024, 0.5f, false, false, true, "Hz", "32.0 Hz"},
      {1, 4, 0.5f, false, false, true, "", "2.00 "},       {0.25f, 1, 0.1f, false, false, true, "", "0.287 "},
   };
   for (const Case& c : cases)
   {
      Held<VGGrommetKnob> knob(new VGGrommetKnob(CRect(0, 0, 66, 66), nullptr, 0, palette, nullptr));
      knob->setMinValue(c.min);
      knob->setMaxValue(c.max);
      knob->setRatio(c.ratio);
      knob->setInteger(c.integer);
      knob->setLog(c.logarithmic);
      knob->setLabel(c.label);
      knob->setValue(c.value);
      char text[600];
      knob->valueText(text, sizeof(text));
      EXPECT_STREQ(c.expected, text);
   }
}

TEST_F(ControlsTest, IntegerKnobSnapsItsValueToTheShownNumber)
{
   Held<VGGrommetKnob> knob(new VGGrommetKnob(CRect(0, 0, 66, 66), nullptr, 0, palette, nullptr));
   knob->setMinValue(0);
   knob->setMaxValue(10);
   knob->setInteger(true);
   knob->setValue(0.37f);
   char text[600];
   knob->valueText(text, sizeof(text));
   EXPECT_FLOAT_EQ(0.3f, knob->getValue());
}

TEST_F(ControlsTest, TextButtonShowsNameOrOnNameWithItsLamp)
{
   struct Case
   {
      float value;
      const char* text;
      bool lit;
   };
   const Case cases[] = {{0.5f, "off", false}, {0.0f, "off", false}, {0.51f, "on", true}, {1.0f, "on", true}};
   for (const Case& c : cases)
   {
      Held<VGTextButton> b(new VGTextButton(CRect(0, 0, 56, 18), nullptr, 14, palette));
      b->setName("off");
      b->setOnName("on");
      b->setValue(c.value);
      Canvas canvas(56, 18);
      RecordingContext ctx(canvas.cr);
      b->draw(&ctx);
      auto strings = ctx.of("string");
      ASSERT_EQ(1u, strings.size());
      EXPECT_EQ(c.text, strings[0].text);
      EXPECT_EQ(kPalette[3], strings[0].font);
      // The lamp: a 8-pixel square inset 5 from the right, top and bottom.
      const CRect lamp(43, 5, 51, 13);
      EXPECT_EQ(lamp, b->getLampRect());
      bool found = false;
      for (const auto& e : ctx.of("ellipse"))
      {
         if (e.r != lamp) continue;
         found              = true;
         const CColor fill  = c.lit ? kPalette[2] : CColor(152, 152, 152, 255);
         const CColor frame = c.lit ? CColor(40, 40, 75, 255) : kPalette[0];
         EXPECT_EQ(fill, e.fill);
         EXPECT_EQ(frame, e.frame);
      }
      EXPECT_TRUE(found);
      EXPECT_FALSE(b->isDirty());
   }
}

TEST_F(ControlsTest, GrommetKnobArcCapsAndMarkerAgree)
{
   // For each value: the track arc, its two end caps and the marker in the gap.
   for (float v : {0.0f, 0.25f, 0.5f, 1.0f})
   {
      SCOPED_TRACE(v);
      Held<VGGrommetKnob> knob(new VGGrommetKnob(CRect(0, 0, 66, 66), nullptr, 0, palette, nullptr));
      knob->setValue(v);
      Canvas canvas(66, 66);
      RecordingContext ctx(canvas.cr);
      knob->draw(&ctx);
      auto arcs = ctx.of("arc");
      ASSERT_EQ(1u, arcs.size());
      const float a = v * 300 - 120;
      auto wrap     = [](float x) { return x < 0 ? x + 360 : (x > 360 ? x - 360 : x); };
      EXPECT_FLOAT_EQ(wrap(60 - a), arcs[0].start);
      EXPECT_FLOAT_EQ(wrap(360 - a), arcs[0].end);
      EXPECT_EQ(kPalette[1], arcs[0].fill);

      // R = 1..65, ring width u = 8: caps are 8-pixel circles on the ring's
      // middle line, 28 pixels from the centre (give or take the rounding).
      auto ellipses = ctx.of("ellipse");
      ASSERT_GE(ellipses.size(), 5u);
      const CPoint centre(33, 33);
      auto angleOf = [&](const CRect& r) {
         const CPoint c = r.getCenter();
         double deg     = std::atan2(c.x - centre.x, centre.y - c.y) * 180 / M_PI;  // clockwise from the top
         return deg < 0 ? deg + 360 : deg;
      };
      std::vector<double> capAngles;
      for (const auto& e : ellipses)
      {
         if (e.r.getWidth() != 8) continue;
         const CPoint c = e.r.getCenter();
         EXPECT_NEAR(28, std::hypot(c.x - centre.x, c.y - centre.y), 1.0);
         capAngles.push_back(angleOf(e.r));
      }
      ASSERT_EQ(3u, capAngles.size());
      auto near = [](double got, double want) {
         double d = std::fabs(got - want);
         if (d > 180) d = 360 - d;
         return d < 3;
      };
      EXPECT_TRUE(near(capAngles[0], wrap(a))) << capAngles[0];
      EXPECT_TRUE(near(capAngles[1], wrap(a + 300))) << capAngles[1];
      EXPECT_TRUE(near(capAngles[2], wrap(a + 330))) << capAngles[2];
      EXPECT_EQ(kPalette[2], ellipses.back().r == CRect() ? CColor() : ctx.of("ellipse")[3].fill);
   }
}

TEST_F(ControlsTest, GrommetKnobPixelsShowRingGapAndMarker)
{
   // v = 0.5: the marker sits at the top, in the gap; the ring runs round the rest.
   Held<VGGrommetKnob> knob(new VGGrommetKnob(CRect(0, 0, 66, 66), nullptr, 0, palette, nullptr));
   knob->setValue(0.5f);
   Canvas canvas(66, 66);
   CDrawContext ctx(canvas.cr);
   knob->draw(&ctx);
   EXPECT_EQ(kPalette[2], canvas.pixel(33, 5));    // marker, top
   EXPECT_EQ(kPalette[1], canvas.pixel(33, 61));   // ring, bottom
   EXPECT_EQ(kPalette[1], canvas.pixel(5, 33));    // ring, left
   EXPECT_EQ(kPalette[1], canvas.pixel(61, 33));   // ring, right
   EXPECT_EQ(kWhiteCColor, canvas.pixel(25, 5));   // gap beside the marker
   EXPECT_EQ(kWhiteCColor, canvas.pixel(33, 14));  // between ring and centre disc
}

TEST_F(ControlsTest, FontFitsWidthOrHeightAndSurvivesEmptyText)
{
   Held<VGSimpleLabel> label(new VGSimpleLabel(CRect(0, 0, 66, 15), nullptr, 28, palette));
   Canvas canvas(66, 15);
   RecordingContext ctx(canvas.cr);
   struct Case
   {
      const char* text;
      double w, h;
   };
   const Case cases[] = {{"", 66, 15}, {"", 0, 0}, {"g start vari", 66, 15}, {"x", 66, 15}, {"wide text", 0, 15}};
   for (const Case& c : cases)
   {
      label->adjustFontSize(&ctx, c.text, c.w, c.h);
      const double byHeight = static_cast<int>(c.h / 140 * 128);
      EXPECT_LE(ctx.getFontSize(), byHeight) << c.text;
      EXPECT_GE(ctx.getFontSize(), 0) << c.text;
      if (*c.text && c.w > 0)
      {
         // Fitted text is no wider than the room it was fitted to.
         EXPECT_LE(ctx.getStringWidth(c.text), c.w + 1) << c.text;
      }
   }
   // Drawing an empty name is harmless and draws no text.
   label->setName("");
   label->draw(&ctx);
   EXPECT_EQ(cairo_status(canvas.cr), CAIRO_STATUS_SUCCESS);
}

TEST_F(ControlsTest, TextsAreCutTo255Characters)
{
   Held<VGTextButton> b(new VGTextButton(CRect(0, 0, 56, 18), nullptr, 14, palette));
   const std::string longText(1000, 'k');
   b->setName(longText.c_str());
   b->setLabel(longText.c_str());
   b->setOnName(longText.c_str());
   EXPECT_EQ(255u, std::strlen(b->getName()));
   EXPECT_EQ(255u, std::strlen(b->getLabel()));
   EXPECT_EQ(255u, std::strlen(b->getOnName()));
   b->setName(nullptr);
   EXPECT_STREQ("", b->getName());
}

TEST_F(ControlsTest, CopiesKeepEverythingAndKnowTheirClass)
{
   struct Case
   {
      VGControl* control;
      const char* className;
   };
   const Case cases[] = {
      {new VGGrommetKnob(CRect(1, 2, 67, 68), &listener, 7, palette, nullptr), "VGGrommetKnob"},
      {new VGTextButton(CRect(1, 2, 57, 20), &listener, 14, palette), "VGTextButton"},
      {new VGTargetButton(CRect(1, 2, 19, 20), &listener, 27, palette), "VGTargetButton"},
      {new VGLogo(CRect(1, 2, 416, 28), &listener, 28, palette), "VGLogo"},
      {new VGSimpleLabel(CRect(1, 2, 67, 17), &listener, 28, palette), "VGSimpleLabel"},
      {new VGBottomLabel(CRect(1, 2, 426, 12), &listener, 28, palette), "VGBottomLabel"},
   };
   const char* all[] = {"VGGrommetKnob", "VGTextButton", "VGTargetButton", "VGLogo", "VGSimpleLabel", "VGBottomLabel"};
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.className);
      c.control->setName("a name");
      c.control->setLabel("a label");
      c.control->setValue(0.3f);
      c.control->setMaxValue(9);
      VGControl* copy = dynamic_cast<VGControl*>(c.control->newCopy());
      ASSERT_NE(nullptr, copy);
      EXPECT_EQ(typeid(*c.control), typeid(*copy));
      EXPECT_STREQ("a name", copy->getName());
      EXPECT_STREQ("a label", copy->getLabel());
      EXPECT_FLOAT_EQ(0.3f, copy->getValue());
      EXPECT_FLOAT_EQ(9, copy->getMaxValue());
      EXPECT_EQ(c.control->getTag(), copy->getTag());
      EXPECT_EQ(c.control->getViewSize(), copy->getViewSize());
      EXPECT_EQ(palette, copy->getPalette());
      for (const char* name : all) EXPECT_EQ(std::strcmp(name, c.className) == 0, copy->isTypeOf(name)) << name;
      EXPECT_TRUE(copy->isTypeOf("CControl"));
      EXPECT_TRUE(copy->isTypeOf("CView"));
      copy->forget();
      c.control->forget();
   }
}

TEST_F(ControlsTest, PaletteChangeRecoloursAtNextDraw)
{
   Held<VGTargetButton> b(new VGTargetButton(CRect(0, 0, 18, 18), nullptr, 27, palette));
   Canvas canvas(18, 18);
   {
      CDrawContext ctx(canvas.cr);
      b->draw(&ctx);
   }
   EXPECT_EQ(kPalette[2], canvas.pixel(9, 9));  // lit centre
   EXPECT_EQ(kPalette[1], canvas.pixel(2, 9));  // outer ring
   palette[2] = CColor(200, 10, 10, 255);
   {
      CDrawContext ctx(canvas.cr);
      b->draw(&ctx);
   }
   EXPECT_EQ(palette[2], canvas.pixel(9, 9));
}

TEST(DrawContextTest, ArcAnglesStartAtTheTopAndRunCounterClockwise)
{
   // A filled arc over 0,0,100,100; probes 30 pixels from the centre.
   struct Case
   {
      float start, end;
      int insideX, insideY;    // a point the slice covers
      int outsideX, outsideY;  // a point it leaves white
   };
   const Case cases[] = {
      {0, 90, 30, 30, 70, 30},     // top to the left: upper-left quarter
      {90, 180, 30, 70, 70, 70},   // left to the bottom: lower-left quarter
      {270, 360, 70, 30, 30, 30},  // right to the top: upper-right quarter
      {300, 60, 50, 20, 50, 80},   // through the top: the wrap runs over 360
      {180, 120, 80, 50, 35, 76},  // 300 degrees from the bottom, leaving the gap at the lower left
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(std::to_string(c.start) + " to " + std::to_string(c.end));
      Canvas canvas(100, 100);
      CDrawContext ctx(canvas.cr);
      ctx.setFillColor(kWhiteCColor);
      ctx.drawRect(CRect(0, 0, 100, 100), kDrawFilled);
      ctx.setFillColor(kBlackCColor);
      ctx.drawArc(CRect(0, 0, 100, 100), c.start, c.end, kDrawFilled);
      EXPECT_EQ(kBlackCColor, canvas.pixel(c.insideX, c.insideY));
      EXPECT_EQ(kWhiteCColor, canvas.pixel(c.outsideX, c.outsideY));
   }
}

TEST(DrawContextTest, OutlinesLieInsideTheRectangle)
{
   Canvas canvas(20, 20);
   CDrawContext ctx(canvas.cr);
   ctx.setFillColor(kWhiteCColor);
   ctx.drawRect(CRect(0, 0, 20, 20), kDrawFilled);
   ctx.setDrawMode(kAliasing);
   ctx.setFrameColor(kBlackCColor);
   ctx.drawRect(CRect(5, 5, 15, 15), kDrawStroked);
   EXPECT_EQ(kBlackCColor, canvas.pixel(5, 5));
   EXPECT_EQ(kBlackCColor, canvas.pixel(14, 14));
   EXPECT_EQ(kWhiteCColor, canvas.pixel(4, 4));
   EXPECT_EQ(kWhiteCColor, canvas.pixel(15, 15));
   EXPECT_EQ(kWhiteCColor, canvas.pixel(10, 10));
}

TEST(DrawContextTest, FontFacesAreHeldByTheirCacheAndGivenBack)
{
   cairo_font_face_t* held = nullptr;
   {
      CFontFaceCache cache;
      held = cache.get("DejaVu Sans", kNormalFace);
      ASSERT_NE(nullptr, held);
      cairo_font_face_reference(held);
      EXPECT_EQ(held, cache.get("DejaVu Sans", kNormalFace));
      EXPECT_NE(held, cache.get("DejaVu Sans", kBoldFace));
      EXPECT_EQ(nullptr, cache.get(std::string(64, 'x').c_str(), kNormalFace));  // too long to keep
      // Full: the context then selects the face itself.
      for (int i = 0; cache.get(("face " + std::to_string(i)).c_str(), kNormalFace) != nullptr; ++i) ASSERT_LT(i, 100);
      EXPECT_EQ(held, cache.get("DejaVu Sans", kNormalFace));
      EXPECT_GE(cairo_font_face_get_reference_count(held), 2u);
   }
   EXPECT_EQ(1u, cairo_font_face_get_reference_count(held));
   cairo_font_face_destroy(held);
}

TEST(DrawContextTest, TextLooksTheSameThroughAnyFontCache)
{
   // A context's own cache, a frame's shared one, and a full one (the face
   // then selected for each text) set text alike.
   CFontFaceCache shared, full;
   for (int i = 0; full.get(("face " + std::to_string(i)).c_str(), kNormalFace) != nullptr; ++i) ASSERT_LT(i, 100);
   std::vector<std::string> pixels;
   for (CFontFaceCache* fonts : {static_cast<CFontFaceCache*>(nullptr), &shared, &shared, &full})
   {
      Canvas canvas(120, 30);
      {
         CDrawContext ctx(canvas.cr, fonts);
         ctx.setFillColor(kWhiteCColor);
         ctx.drawRect(CRect(0, 0, 120, 30), kDrawFilled);
         ctx.setFontColor(kBlackCColor);
         ctx.setFont(kNormalFont, 14, kBoldFace);
         ctx.drawString("1/1 + 700", CRect(0, 0, 120, 30));
      }
      cairo_surface_flush(canvas.surface);
      pixels.emplace_back(reinterpret_cast<const char*>(cairo_image_surface_get_data(canvas.surface)),
                          static_cast<size_t>(cairo_image_surface_get_stride(canvas.surface)) * 30);
   }
   EXPECT_NE(std::string(pixels[0].size(), '\xff'), pixels[0]);  // something was drawn
   for (size_t i = 1; i < pixels.size(); ++i) EXPECT_TRUE(pixels[0] == pixels[i]) << i;
}

TEST(FrameTest, InvalidationIsCutToTheFrame)
{
   CFrame* frame = new CFrame(CRect(0, 0, 425, 290), nullptr, nullptr);
   frame->redrawDirty();
   struct Case
   {
      CRect asked;
      CRect expected;
   };
   const Case cases[] = {
      {CRect(0, 0, 495, 275), CRect(0, 0, 425, 275)},
      {CRect(-10, -10, 5, 5), CRect(0, 0, 5, 5)},
      {CRect(500, 500, 600, 600), CRect()},
      {CRect(10, 10, 20, 20), CRect(10, 10, 20, 20)},
   };
   for (const Case& c : cases)
   {
      frame->invalidRect(c.asked);
      EXPECT_EQ(c.expected, frame->getInvalidRect());
      frame->redrawDirty();
      EXPECT_TRUE(frame->getInvalidRect().isEmpty());
   }
   frame->forget();
}

}  // namespace
