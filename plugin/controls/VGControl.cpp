#include "VGControl.h"

#include <cstring>

using namespace VSTGUI;

VGControl::VGControl(const CRect& size, CControlListener* listener, int32_t tag, CColor* palette)
   : CControl(size, listener, tag)
   , _textRect(0, 0, 0, 0)
   , _palette(palette)
   , _maxValue(1)
   , _minValue(0)
   , _font(kNormalFont)
   , _fontStyle(0)
   , _fontSize(12)
{
   _label[0] = 0;
   _name[0]  = 0;
   setValue(1.0f);
}

VGControl::VGControl(const VGControl& other)
   : CControl(other)
   , _textRect(other._textRect)
   , _palette(other._palette)
   , _maxValue(other._maxValue)
   , _minValue(other._minValue)
   , _font(other._font)
   , _fontStyle(other._fontStyle)
   , _fontSize(other._fontSize)
{
   std::memcpy(_label, other._label, sizeof(_label));
   std::memcpy(_name, other._name, sizeof(_name));
}

VGControl::~VGControl() {}

VGControl::ClipTo::ClipTo(CDrawContext* context, const CRect& r)
   : _context(context)
   , _had(context->hasClipRect())
   , _previous(context->getClipRect())
{
   CRect c(r);
   if (_had) c.bound(_previous);
   // An empty rectangle would lift the clip: a pixel off the surface keeps it shut.
   if (c.isEmpty()) c = CRect(-2, -2, -1, -1);
   _context->setClipRect(c);
}

VGControl::ClipTo::~ClipTo()
{
   _context->setClipRect(_had ? _previous : CRect());
}

void VGControl::copyText(char* to, const char* from)
{
   if (from == nullptr) from = "";
   size_t n = strnlen(from, kMaxText);
   std::memcpy(to, from, n);
   to[n] = 0;
}

void VGControl::setLabel(const char* text)
{
   copyText(_label, text);
}
void VGControl::setName(const char* text)
{
   copyText(_name, text);
}

CColor VGControl::colour(int k) const
{
   if (_palette == nullptr) return kBlackCColor;
   return _palette[k];
}

CColor VGControl::light(int k) const
{
   const CColor c = colour(k);
   return CColor(static_cast<uint8_t>((c.red + 255) / 2), static_cast<uint8_t>((c.green + 255) / 2),
                 static_cast<uint8_t>((c.blue + 255) / 2), 255);
}

CColor VGControl::dark(int k) const
{
   const CColor c = colour(k);
   return CColor(static_cast<uint8_t>(c.red / 2), static_cast<uint8_t>(c.green / 2), static_cast<uint8_t>(c.blue / 2),
                 255);
}

void VGControl::fillRect(CDrawContext* context, const CRect& r, const CColor& c, CDrawStyle style)
{
   context->setFillColor(c);
   context->setFrameColor(c);
   context->drawRect(r, style);
}

void VGControl::fillEllipse(CDrawContext* context, const CRect& r, const CColor& fill, const CColor& frame,
                            CDrawStyle style)
{
   context->setFillColor(fill);
   context->setFrameColor(frame);
   context->drawEllipse(r, style);
}

void VGControl::startDrawing(CDrawContext* context, const CRect& r, const CColor& background)
{
   context->setDrawMode(kAntiAliasing);
   context->setLineWidth(1);
   fillRect(context, r, background);
}

void VGControl::adjustFontSize(CDrawContext* context, const char* text, CCoord w, CCoord h)
{
   context->setFont(_font, 128, _fontStyle);
   const int measured = static_cast<int>(context->getStringWidth(text));
   const int byHeight = static_cast<int>(h / 140 * 128);
   // An empty text has no width to fit; only the height limits it then.
   int size = measured > 0 ? static_cast<int>(w / measured * 128) : byHeight;
   if (size > byHeight) size = byHeight;
   _fontSize = size;
   context->setFont(_font, _fontSize, _fontStyle);
}

void VGControl::draw(CDrawContext* context)
{
   const CRect r = getViewSize();
   const ClipTo clip(context, r);
   startDrawing(context, r, kWhiteCColor);
   const float v = getValue();
   const CColor c(static_cast<uint8_t>(static_cast<int>(v * 255)),
                  static_cast<uint8_t>(static_cast<int>((1 - v) * 255)),
                  static_cast<uint8_t>(static_cast<int>(v * 0.5 * 255)), 255);
   fillEllipse(context, r, c, c, kDrawFilledAndStroked);
   CRect inner(r);
   inner.inset(static_cast<int>(v * (getWidth() / 2)), static_cast<int>(v * (getHeight() / 2)));
   fillEllipse(context, inner, kWhiteCColor, kWhiteCColor, kDrawFilledAndStroked);
   setDirty(false);
}

CMouseEventResult VGControl::toggleOnMouseDown(const CButtonState& buttons)
{
   if (!buttons.isLeftButton()) return kMouseEventNotHandled;
   setValue(getValue() != getMax() ? getMax() : getMin());
   invalid();
   beginEdit();
   valueChanged();
   endEdit();
   return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void VGControl::drawLabel(CDrawContext* context, const CColor& background, int sizeReduction)
{
   const CRect r = getViewSize();
   const ClipTo clip(context, r);
   startDrawing(context, r, background);
   adjustFontSize(context, _name, r.getWidth(), r.getHeight());
   _fontSize -= sizeReduction;
   context->setFont(_font, _fontSize, _fontStyle);
   context->setFontColor(colour(3));
   context->drawString(_name, r, kCenterText);
   setDirty(false);
}

void VGControl::drawLampColumn(CDrawContext* context, int lamps, const CColor* colours, const char (*texts)[kLampText])
{
   const CRect r = getViewSize();
   const ClipTo clip(context, r);
   startDrawing(context, r, kWhiteCColor);
   CRect inner(r);
   inner.inset(1, 1);
   const double side = inner.getWidth();
   const double unit = inner.getHeight() / (3.0 * lamps);
   for (int i = 0; i < lamps; ++i)
   {
      const double top = inner.top + static_cast<int>(i * 3 * unit);
      const CRect square(inner.left, top, inner.left + side, top + side);
      CRect shape(square);
      shape.inset(2, 2);
      fillEllipse(context, shape, colours[i], colours[i]);
      if (texts == nullptr) continue;
      adjustFontSize(context, "0123", square.getWidth(), square.getHeight());
      _fontSize += 3;
      context->setFont(_font, _fontSize, _fontStyle);
      context->setFontColor(colour(3));
      context->drawString(texts[i], square, kCenterText);
   }
   setDirty(false);
}
