// Texts wider than their control: when a value goes from its widest text to
// its narrowest, the redrawn editor must look exactly like one opened fresh
// with the new value, and the redraw must touch nothing outside the controls
// that changed. Offscreen, then through a real window under a private Xvfb.
// gtest comes first: Xlib's macros (None, Bool) would break its templates.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ControlsTestSupport.h"
#include "GuiTestSupport.h"
#include "VGButtons.h"
#include "VGControl.h"
#include "VGEnvelope.h"
#include "VGKnob.h"
#include "VGLabels.h"
#include "VGMagicEye.h"
#include "VGMeters.h"
#include "VGPhaseScope.h"
#include "VGSlider.h"
#include "VGSpect.h"
#include "XvfbServer.h"
#include "grainDelay.h"
#include "grainDelayEditor.h"

using namespace VSTGUI;
using guitest::Canvas;
using guitest::recordingHost;
using guitest::XvfbServer;

namespace {

const int kW = 425;
const int kH = 290;

// The real effect, driven through its record as a host drives it.
struct Plugin
{
   Plugin()
   {
      effect = createEffectInstance(recordingHost);
      record = effect ? effect->getAeffect() : nullptr;
   }
   ~Plugin()
   {
      if (record)
      {
         record->dispatcher(record, 15, 0, 0, nullptr, 0);
         record->dispatcher(record, 1, 0, 0, nullptr, 0);
      }
   }
   void set(int32_t index, float v) { record->setParameter(record, index, v); }
   void open(void* window) { record->dispatcher(record, 14, 0, 0, window, 0); }
   void idle() { record->dispatcher(record, 19, 0, 0, nullptr, 0); }
   grainDelayEditor* editor() const { return static_cast<grainDelayEditor*>(effect->getEditor()); }
   CFrame* frame() const { return editor()->getFrame(); }
   AudioEffect* effect = nullptr;
   AEffect* record     = nullptr;
};

// Pixels as 0xRRGGBB, row by row.
std::vector<uint32_t> pixelsOf(cairo_surface_t* s)
{
   std::vector<uint32_t> out;
   for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
      {
         const CColor c = Canvas::pixelOf(s, x, y);
         out.push_back(static_cast<uint32_t>(c.red) << 16 | static_cast<uint32_t>(c.green) << 8 | c.blue);
      }
   return out;
}

// What the editor shows of one parameter: the knob's value text with its
// label, or for the tuning the twelve key names it chooses.
std::string shownText(AudioEffect* effect, int32_t index)
{
   char text[256]  = {0};
   char label[256] = {0};
   if (index == kTuning)
   {
      std::string keys;
      for (int32_t k = kPitch1; k <= kPitch12; ++k)
      {
         effect->getParameterDisplay(k, text);
         keys += text;
         keys += " ";
      }
      return keys;
   }
   effect->getParameterDisplay(index, text);
   effect->getParameterLabel(index, label);
   return std::string(text) + " " + label;
}

struct Extremes
{
   int32_t index;
   float widest;
   float narrowest;
   std::string wideText, narrowText;
};

// The values of every parameter with a control whose texts are widest and
// narrowest in the controls' font, found by walking each range.
std::vector<Extremes> extremes()
{
   std::vector<Extremes> out;
   Plugin p;
   Canvas canvas(10, 10);
   CDrawContext measure(canvas.cr);
   measure.setFont(kNormalFont, 12);
   for (int32_t index = 0; index < kNumUsedParams; ++index)
   {
      if (index == kGSizeVari) continue;  // no control shows it
      Extremes e{index, 0, 0, "", ""};
      double wide = -1, narrow = 1e9;
      for (int step = 0; step <= 1000; ++step)
      {
         const float v = step / 1000.0f;
         p.set(index, v);
         const std::string t = shownText(p.effect, index);
         const double w      = measure.getStringWidth(t.c_str());
         if (w > wide) wide = w, e.widest = v, e.wideText = t;
         if (w < narrow) narrow = w, e.narrowest = v, e.narrowText = t;
      }
      // A switch whose text never changes still goes from on to off.
      if (e.wideText == e.narrowText)
      {
         e.widest    = 1;
         e.narrowest = 0;
      }
      out.push_back(e);
   }
   return out;
}

// The rectangles a change of this parameter may redraw.
std::vector<CRect> changedControls(grainDelayEditor* editor, int32_t index)
{
   std::vector<CRect> out;
   if (VGControl* c = editor->getControl(index)) out.push_back(c->getViewSize());
   if (index == kTuning)
      for (int32_t k = kPitch1; k <= kPitch12; ++k)
         if (VGControl* c = editor->getControl(k)) out.push_back(c->getViewSize());
   return out;
}

bool insideAny(const std::vector<CRect>& rects, int x, int y)
{
   for (const CRect& r : rects)
      if (r.pointInside(CPoint(x + 0.5, y + 0.5))) return true;
   return false;
}

// The editor opened offscreen with index at v, drawn once.
std::vector<uint32_t> freshRendering(int32_t index, float v)
{
   Plugin p;
   p.set(index, v);
   p.open(nullptr);
   p.idle();
   return pixelsOf(p.frame()->getBackBuffer());
}

TEST(ControlsTextSpillTest, WidestToNarrowestRedrawsAsFresh)
{
   for (const Extremes& e : extremes())
   {
      SCOPED_TRACE("parameter " + std::to_string(e.index) + ": \"" + e.wideText + "\" to \"" + e.narrowText + "\"");
      Plugin p;
      ASSERT_NE(nullptr, p.effect);
      p.set(e.index, e.widest);
      p.open(nullptr);
      p.idle();
      const std::vector<uint32_t> before = pixelsOf(p.frame()->getBackBuffer());
      p.set(e.index, e.narrowest);
      p.idle();
      const std::vector<uint32_t> after = pixelsOf(p.frame()->getBackBuffer());
      const std::vector<CRect> allowed  = changedControls(p.editor(), e.index);
      const std::vector<uint32_t> fresh = freshRendering(e.index, e.narrowest);
      int stale = 0, outside = 0;
      for (int y = 0; y < kH; ++y)
      {
         for (int x = 0; x < kW; ++x)
         {
            const size_t i = static_cast<size_t>(y * kW + x);
            if (after[i] != fresh[i]) ++stale;
            if (after[i] != before[i] && !insideAny(allowed, x, y)) ++outside;
         }
      }
      EXPECT_EQ(0, stale) << "pixels that differ from a fresh rendering";
      EXPECT_EQ(0, outside) << "pixels changed outside the redrawn controls";
   }
}

// Every control of the set, its texts far wider than it, on a red canvas:
// nothing outside its rectangle changes, and each text is drawn inside it.
TEST(ControlsTextSpillTest, EveryControlDrawsInsideItsRectangle)
{
   CColor palette[4] = {CColor(50, 50, 50, 255), CColor(80, 140, 100, 255), CColor(80, 80, 150, 255),
                        CColor(0, 0, 0, 255)};
   const std::string wide(200, 'W');
   float samples[4] = {3, -3, 0.5f, 9};
   VGSpectGroup group;
   float levels[8]   = {1, 1, 1, 1, 1, 1, 1, 1};
   group.bins        = 8;
   group.channels    = 1;
   group.spectrum[0] = levels;
   const CRect r(30, 30, 96, 96);
   std::vector<VGControl*> controls = {
      new VGGrommetKnob(r, nullptr, 0, palette, nullptr),
      new VGTextButton(CRect(30, 30, 86, 48), nullptr, 0, palette),
      new VGTargetButton(CRect(30, 30, 48, 48), nullptr, 0, palette),
      new VGLogo(CRect(30, 30, 445, 56), nullptr, 0, palette),
      new VGSimpleLabel(CRect(30, 30, 96, 45), nullptr, 0, palette),
      new VGBottomLabel(CRect(30, 30, 455, 40), nullptr, 0, palette),
      new VGKnobBase(r, nullptr, 0, palette),
      new VGSlider(CRect(30, 30, 230, 50), nullptr, 0, palette),
      new VGEnvelope(r, nullptr, nullptr, 0, palette, 0, 8),
      new VGVUBitMeter(CRect(30, 30, 44, 272), nullptr, 0, palette),
      new VGVertMeter(CRect(30, 30, 54, 272), nullptr, 0, palette),
      new VGPhaseScope(r, nullptr, 0, palette, samples, samples + 1, 3),
      new VGMagicEye(r, nullptr, 0, palette),
      new VGSpect(r, nullptr, 0, palette, &group),
   };
   for (VGControl* c : controls)
   {
      SCOPED_TRACE(typeid(*c).name());
      controlstest::Held<VGControl> held(c);
      c->setName(wide.c_str());
      c->setLabel(wide.c_str());
      if (auto* b = dynamic_cast<VGTextButton*>(c)) b->setOnName(wide.c_str());
      if (auto* s = dynamic_cast<VGPhaseScope*>(c)) s->setSamples(3);
      c->setValue(0.7f);
      // The meters show their labels after a click.
      CPoint p(c->getViewSize().left + 2, c->getViewSize().top + 2);
      if (dynamic_cast<VGVUBitMeter*>(c) || dynamic_cast<VGVertMeter*>(c)) c->onMouseDown(p, CButtonState(kLButton));
      Canvas canvas(480, 300);
      cairo_set_source_rgb(canvas.cr, 1, 0, 0);
      cairo_paint(canvas.cr);
      {
         controlstest::ShapeRecorder ctx(canvas.cr);
         c->draw(&ctx);
         for (const controlstest::Shape& s : ctx.shapesOf("string"))
         {
            EXPECT_TRUE(s.clipped);
            CRect within(s.clip);
            within.bound(c->getViewSize());
            EXPECT_EQ(s.clip, within);
         }
      }
      const CRect& v = c->getViewSize();
      int outside    = 0;
      for (int y = 0; y < 300; ++y)
         for (int x = 0; x < 480; ++x)
            if (!v.pointInside(CPoint(x + 0.5, y + 0.5)) && canvas.pixel(x, y) != CColor(255, 0, 0, 255)) ++outside;
      EXPECT_EQ(0, outside);
   }
}

// The texts that spilled before: every widest text is still drawn, only cut
// at its control's edges. The time knob's longest text must stay readable.
TEST(ControlsTextSpillTest, WidestTextsAreTheOnesExpected)
{
   bool sawTime = false;
   for (const Extremes& e : extremes())
   {
      if (e.index != kTime) continue;
      sawTime = true;
      EXPECT_EQ("10000.0 ms", e.wideText);
   }
   EXPECT_TRUE(sawTime);
}

TEST(ControlsTextSpillX11Test, WindowAfterTheChangeEqualsAFreshRendering)
{
   if (!XvfbServer::get().ok()) GTEST_SKIP() << "no Xvfb could be started";
   Display* dpy = XvfbServer::get().display();
   for (const Extremes& e : extremes())
   {
      SCOPED_TRACE("parameter " + std::to_string(e.index) + ": \"" + e.wideText + "\" to \"" + e.narrowText + "\"");
      const Window host = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, kW, kH, 0, 0, 0);
      XMapWindow(dpy, host);
      XSync(dpy, False);
      int stale = -1;
      {
         Plugin p;
         p.set(e.index, e.widest);
         p.open(reinterpret_cast<void*>(static_cast<uintptr_t>(host)));
         ASSERT_NE(nullptr, p.frame());
         const Window w = static_cast<Window>(p.frame()->getPlatformWindow());
         ASSERT_NE(0u, w);
         auto idle = [&] {
            for (int i = 0; i < 5; ++i)
            {
               XSync(dpy, False);
               usleep(5000);
               p.idle();
            }
         };
         idle();
         p.set(e.index, e.narrowest);
         idle();
         XSync(dpy, False);
         XImage* img = XGetImage(dpy, w, 0, 0, kW, kH, AllPlanes, ZPixmap);
         ASSERT_NE(nullptr, img);
         const std::vector<uint32_t> fresh = freshRendering(e.index, e.narrowest);
         stale                             = 0;
         for (int y = 0; y < kH; ++y)
         {
            for (int x = 0; x < kW; ++x)
            {
               const uint32_t got  = static_cast<uint32_t>(XGetPixel(img, x, y)) & 0xFFFFFF;
               const uint32_t want = fresh[static_cast<size_t>(y * kW + x)];
               for (int shift = 0; shift <= 16; shift += 8)
               {
                  if (std::abs(static_cast<int>((got >> shift) & 255) - static_cast<int>((want >> shift) & 255)) > 8)
                  {
                     ++stale;
                     break;
                  }
               }
            }
         }
         XDestroyImage(img);
      }
      XDestroyWindow(dpy, host);
      XSync(dpy, False);
      EXPECT_EQ(0, stale) << "window pixels that differ from a fresh rendering";
   }
}

}  // namespace
