// The display controls the editor does not construct: slider, envelope, the
// two meters, phase scope, magic eye and spectrum editor. Mouse tables,
// drawing structure through the recording context, and inputs that are out
// of range (each of those cases reads or writes out of bounds without its
// guard, which the sanitizer build reports).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "ControlsTestSupport.h"
#include "VGEnvelope.h"
#include "VGMagicEye.h"
#include "VGMeters.h"
#include "VGPhaseScope.h"
#include "VGSlider.h"
#include "VGSpect.h"

using namespace VSTGUI;
using controlstest::Held;
using controlstest::kPalette;
using controlstest::Listener;
using controlstest::Shape;
using controlstest::ShapeRecorder;
using guitest::Canvas;

namespace {

const CColor kLight0(152, 152, 152, 255);
const CColor kLit(80, 80, 150, 255);
const CColor kOver(10, 10, 255, 255);
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

class DisplayTest : public controlstest::ControlFixture
{};

// ---- slider -------------------------------------------------------------

TEST_F(DisplayTest, SliderDragTable)
{
   // 0..200 wide, 20 high: the track runs from x 20 to x 180.
   struct Case
   {
      const char* what;
      float start;
      double pressX;
      int32_t pressMods;
      double moveX;
      int32_t moveMods;
      float expected;
   };
   const Case cases[] = {
      {"press at the start", 0.7f, 20, 0, 20, 0, 0},
      {"full travel", 0, 20, 0, 180, 0, 1},
      {"half way", 0, 20, 0, 100, 0, 0.5f},
      {"past the end stops at 1", 0.5f, 100, 0, 400, 0, 1},
      {"before the start stops at 0", 0.5f, 100, 0, -50, 0, 0},
      {"Shift from the press: a tenth of the way", 0.2f, 100, kZoomModifier, 180, kZoomModifier, 0.25f},
      {"Shift pressed mid-drag", 0, 100, 0, 180, kZoomModifier, 0.5f},
      {"Shift backwards", 0.5f, 100, kZoomModifier, 20, kZoomModifier, 0.45f},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      Held<VGSlider> s(new VGSlider(CRect(0, 0, 200, 20), &listener, 1, palette));
      s->setValue(c.start);
      CPoint p(c.pressX, 10);
      EXPECT_EQ(kMouseEventHandled, s->onMouseDown(p, CButtonState(kLButton | c.pressMods)));
      CPoint q(c.moveX, 10);
      EXPECT_EQ(kMouseEventHandled, s->onMouseMoved(q, CButtonState(kLButton | c.moveMods)));
      EXPECT_EQ(kMouseEventHandled, s->onMouseUp(q, CButtonState(kLButton)));
      EXPECT_NEAR(c.expected, s->getValue(), 1e-6);
   }
   // Shift pressed mid-drag at 0.5, then 80 pixels (half the track) further: a twentieth.
   Held<VGSlider> s(new VGSlider(CRect(0, 0, 200, 20), &listener, 1, palette));
   CPoint p(100, 10), q(100, 10), r(180, 10);
   s->onMouseDown(p, CButtonState(kLButton));
   s->onMouseMoved(q, CButtonState(kLButton | kShift));
   s->onMouseMoved(r, CButtonState(kLButton | kShift));
   EXPECT_NEAR(0.55f, s->getValue(), 1e-6);
}

TEST_F(DisplayTest, SliderEditsAndDefault)
{
   Held<VGSlider> s(new VGSlider(CRect(0, 0, 200, 20), &listener, 1, palette));
   EXPECT_FLOAT_EQ(0, s->getValue());
   EXPECT_FLOAT_EQ(1, s->getWheelStep());
   CPoint p(100, 10);
   EXPECT_EQ(kMouseEventNotHandled, s->onMouseDown(p, CButtonState(kRButton)));
   EXPECT_EQ(kMouseEventNotHandled, s->onMouseMoved(p, CButtonState(kLButton)));  // no drag yet
   EXPECT_EQ("", listener.log);
   s->onMouseDown(p, CButtonState(kLButton));
   s->onMouseUp(p, CButtonState(kLButton));
   EXPECT_EQ("begin v0.50 end ", listener.log);
   listener.log.clear();
   s->setValue(0.9f);
   EXPECT_EQ(kMouseDownEventHandledButDontNeedMovedOrUpEvents,
             s->onMouseDown(p, CButtonState(kLButton | kDefaultValueModifier)));
   EXPECT_EQ("begin v0.50 end ", listener.log);
   EXPECT_FLOAT_EQ(0.5f, s->getValue());
   // Inverted, the track runs from the right.
   s->setInvertValue(true);
   CPoint left(20, 10);
   s->onMouseDown(left, CButtonState(kLButton));
   s->onMouseUp(left, CButtonState(kLButton));
   EXPECT_FLOAT_EQ(1, s->getValue());
}

TEST_F(DisplayTest, SliderTextsAndDrawing)
{
   struct Case
   {
      float min, max, value;
      bool integer, logarithmic;
      const char* expected;
   };
   const Case cases[] = {
      {0, 1, 0.25f, false, false, "0.25 Hz"},  {0, 100, 0.375f, false, false, "37.50 Hz"},
      {0, 10, 0.37f, true, false, "3.00 Hz"},  {0, 10, 0.5f, false, true, "32.00 Hz"},
      {-10, 10, 0, false, false, "-10.00 Hz"},
   };
   for (const Case& c : cases)
   {
      Held<VGSlider> s(new VGSlider(CRect(10, 10, 210, 30), nullptr, 1, palette));
      s->setMinValue(c.min);
      s->setMaxValue(c.max);
      s->setInteger(c.integer);
      s->setLog(c.logarithmic);
      s->setLabel("Hz");
      s->setName("rate");
      s->setValue(c.value);
      Canvas canvas(220, 40);
      ShapeRecorder ctx(canvas.cr);
      s->draw(&ctx);
      auto strings = ctx.of("string");
      ASSERT_EQ(2u, strings.size());
      EXPECT_EQ("rate", strings[0].text);
      EXPECT_EQ(c.expected, strings[1].text);
      EXPECT_EQ(kPalette[3], strings[1].font);
      // Text rectangle: a = trunc(20 / 8 + 0.5) = 3; left and right in by 9.
      EXPECT_EQ(CRect(19, 10, 201, 27), strings[1].r);
      // The thumb: colour 2 outlined in dark 2, centred on the track at the value.
      auto ellipses = ctx.of("ellipse");
      ASSERT_EQ(3u, ellipses.size());
      EXPECT_EQ(kPalette[2], ellipses[2].fill);
      EXPECT_EQ(CColor(40, 40, 75, 255), ellipses[2].frame);
      EXPECT_NEAR(30 + 160 * c.value, ellipses[2].r.getCenter().x, 1e-4);
      EXPECT_EQ(kPalette[1], ellipses[0].fill);
   }
}

// ---- envelope -----------------------------------------------------------

// Sixteen parameters: times at 0..7, levels at 8..15; every read and write logged.
class EnvelopeEffect : public AudioEffectX
{
public:
   EnvelopeEffect()
      : AudioEffectX(guitest::recordingHost, 1, 16)
   {
      const float t[8] = {0, 0.1f, 0.2f, 0.3f, 0.5f, 0.7f, 0.9f, 1};
      const float l[8] = {0.1f, 0.2f, 0.3f, 0.9f, 0.1f, 0.4f, 0.5f, 0.6f};
      for (int i = 0; i < 8; ++i)
      {
         values[i]     = t[i];
         values[8 + i] = l[i];
      }
   }
   void processReplacing(float**, float**, int32_t) override {}
   float getParameter(int32_t index) override
   {
      if (index < 0 || index >= 16)
      {
         ++badReads;
         return 0;
      }
      return values[index];
   }
   void setParameter(int32_t index, float value) override
   {
      if (index < 0 || index >= 16)
      {
         ++badWrites;
         return;
      }
      values[index] = value;
      ++writes;
   }
   float values[16];
   int badReads  = 0;
   int badWrites = 0;
   int writes    = 0;
};

TEST_F(DisplayTest, EnvelopeValueInterpolatesTheShorterWayRound)
{
   EnvelopeEffect fx;
   Held<VGEnvelope> env(new VGEnvelope(CRect(0, 0, 112, 62), &fx, &listener, 3, palette, 0, 8));
   struct Case
   {
      float cursor;
      float expected;
   };
   const Case cases[] = {
      {0, 0.1f},        {0.05f, 0.15f},
      {0.1f, 0.2f},     {0.25f, 0.1f},  // 0.3 -> 0.9 is 0.6 up, so 0.4 down through 0: half way 0.1
      {0.4f, 0.0f},                     // 0.9 -> 0.1 through 1: half way is 1 (= 0)
      {0.45f, 0.05f},   {0.6f, 0.25f},
      {0.999f, 0.599f}, {1, 0.6f},  // at the last point: no segment, its level
      {-0.5f, 0.1f},                // before the first: the first level
   };
   for (const Case& c : cases)
   {
      env->setTime(c.cursor);
      const float v = env->getValue();
      EXPECT_NEAR(c.expected, v < 0.999f ? v : v - 1, 1e-5) << c.cursor;
   }
   EXPECT_EQ(0, fx.badReads);
}

TEST_F(DisplayTest, EnvelopeClicksMoveTheNearerPoint)
{
   // Inner area: x 6..106 is time 0..1, y 6..56 is level 0..1.
   struct Case
   {
      const char* what;
      double x, y;
      int point;  // -1: nothing changes
      float time, level;
   };
   const Case cases[] = {
      {"nearer the right end of 0.3..0.5", 48, 36, 4, 0.42f, 0.6f},
      {"nearer the left end of 0.3..0.5", 39, 16, 3, 0.33f, 0.2f},
      {"the last point keeps its time", 103, 56, 7, 1, 1},
      {"the first point keeps its time", 8, 6, 0, 0, 0},
      {"on a point's time: the segment it ends", 26, 31, 2, 0.2f, 0.5f},
      {"left margin", 3, 30, -1, 0, 0},
      {"right margin", 110, 30, -1, 0, 0},
      {"top margin", 50, 2, -1, 0, 0},
      {"bottom margin", 50, 60, -1, 0, 0},
      {"time 0 itself: no segment ends there", 6, 30, -1, 0, 0},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      EnvelopeEffect fx;
      const EnvelopeEffect before;
      Listener l;
      Held<VGEnvelope> env(new VGEnvelope(CRect(0, 0, 112, 62), &fx, &l, 3, palette, 0, 8));
      env->setTime(0.77f);
      CPoint p(c.x, c.y);
      EXPECT_EQ(kMouseEventNotHandled, env->onMouseDown(p, CButtonState(kRButton)));
      EXPECT_EQ("", l.log);
      EXPECT_EQ(kMouseDownEventHandledButDontNeedMovedOrUpEvents, env->onMouseDown(p, CButtonState(kLButton)));
      // Every left click is one edit, the margin's included.
      EXPECT_EQ(0u, l.log.find("begin v"));
      EXPECT_EQ(l.log.size() - 4, l.log.rfind("end "));
      EXPECT_FLOAT_EQ(0.77f, env->getTime());  // the cursor comes back
      for (int i = 0; i < 8; ++i)
      {
         if (i == c.point)
         {
            EXPECT_FLOAT_EQ(c.time, fx.values[i]);
            EXPECT_FLOAT_EQ(c.level, fx.values[8 + i]);
         }
         else
         {
            EXPECT_EQ(before.values[i], fx.values[i]) << i;
            EXPECT_EQ(before.values[8 + i], fx.values[8 + i]) << i;
         }
      }
      EXPECT_EQ(0, fx.badReads);
      EXPECT_EQ(0, fx.badWrites);
   }
}

TEST_F(DisplayTest, EnvelopeWithTimesOutOfOrderOrRange)
{
   struct Case
   {
      const char* what;
      float t[8];
   };
   const Case cases[] = {
      {"out of order", {0, 0.5f, 0.2f, 0.3f, 0.9f, 0.1f, 0.4f, 1}},
      {"all equal", {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
      {"outside 0..1", {-3, -1, 0.5f, 2, 7, 9, -1, 12}},
      {"not numbers", {kNaN, kNaN, 0.5f, kNaN, kInf, -kInf, kNaN, kNaN}},
      {"falling", {1, 0.9f, 0.8f, 0.7f, 0.3f, 0.2f, 0.1f, 0}},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      EnvelopeEffect fx;
      for (int i = 0; i < 8; ++i) fx.values[i] = c.t[i];
      Held<VGEnvelope> env(new VGEnvelope(CRect(0, 0, 112, 62), &fx, &listener, 3, palette, 0, 8));
      for (float cursor : {-1.0f, 0.0f, 0.05f, 0.35f, 0.5f, 0.95f, 1.0f, 2.0f, kNaN})
      {
         env->setTime(cursor);
         const float v = env->getValue();
         EXPECT_TRUE(v >= 0 && v <= 1) << cursor << " gives " << v;
         env->setValue(0.25f);
      }
      CPoint p(50, 30);
      env->onMouseDown(p, CButtonState(kLButton));
      Canvas canvas(112, 62);
      ShapeRecorder ctx(canvas.cr);
      env->draw(&ctx);
      EXPECT_EQ(CAIRO_STATUS_SUCCESS, cairo_status(canvas.cr));
      EXPECT_EQ(0, fx.badReads);
      EXPECT_EQ(0, fx.badWrites);
   }
}

TEST_F(DisplayTest, EnvelopeDrawsAWrappingStepThroughBothEdges)
{
   EnvelopeEffect fx;
   Held<VGEnvelope> env(new VGEnvelope(CRect(0, 0, 112, 62), &fx, &listener, 3, palette, 0, 8));
   env->setTime(0.5f);
   Canvas canvas(112, 62);
   ShapeRecorder ctx(canvas.cr);
   env->draw(&ctx);
   auto rects = ctx.of("rect");
   ASSERT_FALSE(rects.empty());
   EXPECT_EQ(CColor(240, 240, 240, 255), rects[0].fill);
   auto lines = ctx.shapesOf("line");
   // 7 segments, two of them wrapping (0.3 -> 0.9 and 0.9 -> 0.1), and the cursor.
   ASSERT_EQ(7u + 2u + 1u, lines.size());
   // 0.3 -> 0.9 (times 0.2 -> 0.3) runs up to the top edge (level 0) at time
   // 0.2 + 0.3 / 0.4 * 0.1, then on from the bottom edge.
   const double tc = 0.2 + 0.3 / 0.4 * 0.1;
   EXPECT_NEAR(6, lines[2].points[1].y, 1e-9);
   EXPECT_NEAR(6 + tc * 100, lines[2].points[1].x, 1e-4);
   EXPECT_NEAR(56, lines[3].points[0].y, 1e-9);
   EXPECT_NEAR(6 + tc * 100, lines[3].points[0].x, 1e-4);
   EXPECT_NEAR(6 + 0.9 * 50, lines[3].points[1].y, 1e-4);
   // 0.9 -> 0.1 leaves through the bottom and comes back at the top.
   EXPECT_NEAR(56, lines[4].points[1].y, 1e-9);
   EXPECT_NEAR(6, lines[5].points[0].y, 1e-9);
   // The cursor, from top + 6 to bottom - 6 at time 0.5.
   EXPECT_EQ(CPoint(56, 6), lines.back().points[0]);
   EXPECT_EQ(CPoint(56, 56), lines.back().points[1]);
   EXPECT_EQ(8u, ctx.of("ellipse").size());
}

// ---- meters -------------------------------------------------------------

TEST_F(DisplayTest, VertMeterLampsAroundEveryBoundary)
{
   Held<VGVertMeter> m(new VGVertMeter(CRect(0, 0, 22, 242), &listener, 1, palette));
   for (int k = 1; k < VGVertMeter::kLamps; ++k)
   {
      const float b = m->getLinearBoundary(k);
      SCOPED_TRACE("boundary " + std::to_string(m->getBoundary(k)) + " dB");
      // On the boundary: the lamp above it is unlit, the one below fully lit.
      m->setValue(b);
      EXPECT_EQ(kLight0, m->lampColour(k - 1));
      EXPECT_EQ(kLit, m->lampColour(k));
      // Just below: the lamp above is unlit, the one below almost lit.
      m->setValue(b * 0.999f);
      EXPECT_EQ(kLight0, m->lampColour(k - 1));
      EXPECT_NE(kLight0, m->lampColour(k));
      // Just above: the lamp above starts to glow (its blend of the way from
      // its lower to its upper boundary), the one below is lit.
      const float above = b * 1.01f;
      m->setValue(above);
      const float o = (above - b) / (m->getLinearBoundary(k - 1) - b);
      auto mixed    = [&](int a, int l) { return static_cast<uint8_t>(std::lround((1 - o) * a + o * l)); };
      EXPECT_EQ(CColor(mixed(152, 80), mixed(152, 80), mixed(152, 150), 255), m->lampColour(k - 1));
      EXPECT_EQ(k == 1 ? kOver : kLit, m->lampColour(k));
   }
   // Half way between -6 and -9 dB (linear): lamp 3 (-6..-9) is half lit.
   const float mid = (m->getLinearBoundary(3) + m->getLinearBoundary(4)) / 2;
   m->setValue(mid);
   EXPECT_EQ(CColor(116, 116, 151, 255), m->lampColour(3));
}

TEST_F(DisplayTest, MetersOverZeroAndBadLevels)
{
   struct Case
   {
      const char* what;
      float v;
      CColor vertTop, vertSecond, vuTop, vuSecond;
   };
   const Case cases[] = {
      {"silence", 0, kLight0, kLight0, kLight0, kLight0},
      {"NaN is silence", kNaN, kLight0, kLight0, kLight0, kLight0},
      {"below zero is silence", -5, kLight0, kLight0, kLight0, kLight0},
      {"-3 dB", 0.70794576f, kLight0, kLight0, kLight0, kLight0},
      {"0 dB", 1, kLight0, kLit, kLight0, kLit},
      // Between 0 and 1 dB the VU's top lamp shows its strongest channel alone.
      {"+0.5 dB", 1.0592537f, CColor(), kOver, CColor(0, 0, 255, 255), kOver},
      {"+12 dB", 3.98f, kOver, kOver, kOver, kOver},
      {"huge", 1e30f, kOver, kOver, kOver, kOver},
      {"infinite", kInf, kOver, kOver, kOver, kOver},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      Held<VGVertMeter> vert(new VGVertMeter(CRect(0, 0, 22, 242), nullptr, 1, palette));
      Held<VGVUBitMeter> vu(new VGVUBitMeter(CRect(0, 0, 16, 362), nullptr, 1, palette));
      vert->setValue(c.v);
      vu->setValue(c.v);
      if (c.vertTop != CColor())
      {
         EXPECT_EQ(c.vertTop, vert->lampColour(0));
      }
      EXPECT_EQ(c.vertSecond, vert->lampColour(1));
      EXPECT_EQ(c.vuTop, vu->lampColour(0));
      EXPECT_EQ(c.vuSecond, vu->lampColour(1));
      // And the drawing shows exactly these colours, lamp by lamp from the top.
      for (VGControl* m : {static_cast<VGControl*>(vert.get()), static_cast<VGControl*>(vu.get())})
      {
         Canvas canvas(30, 370);
         ShapeRecorder ctx(canvas.cr);
         m->draw(&ctx);
         auto lamps        = ctx.of("ellipse");
         const bool isVert = m == vert.get();
         ASSERT_EQ(isVert ? 12u : 24u, lamps.size());
         for (size_t i = 0; i < lamps.size(); ++i)
            EXPECT_EQ(isVert ? vert->lampColour(static_cast<int>(i)) : vu->lampColour(static_cast<int>(i)),
                      lamps[i].fill)
               << i;
         EXPECT_EQ(CAIRO_STATUS_SUCCESS, cairo_status(canvas.cr));
      }
   }
}

// Between 0 and +1 dB the VU's top lamp keeps only the strongest channel of
// its blend: near 0 dB that is the unlit colour's, near +1 dB the lit one's.
TEST_F(DisplayTest, VUTopLampOverZeroKeepsItsBlendsStrongestChannel)
{
   palette[0] = CColor(200, 50, 50, 255);  // light 0: (227, 152, 152), red strongest
   Held<VGVUBitMeter> vu(new VGVUBitMeter(CRect(0, 0, 16, 362), nullptr, 1, palette));
   const float onedB = vu->getLinearBoundary(0);
   struct Case
   {
      float v;
      CColor top;
   };
   const Case cases[] = {
      {1.01f, CColor(255, 0, 0, 255)},
      {1 + 0.9f * (onedB - 1), CColor(0, 0, 255, 255)},
      {onedB, CColor(0, 0, 255, 255)},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.v);
      vu->setValue(c.v);
      EXPECT_EQ(c.top, vu->lampColour(0));
      EXPECT_EQ(kOver, vu->lampColour(1));
   }
}

TEST_F(DisplayTest, MeterLampsAndLabelsGeometry)
{
   // Vertical: inner 20 x 240, unit 240 / 36; lamp i at 1 + trunc(i * 20), inset 2.
   Held<VGVertMeter> vert(new VGVertMeter(CRect(0, 0, 22, 242), &listener, 1, palette));
   vert->setValue(0);
   CPoint p(5, 5);
   EXPECT_EQ(kMouseDownEventHandledButDontNeedMovedOrUpEvents, vert->onMouseDown(p, CButtonState(kLButton)));
   EXPECT_FLOAT_EQ(1, vert->getValue());
   EXPECT_EQ(1, vert->getShowLabels());
   EXPECT_EQ("begin v1.00 end ", listener.log);
   Canvas canvas(30, 370);
   ShapeRecorder ctx(canvas.cr);
   vert->draw(&ctx);
   auto lamps = ctx.of("ellipse");
   ASSERT_EQ(12u, lamps.size());
   EXPECT_EQ(CRect(3, 3, 19, 19), lamps[0].r);
   EXPECT_EQ(CRect(3, 223, 19, 239), lamps[11].r);
   auto texts = ctx.of("string");
   ASSERT_EQ(12u, texts.size());
   EXPECT_EQ("  6", texts[0].text);
   EXPECT_EQ("  0", texts[1].text);
   EXPECT_EQ(" -3", texts[2].text);
   EXPECT_EQ("-60", texts[11].text);
   EXPECT_EQ(kPalette[3], texts[0].font);
   vert->onMouseDown(p, CButtonState(kLButton));
   EXPECT_EQ(0, vert->getShowLabels());
   EXPECT_EQ(kMouseEventNotHandled, vert->onMouseDown(p, CButtonState(kRButton)));

   // The VU meter in bit mode: lamp i glows by bit level 23 - i, labels 24 .. 1.
   Held<VGVUBitMeter> vu(new VGVUBitMeter(CRect(0, 0, 16, 362), &listener, 1, palette));
   vu->onMouseDown(p, CButtonState(kLButton));
   EXPECT_TRUE(vu->getShowLabels());
   vu->setDecibelsOn(false);
   float bits[24] = {0};
   bits[23]       = 1;     // lamp 0
   bits[22]       = 0.5f;  // lamp 1
   bits[0]        = 7;     // lamp 23, limited to 1
   bits[1]        = kNaN;  // lamp 22, as 0
   vu->setBitLevels(bits);
   EXPECT_EQ(kLit, vu->lampColour(0));
   EXPECT_EQ(CColor(116, 116, 151, 255), vu->lampColour(1));
   EXPECT_EQ(kLight0, vu->lampColour(2));
   EXPECT_EQ(kLit, vu->lampColour(23));
   EXPECT_EQ(kLight0, vu->lampColour(22));
   Canvas c2(20, 370);
   ShapeRecorder ctx2(c2.cr);
   vu->draw(&ctx2);
   auto bitTexts = ctx2.of("string");
   ASSERT_EQ(24u, bitTexts.size());
   EXPECT_EQ("24", bitTexts[0].text);
   EXPECT_EQ(" 1", bitTexts[23].text);
}

// ---- phase scope --------------------------------------------------------

TEST_F(DisplayTest, PhaseScopeDrawsAtMostItsCount)
{
   // The caller's arrays hold exactly 64 samples: reading a 65th is an overflow.
   std::unique_ptr<float[]> l(new float[64]), r(new float[64]);
   for (int i = 0; i < 64; ++i)
   {
      l[i] = std::sin(i * 0.3f);
      r[i] = std::cos(i * 0.3f);
   }
   struct Case
   {
      float asked;
      int32_t drawn;
   };
   const Case cases[] = {{10.7f, 10}, {64, 64}, {65, 64}, {1e9f, 64}, {kInf, 64}, {-3, 0}, {kNaN, 0}, {-kInf, 0}};
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.asked);
      Held<VGPhaseScope> s(new VGPhaseScope(CRect(0, 0, 100, 100), nullptr, 1, palette, l.get(), r.get(), 64));
      s->setSamples(c.asked);
      EXPECT_EQ(c.drawn, s->getSamples());
      Canvas canvas(100, 100);
      ShapeRecorder ctx(canvas.cr);
      s->draw(&ctx);
      auto traces = ctx.shapesOf("polyline");
      if (c.drawn < 2)
      {
         EXPECT_TRUE(traces.empty());
         continue;
      }
      ASSERT_EQ(1u, traces.size());
      EXPECT_EQ(static_cast<size_t>(c.drawn), traces[0].points.size());
      EXPECT_EQ(1.5, traces[0].lineWidth);
      EXPECT_EQ(CColor(80, 80, 150, 128), traces[0].frame);
   }
}

