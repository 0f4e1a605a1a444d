// Helpers for the control tests: the recording draw context with lines,
// polygons and poly-lines as well, and the clip each text had; a fixture with
// a palette and a listener that logs; ownership of one view.
#ifndef PLINRAK_TESTS_GUI_CONTROLSTESTSUPPORT_H
#define PLINRAK_TESTS_GUI_CONTROLSTESTSUPPORT_H

#include <string>
#include <vector>

#include "GuiTestSupport.h"

namespace controlstest {

using namespace VSTGUI;

struct Shape
{
   std::string kind;  // "line", "polygon", "polyline", or a recorded call's kind
   std::vector<CPoint> points;
   CColor fill;
   CColor frame;
   CCoord lineWidth = 1;
   bool clipped     = false;
   CRect clip;
};

class ShapeRecorder : public guitest::RecordingContext
{
public:
   explicit ShapeRecorder(cairo_t* cr)
      : RecordingContext(cr)
   {}
   void drawLine(const CPoint& from, const CPoint& to) override
   {
      const CPoint p[2] = {from, to};
      note("line", p, 2);
      CDrawContext::drawLine(from, to);
   }
   void drawPolygon(const CPoint* points, int32_t count, CDrawStyle style) override
   {
      note("polygon", points, count);
      CDrawContext::drawPolygon(points, count, style);
   }
   void drawPolyLine(const CPoint* points, int32_t count) override
   {
      note("polyline", points, count);
      CDrawContext::drawPolyLine(points, count);
   }
   void drawString(const char* text, const CRect& r, CHoriTxtAlign align, bool aa) override
   {
      Shape s;
      s.kind    = "string";
      s.clipped = hasClipRect();
      s.clip    = getClipRect();
      shapes.push_back(s);
      RecordingContext::drawString(text, r, align, aa);
   }
   std::vector<Shape> shapesOf(const std::string& kind) const { return guitest::ofKind(shapes, kind); }
   std::vector<Shape> shapes;

private:
   void note(const char* kind, const CPoint* points, int32_t count)
   {
      Shape s;
      s.kind = kind;
      if (points)
         for (int32_t i = 0; i < count; ++i) s.points.push_back(points[i]);
      s.fill      = getFillColor();
      s.frame     = getFrameColor();
      s.lineWidth = getLineWidth();
      s.clipped   = hasClipRect();
      s.clip      = getClipRect();
      shapes.push_back(s);
   }
};

const CColor kPalette[4] = {CColor(50, 50, 50, 255), CColor(80, 140, 100, 255), CColor(80, 80, 150, 255),
                            CColor(0, 0, 0, 255)};

// Records listener calls and edits in order.
class Listener : public CControlListener
{
public:
   void valueChanged(CControl* c) override { log += "v" + std::to_string(c->getValue()).substr(0, 4) + " "; }
   void controlBeginEdit(CControl*) override { log += "begin "; }
   void controlEndEdit(CControl*) override { log += "end "; }
   std::string log;
};

// A control's own copy of kPalette, and a listener, for each test.
class ControlFixture : public ::testing::Test
{
protected:
   void SetUp() override
   {
      for (int i = 0; i < 4; ++i) palette[i] = kPalette[i];
   }
   CColor palette[4];
   Listener listener;
};

// Views are released with forget(); this owns one reference in a test.
template <class T> struct Held
{
   explicit Held(T* v)
      : view(v)
   {}
   ~Held()
   {
      if (view) view->forget();
   }
   Held(const Held&)            = delete;
   Held& operator=(const Held&) = delete;
   T* operator->() const { return view; }
   T* get() const { return view; }
   T* view;
};

}  // namespace controlstest

#endif
