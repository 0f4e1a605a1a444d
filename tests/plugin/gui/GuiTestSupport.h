// Helpers for the editor tests: a draw context that records what a control
// draws, the shared test host's record of what the plug-in tells it, and a small effect
// with the parameter model of the granular delay (names, labels, texts,
// tuning-dependent key texts and echoes to the editor).
#ifndef PLINRAK_TESTS_GUI_GUITESTSUPPORT_H
#define PLINRAK_TESTS_GUI_GUITESTSUPPORT_H

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AudioEffectX.h"
#include "CDrawContext.h"
#include "TestHost.h"
#include "grainDelayEditor.h"
#include "grainDelayParameters.h"

namespace guitest {

using namespace VSTGUI;

struct DrawCall
{
   std::string kind;  // "rect", "ellipse", "arc", "string"
   CRect r;
   CDrawStyle style = kDrawStroked;
   CColor fill;
   CColor frame;
   CColor font;
   float start = 0;
   float end   = 0;
   std::string text;
   CCoord fontSize = 0;
};

// The entries of a record that are of one kind, in order.
template <class Entry> std::vector<Entry> ofKind(const std::vector<Entry>& record, const std::string& kind)
{
   std::vector<Entry> out;
   for (const Entry& e : record)
      if (e.kind == kind) out.push_back(e);
   return out;
}

class RecordingContext : public CDrawContext
{
public:
   explicit RecordingContext(cairo_t* cr)
      : CDrawContext(cr)
   {}
   void drawRect(const CRect& r, CDrawStyle style) override
   {
      calls.push_back(make("rect", r, style));
      CDrawContext::drawRect(r, style);
   }
   void drawEllipse(const CRect& r, CDrawStyle style) override
   {
      calls.push_back(make("ellipse", r, style));
      CDrawContext::drawEllipse(r, style);
   }
   void drawArc(const CRect& r, float s, float e, CDrawStyle style) override
   {
      DrawCall c = make("arc", r, style);
      c.start    = s;
      c.end      = e;
      calls.push_back(c);
      CDrawContext::drawArc(r, s, e, style);
   }
   void drawString(const char* text, const CRect& r, CHoriTxtAlign align, bool aa) override
   {
      DrawCall c = make("string", r, kDrawFilled);
      c.text     = text ? text : "";
      c.fontSize = getFontSize();
      calls.push_back(c);
      CDrawContext::drawString(text, r, align, aa);
   }
   std::vector<DrawCall> of(const std::string& kind) const { return ofKind(calls, kind); }
   std::vector<DrawCall> calls;

private:
   DrawCall make(const char* kind, const CRect& r, CDrawStyle style)
   {
      DrawCall c;
      c.kind  = kind;
      c.r     = r;
      c.style = style;
      c.fill  = getFillColor();
      c.frame = getFrameColor();
      c.font  = getFontColor();
      return c;
   }
};

// An image surface with a cairo context for drawing single controls.
struct Canvas
{
   Canvas(int w, int h)
   {
      surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
      cr      = cairo_create(surface);
   }
   ~Canvas()
   {
      cairo_destroy(cr);
      cairo_surface_destroy(surface);
   }
   CColor pixel(int x, int y) const { return pixelOf(surface, x, y); }
   static CColor pixelOf(cairo_surface_t* s, int x, int y)
   {
      cairo_surface_flush(s);
      const unsigned char* data = cairo_image_surface_get_data(s);
      const int stride          = cairo_image_surface_get_stride(s);
      uint32_t p;
      std::memcpy(&p, data + y * stride + x * 4, 4);
      return CColor(static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p),
                    static_cast<uint8_t>(p >> 24));
   }
   // How many pixels of a (and of b at the same places) differ by more than
   // tolerance in a colour channel.
   static int differingPixels(cairo_surface_t* a, cairo_surface_t* b, int tolerance)
   {
      int differ = 0;
      for (int y = 0; y < cairo_image_surface_get_height(a); ++y)
      {
         for (int x = 0; x < cairo_image_surface_get_width(a); ++x)
         {
            const CColor p = pixelOf(a, x, y);
            const CColor q = pixelOf(b, x, y);
            if (std::abs(p.red - q.red) > tolerance || std::abs(p.green - q.green) > tolerance ||
                std::abs(p.blue - q.blue) > tolerance)
               ++differ;
         }
      }
      return differ;
   }
   cairo_surface_t* surface;
   cairo_t* cr;
};

// The shared test host answers the plug-in and records every call it makes.
inline const HostCallback recordingHost = plinrak::FakeHost::Callback;

inline void resetHost()
{
   plinrak::FakeHost::Get().Reset();
}

// What the editor tells the host about the user's edits: automation and the
// begin and end of each edit, in order.
inline std::vector<plinrak::HostCall> hostEvents()
{
   std::vector<plinrak::HostCall> out;
   for (const plinrak::HostCall& c : plinrak::FakeHost::Get().Calls())
      if (c.opcode == 0 || c.opcode == 43 || c.opcode == 44) out.push_back(c);
   return out;
}

// The parameter model of the granular delay, without the engine: the texts
// come from the parameter table. Its values may be set from one thread while
// the editor reads them on another.
class FakeDelay : public AudioEffectX
{
public:
   explicit FakeDelay(HostCallback host = recordingHost)
      : AudioEffectX(host, kNumPrograms, kNumParams)
   {
      for (std::atomic<float>& v : values) v = 0;
      values[kTime]   = 0.6f;
      values[kPitch1] = 1;
      values[kTuning] = 1;
      createEditor(this);
   }
   void processReplacing(float**, float**, int32_t) override {}
   void setParameter(int32_t index, float value) override
   {
      if (isUsedParameter(index)) values[index] = value;
      if (editor) static_cast<AEffGUIEditor*>(editor)->setParameter(index, value);
   }
   float getParameter(int32_t index) override { return isUsedParameter(index) ? values[index].load() : 0.0f; }
   // Hosts give 64 bytes or more for each text.
   void getParameterName(int32_t index, char* text) override { parameterName(index, text, 64); }
   void getParameterLabel(int32_t index, char* text) override { parameterLabel(index, text, 64); }
   void getParameterDisplay(int32_t index, char* text) override
   {
      parameterDisplay(index, getParameter(index), getParameter(kTuning), text, 64);
   }
   grainDelayEditor* gui() { return static_cast<grainDelayEditor*>(editor); }
   std::atomic<float> values[kNumUsedParams];
};

}  // namespace guitest

namespace guitest {

// cairo keeps the faces it resolved through fontconfig in process-wide caches
// that a leak checker cannot see into; drop them when the tests are over.
class CairoCacheEnvironment : public ::testing::Environment
{
public:
   void TearDown() override
   {
      cairo_debug_reset_static_data();
      FcFini();
   }
};
inline ::testing::Environment* const gCairoCacheEnvironment =
   ::testing::AddGlobalTestEnvironment(new CairoCacheEnvironment);

}  // namespace guitest

#endif
