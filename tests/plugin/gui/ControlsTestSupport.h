// Helpers for the display-control tests: the recording draw context with
// lines, polygons and poly-lines as well, and the clip each text had.
#pragma once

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
   std::vector<Shape> shapesOf(const std::string& kind) const
   {
      std::vector<Shape> out;
      for (const Shape& s : shapes)
         if (s.kind == kind) out.push_back(s);
      return out;
   }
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