TEST_F(DisplayTest, PhaseScopeTraceAndNeedle)
{
   struct Case
   {
      const char* what;
      float l, r;
      double angle;  // radians, 0 straight up
   };
   const Case cases[] = {
      {"mono stands upright", 0.5f, 0.5f, 0},
      {"right silent leans left", 0.5f, 0, -M_PI / 4},
      {"left silent leans right", 0, 0.5f, M_PI / 4},
      {"negative mono is turned up too", -0.5f, -0.5f, 0},
      {"silence points up", 0, 0, 0},
      {"opposite phase lies flat", 0.5f, -0.5f, M_PI / 2},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      float l[8], r[8];
      for (int i = 0; i < 8; ++i) l[i] = c.l, r[i] = c.r;
      Held<VGPhaseScope> s(new VGPhaseScope(CRect(0, 0, 106, 106), nullptr, 1, palette, l, r, 8));
      s->setSamples(8);
      Canvas canvas(106, 106);
      ShapeRecorder ctx(canvas.cr);
      s->draw(&ctx);
      EXPECT_NEAR(0.2 * c.angle, s->getNeedleAngle(), 1e-6);
      s->draw(&ctx);
      EXPECT_NEAR(0.36 * c.angle, s->getNeedleAngle(), 1e-6);
      // Every sample at the rotated place: area 3..103.
      auto traces = ctx.shapesOf("polyline");
      ASSERT_EQ(2u, traces.size());
      const double x = 3 + ((c.l - c.r) * 0.7071067812 + 1) * 0.5 * 100;
      const double y = 3 + ((c.l + c.r) * 0.7071067812 + 1) * 0.5 * 100;
      EXPECT_NEAR(x, traces[0].points[0].x, 1e-4);
      EXPECT_NEAR(y, traces[0].points[0].y, 1e-4);
      EXPECT_TRUE(traces[0].clipped);
      EXPECT_EQ(s->traceArea(), traces[0].clip);
   }
}

