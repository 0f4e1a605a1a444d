#include "CDrawContext.h"

#include <cmath>
#include <cstring>

namespace VSTGUI {

namespace {

const double kDegToRad = M_PI / 180.0;

// Our arc angles (0 at the top, counter-clockwise) in cairo's (0 at 3 o'clock,
// clockwise on screen).
double toCairoAngle(double degrees)
{
   return (-90.0 - degrees) * kDegToRad;
}

}  // namespace

CFontFaceCache::~CFontFaceCache()
{
   for (int i = 0; i < _count; ++i) cairo_font_face_destroy(_entries[i].face);
}

cairo_font_face_t* CFontFaceCache::get(const char* name, int32_t style)
{
   for (int i = 0; i < _count; ++i)
      if (_entries[i].style == style && std::strcmp(_entries[i].name, name) == 0) return _entries[i].face;
   if (name == nullptr || _count == kCapacity || std::strlen(name) >= static_cast<size_t>(kNameSize)) return nullptr;
   Entry& e = _entries[_count];
   std::strcpy(e.name, name);
   e.style = style;
   e.face  = cairo_toy_font_face_create(name, (style & kItalicFace) ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                                       (style & kBoldFace) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
   ++_count;
   return e.face;
}

CDrawContext::CDrawContext(cairo_t* cr, CFontFaceCache* fonts)
   : _cr(cr)
   , _fonts(fonts ? fonts : &_ownFonts)
{
   cairo_save(_cr);
}

CDrawContext::~CDrawContext()
{
   if (_hasClip) cairo_restore(_cr);
   cairo_restore(_cr);
}

void CDrawContext::setFont(CFontRef font, CCoord size, int32_t style)
{
   if (font == nullptr) font = kNormalFont;
   _font      = font;
   _fontSize  = size >= 0 ? size : font->getSize();
   _fontStyle = style >= 0 ? style : font->getStyle();
}

void CDrawContext::applyFont(bool antialias)
{
   // Fixed hinting so that measures and renderings do not depend on the local font set-up.
   cairo_font_options_t* opts = cairo_font_options_create();
   cairo_font_options_set_antialias(opts, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
   cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
   cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
   cairo_set_font_options(_cr, opts);
   cairo_font_options_destroy(opts);
   cairo_font_face_t* face = _fonts->get(_font->getName(), _fontStyle);
   if (face)
   {
      cairo_set_font_face(_cr, face);
   }
   else
   {
      cairo_select_font_face(_cr, _font->getName(),
                             (_fontStyle & kItalicFace) ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                             (_fontStyle & kBoldFace) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
   }
   cairo_set_font_size(_cr, _fontSize);
}

void CDrawContext::applyColor(const CColor& c)
{
   cairo_set_source_rgba(_cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

CCoord CDrawContext::getStringWidth(const char* text)
{
   if (text == nullptr || *text == 0 || !(_fontSize > 0)) return 0;
   applyFont(true);
   cairo_text_extents_t ext;
   cairo_text_extents(_cr, text, &ext);
   return ext.x_advance;
}

void CDrawContext::finish(CDrawStyle style)
{
   cairo_set_antialias(_cr, _drawMode == kAntiAliasing ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
   cairo_set_line_width(_cr, _lineWidth);
   if (style == kDrawFilled || style == kDrawFilledAndStroked)
   {
      applyColor(_fillColor);
      if (style == kDrawFilledAndStroked) cairo_fill_preserve(_cr);
      else cairo_fill(_cr);
   }
   if (style == kDrawStroked || style == kDrawFilledAndStroked)
   {
      applyColor(_frameColor);
      cairo_stroke(_cr);
   }
   cairo_new_path(_cr);
}

void CDrawContext::drawRect(const CRect& r, CDrawStyle style)
{
   if (style == kDrawFilled)
   {
      cairo_rectangle(_cr, r.left, r.top, r.getWidth(), r.getHeight());
      finish(style);
      return;
   }
   // The fill covers the rectangle; the outline runs half a line inside it.
   if (style == kDrawFilledAndStroked)
   {
      cairo_rectangle(_cr, r.left, r.top, r.getWidth(), r.getHeight());
      finish(kDrawFilled);
   }
   const double h = _lineWidth / 2;
   cairo_rectangle(_cr, r.left + h, r.top + h, r.getWidth() - 2 * h, r.getHeight() - 2 * h);
   finish(kDrawStroked);
}

namespace {

void ellipsePath(cairo_t* cr, double l, double t, double w, double h)
{
   if (w <= 0 || h <= 0) return;
   cairo_save(cr);
   cairo_translate(cr, l + w / 2, t + h / 2);
   cairo_scale(cr, w / 2, h / 2);
   cairo_new_sub_path(cr);
   cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
   cairo_restore(cr);
}

}  // namespace

void CDrawContext::drawEllipse(const CRect& r, CDrawStyle style)
{
   if (style != kDrawStroked)
   {
      ellipsePath(_cr, r.left, r.top, r.getWidth(), r.getHeight());
      finish(kDrawFilled);
   }
   if (style != kDrawFilled)
   {
      const double h = _lineWidth / 2;
      ellipsePath(_cr, r.left + h, r.top + h, r.getWidth() - 2 * h, r.getHeight() - 2 * h);
      finish(kDrawStroked);
   }
}

void CDrawContext::drawArc(const CRect& r, float startAngle, float endAngle, CDrawStyle style)
{
   const double w = r.getWidth();
   const double h = r.getHeight();
   if (w <= 0 || h <= 0) return;
   auto path = [&](double inset, bool pie) {
      cairo_save(_cr);
      cairo_translate(_cr, r.left + w / 2, r.top + h / 2);
      cairo_scale(_cr, (w - 2 * inset) / 2, (h - 2 * inset) / 2);
      if (pie) cairo_move_to(_cr, 0, 0);
      // Counter-clockwise on screen is cairo's negative direction.
      cairo_arc_negative(_cr, 0, 0, 1, toCairoAngle(startAngle), toCairoAngle(endAngle));
      if (pie) cairo_close_path(_cr);
      cairo_restore(_cr);
   };
   if (style != kDrawStroked)
   {
      path(0, true);
      finish(kDrawFilled);
   }
   if (style != kDrawFilled)
   {
      path(_lineWidth / 2, style == kDrawFilledAndStroked);
      finish(kDrawStroked);
   }
}

void CDrawContext::drawLine(const CPoint& from, const CPoint& to)
{
   cairo_move_to(_cr, from.x, from.y);
   cairo_line_to(_cr, to.x, to.y);
   finish(kDrawStroked);
}

namespace {

// Builds the path through the points; false (and no path) when one is not finite.
bool pointsPath(cairo_t* cr, const CPoint* points, int32_t count)
{
   if (points == nullptr || count < 2) return false;
   for (int32_t i = 0; i < count; ++i)
      if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return false;
   cairo_move_to(cr, points[0].x, points[0].y);
   for (int32_t i = 1; i < count; ++i) cairo_line_to(cr, points[i].x, points[i].y);
   return true;
}

}  // namespace

// The round joins are for these shapes only: left set, they would round the
// corners of every rectangle framed later with the same context.
void CDrawContext::drawPolygon(const CPoint* points, int32_t count, CDrawStyle style)
{
   if (!pointsPath(_cr, points, count)) return;
   cairo_close_path(_cr);
   const cairo_line_join_t join = cairo_get_line_join(_cr);
   cairo_set_line_join(_cr, CAIRO_LINE_JOIN_ROUND);
   finish(style);
   cairo_set_line_join(_cr, join);
}

void CDrawContext::drawPolyLine(const CPoint* points, int32_t count)
{
   if (!pointsPath(_cr, points, count)) return;
   const cairo_line_join_t join = cairo_get_line_join(_cr);
   cairo_set_line_join(_cr, CAIRO_LINE_JOIN_ROUND);
   finish(kDrawStroked);
   cairo_set_line_join(_cr, join);
}

void CDrawContext::drawString(const char* text, const CRect& r, CHoriTxtAlign align, bool antialias)
{
   if (text == nullptr || *text == 0 || !(_fontSize > 0)) return;
   applyFont(antialias);
   cairo_font_extents_t fe;
   cairo_font_extents(_cr, &fe);
   cairo_text_extents_t te;
   cairo_text_extents(_cr, text, &te);
   double x = r.left;
   if (align == kCenterText) x = r.left + (r.getWidth() - te.x_advance) / 2;
   else if (align == kRightText) x = r.right - te.x_advance;
   const double y = r.top + (r.getHeight() + fe.ascent - fe.descent) / 2;
   applyColor(_fontColor);
   cairo_move_to(_cr, x, y);
   cairo_show_text(_cr, text);
   cairo_new_path(_cr);
}

void CDrawContext::setClipRect(const CRect& r)
{
   if (_hasClip)
   {
      cairo_restore(_cr);
      _hasClip = false;
   }
   _clip = CRect();
   if (r.isEmpty()) return;
   _clip = r;
   cairo_save(_cr);
   cairo_rectangle(_cr, r.left, r.top, r.getWidth(), r.getHeight());
   cairo_clip(_cr);
   _hasClip = true;
}

}  // namespace VSTGUI
