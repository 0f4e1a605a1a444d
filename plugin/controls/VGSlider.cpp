#include "VGSlider.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace VSTGUI;

VGSlider::VGSlider(const CRect& size, CControlListener* listener, int32_t tag, CColor* palette)
   : VGControl(size, listener, tag, palette)
   , _trackStart(size.left + size.getHeight())
   , _trackEnd(size.right - size.getHeight())
   , _invert(false)
   , _integer(false)
   , _logarithmic(false)
   , _startValue(0)
   , _startPosition(0)
   , _oldButton(0)
   , _wheelStep(1)
   , _dragging(false)
{
   setValue(0);
}

VGSlider::VGSlider(const VGSlider& other) = default;

VGSlider::~VGSlider() {}

bool VGSlider::isTypeOf(const char* className) const
{
   return (className && std::strcmp(className, "VGSlider") == 0) || VGControl::isTypeOf(className);
}

float VGSlider::positionOf(const CPoint& where) const
{
   const double span = _trackEnd - _trackStart;
   if (!(span > 0)) return 0;
   double p = (where.x - _trackStart) / span;
   if (!std::isfinite(p)) p = 0;
   return static_cast<float>(_invert ? 1 - p : p);
}

CMouseEventResult VGSlider::onMouseDown(CPoint& where, const CButtonState& buttons)
{
   if (!buttons.isLeftButton()) return kMouseEventNotHandled;
   _startPoint = where;
   beginEdit();
   if (checkDefaultValue(buttons))
   {
      endEdit();
      return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
   }
   _dragging        = true;
   _oldButton       = buttons;
   const float span = getMax() - getMin();
   _startValue      = span != 0 ? (getValue() - getMin()) / span : 0;
   _startPosition   = positionOf(where);
   // A fine drag starts where the value is, not where the pointer is.
   if (buttons & kZoomModifier) return kMouseEventHandled;
   onMouseMoved(where, buttons);
   return kMouseEventHandled;
}

CMouseEventResult VGSlider::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
   if (!_dragging || !buttons.isLeftButton()) return kMouseEventNotHandled;
   const float span = getMax() - getMin();
   const float p    = positionOf(where);
   float normalised;
   if (buttons & kZoomModifier)
   {
      if (!(_oldButton & kZoomModifier))
      {
         // Shift pressed mid-drag: the fine steps count from here.
         _startPosition = p;
         _startValue    = span != 0 ? (getValue() - getMin()) / span : 0;
      }
      normalised = (p - _startPosition) / 10 + _startValue;
   }
   else
   {
      normalised = p;
   }
   _oldButton = buttons;
   if (normalised < 0) normalised = 0;
   if (normalised > 1) normalised = 1;
   const float previous = getValue();
   setValue(getMin() + normalised * span);
   if (getValue() != previous)
   {
      valueChanged();
      invalid();
   }
   return kMouseEventHandled;
}

CMouseEventResult VGSlider::onMouseUp(CPoint&, const CButtonState&)
{
   if (!_dragging) return kMouseEventNotHandled;
   _dragging = false;
   endEdit();
   return kMouseEventHandled;
}

void VGSlider::valueText(char* text, size_t size) const
{
   if (size == 0) return;
   const float span = getMax() - getMin();
   const float n    = span != 0 ? (getValue() - getMin()) / span : 0;
   float x          = n * (_maxValue - _minValue) + _minValue;
   if (_integer) x = std::trunc(x);
   if (_logarithmic) x = std::pow(2.0f, x);
   std::snprintf(text, size, "%4.2f %s", x, _label);
}

void VGSlider::draw(CDrawContext* context)
{
   const CRect r = getViewSize();
   const ClipTo clip(context, r);
   startDrawing(context, r, kWhiteCColor);
   const CCoord h = r.getHeight();

   // Track: round ends of the control's height and the bar between them.
   const CColor track = colour(1);
   fillEllipse(context, CRect(_trackStart - h / 2, r.top, _trackStart + h / 2, r.bottom), track, track);
   fillEllipse(context, CRect(_trackEnd - h / 2, r.top, _trackEnd + h / 2, r.bottom), track, track);
   if (_trackEnd > _trackStart) fillRect(context, CRect(_trackStart, r.top, _trackEnd, r.bottom), track);

   const float span = getMax() - getMin();
   float n          = span != 0 ? (getValue() - getMin()) / span : 0;
   if (!(n >= 0)) n = 0;
   if (n > 1) n = 1;
   if (_invert) n = 1 - n;
   const CCoord x = _trackStart + (_trackEnd - _trackStart) * n;
   const int e    = static_cast<int>(h / 8);
   fillEllipse(context, CRect(x - h / 2 + e, r.top + e, x + h / 2 - e, r.bottom - e), colour(2), dark(2),
               kDrawFilledAndStroked);

   const int a = static_cast<int>(h * 0.125 + 0.5);
   _textRect   = CRect(r.left + 3 * a, r.top, r.right - 3 * a, r.bottom - a);
   adjustFontSize(context, _name, _textRect.getWidth(), _textRect.getHeight());
   _fontSize -= 2;
   context->setFont(_font, _fontSize, _fontStyle);
   context->setFontColor(colour(3));
   context->drawString(_name, _textRect, kLeftText);
   char text[2 * kMaxText + 2];
   valueText(text, sizeof(text));
   context->drawString(text, _textRect, kRightText);
   setDirty(false);
}