TEST_F(DisplayTest, PhaseScopeSamplesThatAreNoNumbersOrTooLoud)
{
   float l[4] = {kNaN, kInf, 40, -1e30f};
   float r[4] = {0, -kInf, kNaN, 1e30f};
   Held<VGPhaseScope> s(new VGPhaseScope(CRect(10, 10, 110, 110), &listener, 1, palette, l, r, 4));
   s->setSamples(4);
   Canvas canvas(130, 130);
   cairo_set_source_rgb(canvas.cr, 1, 0, 0);
   cairo_paint(canvas.cr);
   ShapeRecorder ctx(canvas.cr);
   s->draw(&ctx);
   EXPECT_EQ(CAIRO_STATUS_SUCCESS, cairo_status(canvas.cr));
   auto traces = ctx.shapesOf("polyline");
   ASSERT_EQ(1u, traces.size());
   for (const CPoint& p : traces[0].points) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
   EXPECT_TRUE(std::isfinite(s->getNeedleAngle()));
   // Nothing outside the scope's rectangle was touched.
   for (int y = 0; y < 130; y += 3)
      for (int x = 0; x < 130; x += 3)
         if (x < 10 || x >= 110 || y < 10 || y >= 110)
         {
            EXPECT_EQ(CColor(255, 0, 0, 255), canvas.pixel(x, y));
         }
   CPoint p(50, 50);
   EXPECT_EQ(kMouseDownEventHandledButDontNeedMovedOrUpEvents, s->onMouseDown(p, CButtonState(kLButton)));
   EXPECT_EQ("begin v0.00 end ", listener.log);
}

