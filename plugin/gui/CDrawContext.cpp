#include "CDrawContext.h"

#include <cmath>
#include <cstring>
#include <mutex>

namespace VSTGUI {

namespace {

const double kDegToRad = M_PI / 180.0;

// Our arc angles (0 at the top, counter-clockwise) in cairo's (0 at 3 o'clock,
// clockwise on screen).
double toCairoAngle(double degrees) { return (-90.0 - degrees) * kDegToRad; }

// Font faces live for the whole process, one per face name and style. Made
// afresh for every text, cairo's toy faces lose track of fontconfig patterns.
struct FontEntry {
  const char* name;
  int32_t style;
  cairo_font_face_t* face;
};
struct FontCache {
  // Unloading the plug-in gives the faces back to cairo.
  ~FontCache() {
    for (int i = 0; i < count; ++i) cairo_font_face_destroy(entries[i].face);
  }
  std::mutex lock;
  FontEntry entries[16];
  int count = 0;
};
FontCache& fontCache() {
  static FontCache cache;
  return cache;
}

cairo_font_face_t* fontFace(const char* name, int32_t style) {
  FontCache& c = fontCache();
  std::lock_guard<std::mutex> guard(c.lock);
  FontEntry* entries = c.entries;
  int& count = c.count;
  for (int i = 0; i < count; ++i)
    if (entries[i].style == style && std::strcmp(entries[i].name, name) == 0) return entries[i].face;
  if (count == 16) return nullptr;
  cairo_font_face_t* face =
      cairo_toy_font_face_create(name, (style & kItalicFace) ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                                 (style & kBoldFace) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  entries[count++] = FontEntry{name, style, face};
  return face;
}

}  // namespace

void CDrawContext::releaseFontFaces() {
  FontCache& c = fontCache();
  std::lock_guard<std::mutex> guard(c.lock);
  for (int i = 0; i < c.count; ++i) cairo_font_face_destroy(c.entries[i].face);
  c.count = 0;
}

CDrawContext::CDrawContext(cairo_t* cr) : cr_(cr) { cairo_save(cr_); }

CDrawContext::~CDrawContext() {
  if (hasClip_) cairo_restore(cr_);
  cairo_restore(cr_);
}

void CDrawContext::setFont(CFontRef font, CCoord size, int32_t style) {
  if (font == nullptr) font = kNormalFont;
  font_ = font;
  fontSize_ = size >= 0 ? size : font->getSize();
  fontStyle_ = style >= 0 ? style : font->getStyle();
}

void CDrawContext::applyFont(bool antialias) {
  // Fixed hinting so that measures and renderings do not depend on the local font set-up.
  cairo_font_options_t* opts = cairo_font_options_create();
  cairo_font_options_set_antialias(opts, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr_, opts);
  cairo_font_options_destroy(opts);
  cairo_font_face_t* face = fontFace(font_->getName(), fontStyle_);
  if (face) {
    cairo_set_font_face(cr_, face);
  } else {
    cairo_select_font_face(cr_, font_->getName(),
                           (fontStyle_ & kItalicFace) ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           (fontStyle_ & kBoldFace) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  }
  cairo_set_font_size(cr_, fontSize_);
}

void CDrawContext::applyColor(const CColor& c) {
  cairo_set_source_rgba(cr_, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

CCoord CDrawContext::getStringWidth(const char* text) {
  if (text == nullptr || *text == 0 || !(fontSize_ > 0)) return 0;
  applyFont(true);
  cairo_text_extents_t ext;
  cairo_text_extents(cr_, text, &ext);
  return ext.x_advance;
}

void CDrawContext::finish(CDrawStyle style) {
  cairo_set_antialias(cr_, drawMode_ == kAntiAliasing ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr_, lineWidth_);
  if (style == kDrawFilled || style == kDrawFilledAndStroked) {
    applyColor(fillColor_);
    if (style == kDrawFilledAndStroked)
      cairo_fill_preserve(cr_);
    else
      cairo_fill(cr_);
  }
  if (style == kDrawStroked || style == kDrawFilledAndStroked) {
    applyColor(frameColor_);
    cairo_stroke(cr_);
  }
  cairo_new_path(cr_);
}

void CDrawContext::drawRect(const CRect& r, CDrawStyle style) {
  if (style == kDrawFilled) {
    cairo_rectangle(cr_, r.left, r.top, r.getWidth(), r.getHeight());
    finish(style);
    return;
  }
  // The fill covers the rectangle; the outline runs half a line inside it.
  if (style == kDrawFilledAndStroked) {
    cairo_rectangle(cr_, r.left, r.top, r.getWidth(), r.getHeight());
    finish(kDrawFilled);
  }
  const double h = lineWidth_ / 2;
  cairo_rectangle(cr_, r.left + h, r.top + h, r.getWidth() - 2 * h, r.getHeight() - 2 * h);
  finish(kDrawStroked);
}

namespace {

void ellipsePath(cairo_t* cr, double l, double t, double w, double h) {
  if (w <= 0 || h <= 0) return;
  cairo_save(cr);
  cairo_translate(cr, l + w / 2, t + h / 2);
  cairo_scale(cr, w / 2, h / 2);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
}

}  // namespace

void CDrawContext::drawEllipse(const CRect& r, CDrawStyle style) {
  if (style != kDrawStroked) {
    ellipsePath(cr_, r.left, r.top, r.getWidth(), r.getHeight());
    finish(kDrawFilled);
  }
  if (style != kDrawFilled) {
    const double h = lineWidth_ / 2;
    ellipsePath(cr_, r.left + h, r.top + h, r.getWidth() - 2 * h, r.getHeight() - 2 * h);
    finish(kDrawStroked);
  }
}

void CDrawContext::drawArc(const CRect& r, float startAngle, float endAngle, CDrawStyle style) {
  const double w = r.getWidth();
  const double h = r.getHeight();
  if (w <= 0 || h <= 0) return;
  auto path = [&](double inset, bool pie) {
    cairo_save(cr_);
    cairo_translate(cr_, r.left + w / 2, r.top + h / 2);
    cairo_scale(cr_, (w - 2 * inset) / 2, (h - 2 * inset) / 2);
    if (pie) cairo_move_to(cr_, 0, 0);
    // Counter-clockwise on screen is cairo's negative direction.
    cairo_arc_negative(cr_, 0, 0, 1, toCairoAngle(startAngle), toCairoAngle(endAngle));
    if (pie) cairo_close_path(cr_);
    cairo_restore(cr_);
  };
  if (style != kDrawStroked) {
    path(0, true);
    finish(kDrawFilled);
  }
  if (style != kDrawFilled) {
    path(lineWidth_ / 2, style == kDrawFilledAndStroked);
    finish(kDrawStroked);
  }
}

void CDrawContext::drawLine(const CPoint& from, const CPoint& to) {
  cairo_move_to(cr_, from.x, from.y);
  cairo_line_to(cr_, to.x, to.y);
  finish(kDrawStroked);
}

namespace {

// Builds the path through the points; false (and no path) when one is not finite.
bool pointsPath(cairo_t* cr, const CPoint* points, int32_t count) {
  if (points == nullptr || count < 2) return false;
  for (int32_t i = 0; i < count; ++i)
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return false;
  cairo_move_to(cr, points[0].x, points[0].y);
  for (int32_t i = 1; i < count; ++i) cairo_line_to(cr, points[i].x, points[i].y);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  return true;
}

}  // namespace

void CDrawContext::drawPolygon(const CPoint* points, int32_t count, CDrawStyle style) {
  if (!pointsPath(cr_, points, count)) return;
  cairo_close_path(cr_);
  finish(style);
}

void CDrawContext::drawPolyLine(const CPoint* points, int32_t count) {
  if (!pointsPath(cr_, points, count)) return;
  finish(kDrawStroked);
}

void CDrawContext::drawString(const char* text, const CRect& r, CHoriTxtAlign align, bool antialias) {
  if (text == nullptr || *text == 0 || !(fontSize_ > 0)) return;
  applyFont(antialias);
  cairo_font_extents_t fe;
  cairo_font_extents(cr_, &fe);
  cairo_text_extents_t te;
  cairo_text_extents(cr_, text, &te);
  double x = r.left;
  if (align == kCenterText)
    x = r.left + (r.getWidth() - te.x_advance) / 2;
  else if (align == kRightText)
    x = r.right - te.x_advance;
  const double y = r.top + (r.getHeight() + fe.ascent - fe.descent) / 2;
  applyColor(fontColor_);
  cairo_move_to(cr_, x, y);
  cairo_show_text(cr_, text);
  cairo_new_path(cr_);
}

void CDrawContext::setClipRect(const CRect& r) {
  if (hasClip_) {
    cairo_restore(cr_);
    hasClip_ = false;
  }
  clip_ = CRect();
  if (r.isEmpty()) return;
  clip_ = r;
  cairo_save(cr_);
  cairo_rectangle(cr_, r.left, r.top, r.getWidth(), r.getHeight());
  cairo_clip(cr_);
  hasClip_ = true;
}

}  // namespace VSTGUI
