// Drawing context: the primitives the controls draw with, on a cairo context.
//
// Drawing choices of this layer:
// - A filled rectangle or ellipse covers exactly its rectangle. Outlines are
//   drawn half a pixel inside the rectangle, so a 1-pixel frame lies on the
//   rectangle's outermost pixels.
// - drawArc angles are in degrees, 0 at the top (12 o'clock), growing
//   counter-clockwise; the arc sweeps counter-clockwise from the start angle
//   to the end angle (an end below the start wraps through 360). A filled arc
//   is the pie slice between the arc and the centre of the rectangle.
// - drawString centres the text vertically on the font's ascent and descent
//   and places it left, centred or right by its advance width. It does not
//   clip to the rectangle. Font sizes are cairo em sizes in pixels; a size of
//   zero or below draws nothing and measures zero.
// - Colours carry their alpha: a colour below 255 blends over what is there.
// - A polygon is closed, a poly-line is not; both join their corners round,
//   and a point that is not finite makes either draw nothing.
// - Virtual drawing methods let a test record what a control draws.
#ifndef PLINRAK_GUI_CDRAWCONTEXT_H
#define PLINRAK_GUI_CDRAWCONTEXT_H

#include <cairo.h>

#include "GuiTypes.h"

namespace VSTGUI {

// The font faces one drawer uses, each made once and held. Made afresh for
// every text, cairo's toy faces would be resolved through fontconfig again
// (and the scaled fonts cairo keeps for them missed) on every redraw. cairo
// shares a face among all who hold it, so a cache per frame costs nothing in
// steady drawing and keeps no state between instances. One thread at a time.
class CFontFaceCache
{
public:
   CFontFaceCache() = default;
   ~CFontFaceCache();
   CFontFaceCache(const CFontFaceCache&)            = delete;
   CFontFaceCache& operator=(const CFontFaceCache&) = delete;

   // The face of a name and style; null when the name is too long to keep or
   // the cache is full (the caller then selects the face itself).
   cairo_font_face_t* get(const char* name, int32_t style);

private:
   static const int kCapacity = 8;
   static const int kNameSize = 64;
   struct Entry
   {
      char name[kNameSize];
      int32_t style;
      cairo_font_face_t* face;
   };
   Entry _entries[kCapacity];
   int _count = 0;
};

class CDrawContext
{
public:
   // cr is borrowed and must outlive the context. fonts, when given, is the
   // cache of whoever draws again and again (a frame); without it the context
   // keeps faces of its own until it goes.
   explicit CDrawContext(cairo_t* cr, CFontFaceCache* fonts = nullptr);
   virtual ~CDrawContext();
   CDrawContext(const CDrawContext&)            = delete;
   CDrawContext& operator=(const CDrawContext&) = delete;

   virtual void setFillColor(const CColor& c) { _fillColor = c; }
   virtual void setFrameColor(const CColor& c) { _frameColor = c; }
   virtual void setFontColor(const CColor& c) { _fontColor = c; }
   virtual void setLineWidth(CCoord width) { _lineWidth = width; }
   virtual void setDrawMode(int32_t mode) { _drawMode = mode; }
   const CColor& getFillColor() const { return _fillColor; }
   const CColor& getFrameColor() const { return _frameColor; }
   const CColor& getFontColor() const { return _fontColor; }
   CCoord getLineWidth() const { return _lineWidth; }
   int32_t getDrawMode() const { return _drawMode; }

   // A negative size or style keeps the font's own.
   virtual void setFont(CFontRef font, CCoord size = -1, int32_t style = -1);
   CFontRef getFont() const { return _font; }
   CCoord getFontSize() const { return _fontSize; }
   int32_t getFontStyle() const { return _fontStyle; }
   // Advance width of text in the current font.
   virtual CCoord getStringWidth(const char* text);

   virtual void drawRect(const CRect& r, CDrawStyle style = kDrawStroked);
   virtual void drawEllipse(const CRect& r, CDrawStyle style = kDrawStroked);
   virtual void drawArc(const CRect& r, float startAngle, float endAngle, CDrawStyle style = kDrawStroked);
   virtual void drawLine(const CPoint& from, const CPoint& to);
   virtual void drawPolygon(const CPoint* points, int32_t count, CDrawStyle style = kDrawStroked);
   virtual void drawPolyLine(const CPoint* points, int32_t count);
   virtual void drawString(const char* text, const CRect& r, CHoriTxtAlign align = kCenterText, bool antialias = true);

   // Restricts drawing to r until the next call; an empty rectangle lifts it.
   void setClipRect(const CRect& r);
   // The rectangle set last, when one is set.
   bool hasClipRect() const { return _hasClip; }
   const CRect& getClipRect() const { return _clip; }
   cairo_t* getCairo() const { return _cr; }

private:
   void applyFont(bool antialias);
   void applyColor(const CColor& c);
   void finish(CDrawStyle style);

   cairo_t* _cr;
   CFontFaceCache _ownFonts;
   CFontFaceCache* _fonts;
   CColor _fillColor  = kWhiteCColor;
   CColor _frameColor = kBlackCColor;
   CColor _fontColor  = kBlackCColor;
   CCoord _lineWidth  = 1;
   int32_t _drawMode  = kAntiAliasing;
   CFontRef _font     = kNormalFont;
   CCoord _fontSize   = 12;
   int32_t _fontStyle = kNormalFace;
   bool _hasClip      = false;
   CRect _clip;
};

}  // namespace VSTGUI

#endif