// ---- magic eye ----------------------------------------------------------

TEST_F(DisplayTest, MagicEyeTableIndexStaysInside)
{
   struct Case
   {
      float level;
      int32_t index;
   };
   const Case cases[] = {{0, 0},     {1, 32767}, {0.5f, 16384},  {0.99999f, 32767}, {kNaN, 0},        {-1, 0},
                         {-kInf, 0}, {2, 32767}, {1e30f, 32767}, {kInf, 32767},     {1.0f / 32768, 1}};
   for (const Case& c : cases) EXPECT_EQ(c.index, VGMagicEye::indexOf(c.level)) << c.level;
   Held<VGMagicEye> eye(new VGMagicEye(CRect(0, 0, 60, 60), nullptr, 1, palette));
   EXPECT_NEAR(-1.9931569, eye->getDegreeScale(), 1e-6);
   EXPECT_NEAR(-90.309, eye->dBOf(0), 1e-3);
   EXPECT_FLOAT_EQ(0, eye->dBOf(1));
   EXPECT_FLOAT_EQ(eye->dBOf(0), eye->dBOf(kNaN));
}

TEST_F(DisplayTest, MagicEyeArcsAndText)
{
   struct Case
   {
      const char* what;
      float left, right;
      bool inverse;
      int channels;
      float arcs[3][2];
      const char* text;
   };
   const Case cases[] = {
      {"both at 0 dB", 1, 1, false, 2, {{0, 180}, {-180, 0}, {179, 181}}, "0.0 dB"},
      {"both silent", 0, 0, false, 2, {{180, 180}, {-180, -180}, {179, 181}}, "-90.3 dB"},
      {"left loud, right silent", 1, 0, false, 2, {{0, 180}, {-180, -180}, {179, 181}}, "0.0 dB"},
      {"inverse at 0 dB", 1, 1, true, 2, {{0, 0}, {360, 360}, {359, 1}}, "0.0 dB"},
      {"inverse silent", 0, 0, true, 2, {{0, 180}, {180, 360}, {359, 1}}, "-90.3 dB"},
      {"one channel follows the left", 1, 0, false, 1, {{0, 180}, {-180, 0}, {179, 181}}, "0.0 dB"},
      {"not numbers are silence", kNaN, -kInf, false, 2, {{180, 180}, {-180, -180}, {179, 181}}, "-90.3 dB"},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      Held<VGMagicEye> eye(new VGMagicEye(CRect(0, 0, 60, 60), nullptr, 1, palette));
      eye->setLeft(c.left);
      eye->setRight(c.right);
      eye->setInverse(c.inverse);
      eye->setChannels(c.channels);
      eye->setLabel("dB");
      Canvas canvas(60, 60);
      ShapeRecorder ctx(canvas.cr);
      eye->draw(&ctx);
      auto arcs = ctx.of("arc");
      ASSERT_EQ(3u, arcs.size());
      for (int i = 0; i < 3; ++i)
      {
         EXPECT_NEAR(c.arcs[i][0], arcs[i].start, 1e-3) << i;
         EXPECT_NEAR(c.arcs[i][1], arcs[i].end, 1e-3) << i;
         EXPECT_EQ(kPalette[2], arcs[i].fill);
         EXPECT_EQ(CRect(3, 3, 57, 57), arcs[i].r);
      }
      auto texts = ctx.of("string");
      ASSERT_EQ(1u, texts.size());
      EXPECT_EQ(c.text, texts[0].text);
      EXPECT_EQ(kPalette[0], texts[0].font);
      EXPECT_EQ(CAIRO_STATUS_SUCCESS, cairo_status(canvas.cr));
   }
}

TEST_F(DisplayTest, MagicEyePixelsOpenAndClosed)
{
   // Silent: the eye is dark all round; at 0 dB the arcs cover it.
   Held<VGMagicEye> eye(new VGMagicEye(CRect(0, 0, 60, 60), nullptr, 1, palette));
   Canvas canvas(60, 60);
   {
      CDrawContext ctx(canvas.cr);
      eye->draw(&ctx);
   }
   EXPECT_EQ(CColor(40, 40, 75, 255), canvas.pixel(30, 8));
   EXPECT_EQ(CColor(40, 40, 75, 255), canvas.pixel(8, 30));
   eye->setLeft(1);
   eye->setRight(1);
   {
      CDrawContext ctx(canvas.cr);
      eye->draw(&ctx);
   }
   EXPECT_EQ(kPalette[2], canvas.pixel(30, 8));
   EXPECT_EQ(kPalette[2], canvas.pixel(8, 30));
   EXPECT_EQ(kPalette[2], canvas.pixel(52, 30));
}

// ---- spectrum -----------------------------------------------------------

// A group with its own arrays, every edit curve entry -1 until written.
struct Group
{
   Group(int32_t bins, int32_t channels)
      : spectrum(new float[bins > 0 ? bins : 1])
   {
      g.bins         = bins;
      g.channels     = channels;
      g.top[0]       = 0;
      g.bottom[0]    = -100;
      g.top[1]       = 0;
      g.bottom[1]    = -100;
      g.logFrequency = false;
      g.sampleRate   = 3200;
      for (int c = 0; c < 2; ++c)
      {
         curve[c].reset(new float[bins > 0 ? bins : 1]);
         for (int32_t i = 0; i < bins; ++i) curve[c][i] = -1;
         g.curve[c]    = curve[c].get();
         g.spectrum[c] = spectrum.get();
      }
      for (int32_t i = 0; i < bins; ++i) spectrum[i] = 0.01f;
   }
   VGSpectGroup g;
   std::unique_ptr<float[]> spectrum;
   std::unique_ptr<float[]> curve[2];
};

void drag(VGControl* c, std::initializer_list<CPoint> points, int32_t mods = 0)
{
   auto it  = points.begin();
   CPoint p = *it;
   c->onMouseDown(p, CButtonState(kLButton | mods));
   for (++it; it != points.end(); ++it)
   {
      CPoint q = *it;
      c->onMouseMoved(q, CButtonState(kLButton | mods));
   }
   CPoint last = *(points.end() - 1);
   c->onMouseUp(last, CButtonState(kLButton));
}

TEST_F(DisplayTest, SpectDragsWriteEveryBinPassed)
{
   // 16 bins over 160 pixels: 10 pixels a bin. One channel: 100 rows from 0 to
   // -100 dB, so row n is 10^(-n / 10).
   auto amp = [](int row) { return std::pow(10.0, -row / 10.0); };
   struct Case
   {
      const char* what;
      int32_t channels;
      std::vector<CPoint> path;
      int32_t channel;
      std::vector<std::pair<int, double>> expected;  // bin, value; others stay -1
   };
   const Case cases[] = {
      {"rightwards on one channel",
       1,
       {CPoint(5, 0), CPoint(45, 20)},
       0,
       {{0, amp(0)},
        {1, amp(0) + 0.25 * (amp(20) - amp(0))},
        {2, amp(0) + 0.5 * (amp(20) - amp(0))},
        {3, amp(0) + 0.75 * (amp(20) - amp(0))},
        {4, amp(20)}}},
      {"leftwards on one channel",
       1,
       {CPoint(45, 10), CPoint(25, 30)},
       0,
       {{4, amp(10)}, {3, (amp(10) + amp(30)) / 2}, {2, amp(30)}}},
      {"past the right edge stops at the last bin", 1, {CPoint(145, 0), CPoint(500, 0)}, 0, {{14, 1}, {15, 1}}},
      {"lower band on two channels",
       2,
       {CPoint(5, 60), CPoint(25, 99)},
       1,
       // 50 rows of 2 dB: row 10 and (kept inside the band) row 49.
       {{0, std::pow(10.0, -0.2 * 10 / 1.0)},
        {1, (std::pow(10.0, -2.0) + std::pow(10.0, -9.8)) / 2},
        {2, std::pow(10.0, -9.8)}}},
      {"upper band on two channels stays in its band",
       2,
       {CPoint(35, 10), CPoint(35, 80)},
       0,
       {{3, std::pow(10.0, -9.8)}}},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      Group grp(16, c.channels);
      Listener l;
      Held<VGSpect> s(new VGSpect(CRect(0, 0, 160, 100), &l, 1, palette, &grp.g));
      CPoint first = c.path.front();
      EXPECT_EQ(kMouseEventHandled, s->onMouseDown(first, CButtonState(kLButton)));
      for (size_t i = 1; i < c.path.size(); ++i)
      {
         CPoint q = c.path[i];
         EXPECT_EQ(kMouseEventHandled, s->onMouseMoved(q, CButtonState(kLButton)));
      }
      CPoint last = c.path.back();
      EXPECT_EQ(kMouseEventHandled, s->onMouseUp(last, CButtonState(kLButton)));
      EXPECT_EQ("begin end ", l.log);
      for (int ch = 0; ch < 2; ++ch)
      {
         for (int b = 0; b < 16; ++b)
         {
            double want = -1;
            if (ch == c.channel)
               for (const auto& e : c.expected)
                  if (e.first == b) want = e.second;
            EXPECT_NEAR(want, grp.curve[ch][b], 1e-6 * std::fabs(want) + 1e-12) << "channel " << ch << " bin " << b;
         }
      }
   }
}

TEST_F(DisplayTest, SpectEditDividesAndWrapsTheOffset)
{
   struct Case
   {
      const char* what;
      int32_t offset;
      float reference, scale;
      bool weights, invert;
      int bin;  // where bin 2 lands
      double value;
   };
   const Case cases[] = {
      {"plain", 0, 1, 1, false, false, 2, 0.1},
      {"reference, scale and weight divide", 0, 2, 0.5f, true, false, 2, 0.1 / (2 * 0.5 * 3)},
      {"inverted: the reciprocal", 0, 2, 1, false, true, 2, 20},
      {"offset", 5, 1, 1, false, false, 7, 0.1},
      {"offset past the end wraps", 15, 1, 1, false, false, 1, 0.1},
      {"huge offset wraps", 2147483647, 1, 1, false, false, static_cast<int>((2 + 2147483647LL) % 16), 0.1},
      {"negative offset wraps", -20, 1, 1, false, false, 14, 0.1},
      {"zero reference writes nothing", 0, 0, 1, false, false, -1, 0},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      Group grp(16, 1);
      float weights[16];
      for (float& w : weights) w = 3;
      grp.g.binOffset      = c.offset;
      grp.g.referenceLevel = c.reference;
      grp.g.scale          = c.scale;
      grp.g.weights        = c.weights ? weights : nullptr;
      Held<VGSpect> s(new VGSpect(CRect(0, 0, 160, 100), nullptr, 1, palette, &grp.g));
      s->setInvertValue(c.invert);
      drag(s.get(), {CPoint(25, 10)});  // bin 2, row 10: 0.1
      for (int b = 0; b < 16; ++b)
      {
         if (b == c.bin) EXPECT_NEAR(c.value, grp.curve[0][b], 1e-6 * c.value) << b;
         else EXPECT_EQ(-1, grp.curve[0][b]) << b;
      }
   }
}

TEST_F(DisplayTest, SpectIgnoresReadOnlyZoomAndOtherButtons)
{
   Group grp(16, 2);
   Listener l;
   Held<VGSpect> s(new VGSpect(CRect(0, 0, 160, 100), &l, 1, palette, &grp.g));
   CPoint p(50, 20);
   EXPECT_EQ(kMouseEventNotHandled, s->onMouseDown(p, CButtonState(kRButton)));
   grp.g.readOnly = true;
   EXPECT_EQ(kMouseEventNotHandled, s->onMouseDown(p, CButtonState(kLButton)));
   EXPECT_EQ("", l.log);
   grp.g.readOnly = false;
   drag(s.get(), {CPoint(50, 20), CPoint(90, 20)}, kZoomModifier);
   EXPECT_EQ("begin end ", l.log);
   for (int b = 0; b < 16; ++b) EXPECT_EQ(-1, grp.curve[0][b]);
}

TEST_F(DisplayTest, SpectLogAxisTables)
{
   Group grp(512, 1);
   grp.g.logFrequency = true;
   Held<VGSpect> s(new VGSpect(CRect(0, 0, 160, 100), nullptr, 1, palette, &grp.g));
   // Column x shows bin 2^(x * 8 / 160) / 256 * 512.
   struct Case
   {
      double x;
      int32_t bin;
   };
   const Case cases[] = {{0, 2}, {20, 4}, {80, 32}, {159, 494}, {-10, 2}, {400, 494}};
   for (const Case& c : cases) EXPECT_EQ(c.bin, s->binAt(c.x)) << c.x;
   // A drag in the log axis writes every bin between the columns' bins.
   drag(s.get(), {CPoint(20, 0), CPoint(40, 0)});
   for (int b = 0; b < 512; ++b) EXPECT_EQ(b >= 4 && b <= 8 ? 1.0f : -1.0f, grp.curve[0][b]) << b;
}

TEST_F(DisplayTest, SpectShapesThatCannotBeShown)
{
   struct Case
   {
      const char* what;
      int32_t bins, channels;
      double width;
   };
   const Case cases[] = {
      {"no bins", 0, 1, 160},
      {"negative bins", -4, 1, 160},
      {"no channels", 16, 0, 160},
      {"three channels", 16, 3, 160},
      {"narrower than 8", 16, 1, 5},
      {"one bin", 1, 2, 160},
      {"more bins than pixels", 4096, 2, 9},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      Group grp(c.bins, c.channels);
      grp.g.logFrequency = c.bins % 2 == 0;
      Held<VGSpect> s(new VGSpect(CRect(0, 0, c.width, 100), nullptr, 1, palette, &grp.g));
      for (double x : {-5.0, 0.0, 3.0, c.width - 1, c.width + 20})
      {
         drag(s.get(), {CPoint(x, 10), CPoint(c.width - x, 90), CPoint(x, 99)});
      }
      Canvas canvas(170, 100);
      ShapeRecorder ctx(canvas.cr);
      s->draw(&ctx);
      EXPECT_EQ(CAIRO_STATUS_SUCCESS, cairo_status(canvas.cr));
      const size_t polygons = ctx.shapesOf("polygon").size();
      const bool shown      = c.bins > 0 && c.channels > 0 && c.width >= 8;
      EXPECT_EQ(shown ? static_cast<size_t>(c.channels > 2 ? 2 : c.channels) : 0u, polygons);
   }
   // The group changes shape between two drags: the tables follow it.
   Group big(64, 2);
   Held<VGSpect> s(new VGSpect(CRect(0, 0, 160, 100), nullptr, 1, palette, &big.g));
   Group small(4, 1);
   big.g.bins        = 4;
   big.g.channels    = 1;
   big.g.curve[0]    = small.curve[0].get();
   big.g.curve[1]    = small.curve[1].get();
   big.g.spectrum[0] = big.g.spectrum[1] = small.spectrum.get();
   drag(s.get(), {CPoint(0, 80), CPoint(159, 80)});
   for (int b = 0; b < 4; ++b) EXPECT_NE(-1, small.curve[0][b]) << b;
}

TEST_F(DisplayTest, SpectReadoutAndPolygons)
{
   Group grp(16, 2);
   grp.spectrum[3] = 1;  // 0 dB: the band's top
   Held<VGSpect> s(new VGSpect(CRect(0, 0, 160, 100), nullptr, 1, palette, &grp.g));
   char text[128];
   ASSERT_TRUE(s->readout(CPoint(75, 60), text, sizeof(text)));
   // Bin 7 at 3200 Hz: 7 * 3200 / 32; the lower band's row 10 at 2 dB a row.
   EXPECT_STREQ("channel 2   700.00 Hz   -20.00 dB", text);
   ASSERT_TRUE(s->readout(CPoint(5, 0), text, sizeof(text)));
   EXPECT_STREQ("channel 1    0.00 Hz   0.00 dB", text);
   EXPECT_FALSE(s->readout(CPoint(200, 0), text, sizeof(text)));
   // While the button is held the readout is drawn at the top eighth of the band.
   CPoint p(75, 60);
   s->onMouseDown(p, CButtonState(kLButton));
   Canvas canvas(160, 100);
   ShapeRecorder ctx(canvas.cr);
   s->draw(&ctx);
   auto texts = ctx.of("string");
   ASSERT_EQ(1u, texts.size());
   EXPECT_EQ("channel 2   700.00 Hz   -20.00 dB", texts[0].text);
   EXPECT_EQ(CRect(0, 50, 160, 56.25), texts[0].r);
   s->onMouseUp(p, CButtonState(kLButton));
   // Released: no readout. Each band one polygon of bins + 3 points; 0.01
   // (-20 dB) sits a fifth down the band, 1 (0 dB) at its top.
   Canvas c2(160, 100);
   ShapeRecorder ctx2(c2.cr);
   s->draw(&ctx2);
   EXPECT_TRUE(ctx2.of("string").empty());
   auto polygons = ctx2.shapesOf("polygon");
   ASSERT_EQ(2u, polygons.size());
   ASSERT_EQ(19u, polygons[1].points.size());
   EXPECT_EQ(CPoint(0, 100), polygons[1].points[0]);
   EXPECT_EQ(0, polygons[1].points[1].x);
   EXPECT_NEAR(60, polygons[1].points[1].y, 1e-4);
   EXPECT_EQ(CPoint(30, 50), polygons[1].points[4]);
   EXPECT_EQ(CPoint(160, 100), polygons[1].points[18]);
   EXPECT_EQ(kPalette[2], polygons[0].fill);
}

// ---- all seven ----------------------------------------------------------

TEST_F(DisplayTest, CopiesKeepEverythingAndKnowTheirClass)
{
   float l[8] = {0}, r[8] = {0};
   EnvelopeEffect fx;
   Group grp(16, 2);
   struct Case
   {
      VGControl* control;
      const char* className;
   };
   const Case cases[] = {
      {new VGSlider(CRect(1, 2, 201, 22), &listener, 7, palette), "VGSlider"},
      {new VGEnvelope(CRect(1, 2, 113, 64), &fx, &listener, 7, palette, 0, 8), "VGEnvelope"},
      {new VGVUBitMeter(CRect(1, 2, 17, 364), &listener, 7, palette), "VGVUBitMeter"},
      {new VGVertMeter(CRect(1, 2, 23, 244), &listener, 7, palette), "VGVertMeter"},
      {new VGPhaseScope(CRect(1, 2, 101, 102), &listener, 7, palette, l, r, 8), "VGPhaseScope"},
      {new VGMagicEye(CRect(1, 2, 61, 62), &listener, 7, palette), "VGMagicEye"},
      {new VGSpect(CRect(1, 2, 161, 102), &listener, 7, palette, &grp.g), "VGSpect"},
   };
   const char* all[] = {"VGSpect",      "VGSlider",   "VGEnvelope",    "VGVUBitMeter", "VGVertMeter",
                        "VGPhaseScope", "VGMagicEye", "VGGrommetKnob", "VGTextButton"};
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.className);
      c.control->setName("a name");
      c.control->setLabel("a label");
      c.control->setMaxValue(9);
      VGControl* copy = dynamic_cast<VGControl*>(c.control->newCopy());
      ASSERT_NE(nullptr, copy);
      EXPECT_EQ(typeid(*c.control), typeid(*copy));
      EXPECT_STREQ("a name", copy->getName());
      EXPECT_STREQ("a label", copy->getLabel());
      EXPECT_FLOAT_EQ(c.control->getValue(), copy->getValue());
      EXPECT_FLOAT_EQ(9, copy->getMaxValue());
      EXPECT_EQ(c.control->getViewSize(), copy->getViewSize());
      EXPECT_EQ(palette, copy->getPalette());
      for (const char* name : all) EXPECT_EQ(std::strcmp(name, c.className) == 0, copy->isTypeOf(name)) << name;
      EXPECT_TRUE(copy->isTypeOf("CControl"));
      // The copy draws on its own after the original is gone.
      c.control->forget();
      Canvas canvas(220, 370);
      ShapeRecorder ctx(canvas.cr);
      copy->draw(&ctx);
      EXPECT_EQ(CAIRO_STATUS_SUCCESS, cairo_status(canvas.cr));
      copy->forget();
   }
}

TEST_F(DisplayTest, StartValues)
{
   float l[1] = {0}, r[1] = {0};
   Group grp(16, 1);
   EXPECT_FLOAT_EQ(0, Held<VGSlider>(new VGSlider(CRect(0, 0, 100, 10), nullptr, 0, palette))->getValue());
   EXPECT_FLOAT_EQ(0, Held<VGVUBitMeter>(new VGVUBitMeter(CRect(0, 0, 10, 100), nullptr, 0, palette))->getValue());
   EXPECT_FLOAT_EQ(0, Held<VGMagicEye>(new VGMagicEye(CRect(0, 0, 10, 10), nullptr, 0, palette))->getValue());
   EXPECT_FLOAT_EQ(1, Held<VGVertMeter>(new VGVertMeter(CRect(0, 0, 10, 100), nullptr, 0, palette))->getValue());
   Held<VGPhaseScope> s(new VGPhaseScope(CRect(0, 0, 10, 10), nullptr, 0, palette, l, r, 1));
   EXPECT_FLOAT_EQ(1, s->getValue());
   EXPECT_EQ(0, s->getSamples());
   EXPECT_FLOAT_EQ(1, Held<VGSpect>(new VGSpect(CRect(0, 0, 10, 10), nullptr, 0, palette, &grp.g))->getValue());
   // A scope of no samples, or a negative count, holds none.
   Held<VGPhaseScope> none(new VGPhaseScope(CRect(0, 0, 10, 10), nullptr, 0, palette, nullptr, nullptr, -5));
   none->setSamples(100);
   EXPECT_EQ(0, none->getSamples());
   Canvas canvas(10, 10);
   ShapeRecorder ctx(canvas.cr);
   none->draw(&ctx);
   EXPECT_TRUE(ctx.shapesOf("polyline").empty());
}

// ---- drawing primitives -------------------------------------------------

TEST(DrawContextShapesTest, PolygonsPolyLinesAndAlpha)
{
   Canvas canvas(40, 40);
   CDrawContext ctx(canvas.cr);
   ctx.setFillColor(kWhiteCColor);
   ctx.drawRect(CRect(0, 0, 40, 40), kDrawFilled);
   // A filled triangle: the lower left half of 0..20.
   const CPoint tri[3] = {CPoint(0, 0), CPoint(0, 20), CPoint(20, 20)};
   ctx.setFillColor(kBlackCColor);
   ctx.drawPolygon(tri, 3, kDrawFilled);
   EXPECT_EQ(kBlackCColor, canvas.pixel(3, 15));
   EXPECT_EQ(kWhiteCColor, canvas.pixel(15, 3));
   // A poly-line of width 2 along y = 30, not closed back to its start.
   const CPoint line[3] = {CPoint(2, 30), CPoint(20, 30), CPoint(20, 38)};
   ctx.setFrameColor(kBlackCColor);
   ctx.setLineWidth(2);
   ctx.drawPolyLine(line, 3);
   EXPECT_EQ(kBlackCColor, canvas.pixel(10, 29));
   EXPECT_EQ(kBlackCColor, canvas.pixel(10, 30));
   EXPECT_EQ(kWhiteCColor, canvas.pixel(10, 34));
   // Half alpha blends over what is there.
   ctx.setFillColor(CColor(0, 0, 0, 128));
   ctx.drawRect(CRect(30, 0, 40, 10), kDrawFilled);
   const CColor half = canvas.pixel(35, 5);
   EXPECT_NEAR(127, half.red, 1);
   // Points that are not numbers draw nothing and leave the context usable.
   const CPoint bad[3] = {CPoint(0, 0), CPoint(kNaN, 5), CPoint(5, 5)};
   ctx.drawPolygon(bad, 3, kDrawFilled);
   ctx.drawPolyLine(bad, 3);
   ctx.drawPolygon(nullptr, 3, kDrawFilled);
   ctx.drawPolyLine(tri, 1);
   EXPECT_EQ(CAIRO_STATUS_SUCCESS, cairo_status(canvas.cr));
}

// A polygon or poly-line joins its corners round; a rectangle framed after
// it with the same context keeps its square corners.
TEST(DrawContextShapesTest, RoundJoinsStayWithTheirShapes)
{
   auto framedAfter = [](bool withShapes) {
      Canvas canvas(40, 40);
      {
         CDrawContext ctx(canvas.cr);
         ctx.setFillColor(kWhiteCColor);
         ctx.drawRect(CRect(0, 0, 40, 40), kDrawFilled);
         ctx.setFrameColor(kBlackCColor);
         ctx.setLineWidth(4);
         if (withShapes)
         {
            const CPoint tri[3] = {CPoint(30, 30), CPoint(31, 30), CPoint(31, 31)};
            ctx.drawPolygon(tri, 3, kDrawStroked);
            ctx.drawPolyLine(tri, 3);
            ctx.setFillColor(kWhiteCColor);
            ctx.drawRect(CRect(20, 20, 40, 40), kDrawFilled);
         }
         ctx.drawRect(CRect(4, 4, 16, 16), kDrawStroked);
      }
      return canvas.pixel(4, 4);
   };
   EXPECT_EQ(kBlackCColor, framedAfter(false));
   EXPECT_EQ(framedAfter(false), framedAfter(true));
}

}  // namespace
