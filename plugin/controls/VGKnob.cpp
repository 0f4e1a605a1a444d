#include "VGKnob.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "AudioEffect.h"

using namespace VSTGUI;

VGKnobBase::VGKnobBase(const CRect& size, CControlListener* listener, int32_t tag, CColor* palette)
   : VGControl(size, listener, tag, palette)
   , _startAngle(3.9269907f)
   , _rangeAngle(-4.712389f)
   , _aCoef(0)
   , _bCoef(0)
   , _zoomFactor(5.0f)
   , _radius(static_cast<float>(size.getWidth() / 2))
   , _integer(false)
   , _logarithmic(false)
   , _startValue(0)
   , _entryValue(0)
   , _range(0)
   , _coef(0)
   , _oldButton(0)
   , _modeLinear(true)
{
   compute();
   setWantsFocus(true);
}

VGKnobBase::VGKnobBase(const VGKnobBase& other) = default;

VGKnobBase::~VGKnobBase() {}

void VGKnobBase::compute()
{
   _aCoef = (getMax() - getMin()) / _rangeAngle;
   _bCoef = getMin() - _aCoef * _startAngle;
}

void VGKnobBase::setStartAngle(float angle)
{
   _startAngle = angle;
   compute();
}

void VGKnobBase::setRangeAngle(float angle)
{
   _rangeAngle = angle;
   compute();
}

void VGKnobBase::valueToPoint(CPoint& point) const
{
   const double alpha = (getValue() - _bCoef) / _aCoef;
   point.x            = _radius + std::cos(alpha) * _radius + 0.5;
   point.y            = _radius - std::sin(alpha) * _radius + 0.5;
}

float VGKnobBase::valueFromPoint(const CPoint& point) const
{
   const CRect r   = getViewSize();
   const double dx = point.x - r.left - _radius;
   const double dy = _radius - (point.y - r.top);
   double alpha    = std::atan2(dy, dx);
   // Angles below the start wrap once round, so the gap at the bottom splits
   // into the two ends of the range.
   if (alpha < _startAngle + _rangeAngle) alpha += 2 * M_PI;
   float v = static_cast<float>(_aCoef * alpha + _bCoef);
   if (v < getMin()) v = getMin();
   if (v > getMax()) v = getMax();
   return v;
}

float VGKnobBase::pixelRangeFor(const CButtonState& buttons) const
{
   float r = static_cast<float>(getHeight());
   if (buttons & kZoomModifier) r *= _zoomFactor;
   return r;
}

CMouseEventResult VGKnobBase::onMouseDown(CPoint& where, const CButtonState& buttons)
{
   if (buttons.getButtonState() != kLButton) return kMouseEventNotHandled;
   beginEdit();
   if (checkDefaultValue(buttons))
   {
      endEdit();
      return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
   }
   _firstPoint = where;
   // Differs from where, so the press itself is handled as a move.
   _lastPoint  = CPoint(where.x - 1, where.y);
   _startValue = getValue();
   _entryValue = getValue();
   _range      = pixelRangeFor(buttons);
   _coef       = (getMax() - getMin()) / _range;
   _oldButton  = buttons;
   onMouseMoved(where, buttons);
   return kMouseEventHandled;
}

CMouseEventResult VGKnobBase::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
   if (buttons.getButtonState() != kLButton) return kMouseEventNotHandled;
   if (where == _lastPoint) return kMouseEventHandled;
   _lastPoint     = where;
   const double d = (where.x - _firstPoint.x) + (_firstPoint.y - where.y);
   if (buttons != _oldButton)
   {
      // Keep the value where it is when the step size changes mid-drag.
      const float newRange = pixelRangeFor(buttons);
      const float newCoef  = (getMax() - getMin()) / newRange;
      _entryValue          = static_cast<float>(_entryValue + (_coef - newCoef) * d);
      _range               = newRange;
      _coef                = newCoef;
      _oldButton           = buttons;
   }
   const float previous = getValue();
   setValue(static_cast<float>(_entryValue + _coef * d));
   bounceValue();
   if (getValue() != previous) valueChanged();
   if (isDirty()) invalid();
   return kMouseEventHandled;
}

CMouseEventResult VGKnobBase::onMouseUp(CPoint&, const CButtonState&)
{
   endEdit();
   return kMouseEventHandled;
}

VGGrommetKnob::VGGrommetKnob(const CRect& size, CControlListener* listener, int32_t tag, CColor* palette,
                             AudioEffect* effect)
   : VGKnobBase(size, listener, tag, palette)
   , _effect(effect)
   , _ratio(false)
{}

VGGrommetKnob::VGGrommetKnob(const VGGrommetKnob& other) = default;

VGGrommetKnob::~VGGrommetKnob() {}

bool VGGrommetKnob::isTypeOf(const char* className) const
{
   return (className && std::strcmp(className, "VGGrommetKnob") == 0) || VGKnobBase::isTypeOf(className);
}

void VGGrommetKnob::valueText(char* text, size_t size)
{
   if (size == 0) return;
   if (_effect)
   {
      // The effect writes its short value text; hosts give it at least 64 bytes.
      char display[256] = {0};
      _effect->getParameterDisplay(getTag(), display);
      display[sizeof(display) - 1] = 0;
      std::snprintf(text, size, "%s %s", display, _label);
      return;
   }
   const float v = getValue();
   float x       = v * (_maxValue - _minValue) + _minValue;
   if (_ratio)
   {
      if (x > 0) std::snprintf(text, size, "1:%3.1f %s", x + 1, _label);
      else std::snprintf(text, size, "%3.1f:1 %s", 1 - x, _label);
   }
   else if (_logarithmic)
   {
      const float lmin = std::log2(_minValue);
      const float lmax = std::log2(_maxValue);
      float p          = v * (lmax - lmin) + lmin;
      if (_integer)
      {
         p = std::trunc(p);
         setValue((p - lmin) / (lmax - lmin));
      }
      const float shown = std::pow(2.0f, p);
      if (shown > 10) std::snprintf(text, size, "%3.1f %s", shown, _label);
      else if (shown > 1) std::snprintf(text, size, "%3.2f %s", shown, _label);
      else std::snprintf(text, size, "%3.3f %s", shown, _label);
   }
   else
   {
      if (_integer)
      {
         x = std::trunc(x);
         setValue((x - _minValue) / (_maxValue - _minValue));
      }
      if (_maxValue - _minValue > 15) std::snprintf(text, size, "%3.1f %s", x, _label);
      else std::snprintf(text, size, "%3.2f %s", x, _label);
   }
}

namespace {

float wrapDegrees(float a)
{
   while (a < 0) a += 360;
   while (a > 360) a -= 360;
   return a;
}

}  // namespace

void VGGrommetKnob::draw(CDrawContext* context)
{
   const CRect whole = getViewSize();
   // The value text may be wider than the knob ("10000.0 ms"): it is cut at
   // the knob's edges rather than left on the neighbours.
   const ClipTo clip(context, whole);
   startDrawing(context, whole, kWhiteCColor);

   CRect R(whole);
   R.inset(1, 1);
   const float u = static_cast<float>(R.getWidth()) * 0.125f;
   const float v = getValue();
   const float a = v * 300 - 120;

   // Track: the pie over R, later hollowed into a ring.
   context->setFillColor(colour(1));
   context->setFrameColor(colour(1));
   context->drawArc(R, wrapDegrees(60 - a), wrapDegrees(360 - a), kDrawFilled);

   const int t = static_cast<int>(0.5f * u);
   CRect inner(R);
   inner.inset(t, t);
   auto capAt = [&](float thetaDegrees) {
      const double th = thetaDegrees * M_PI / 180.0;
      const double x  = R.left + static_cast<int>((std::sin(th) + 1) * 0.5 * inner.getWidth() + 0.5);
      // Measured from R's top like x from R's left, so that the cap's centre
      // lies on the ring's middle line at every angle.
      const double y = R.top + static_cast<int>((1 - std::cos(th)) * 0.5 * inner.getHeight() + 0.5);
      return CRect(x, y, x + u, y + u);
   };
   fillEllipse(context, capAt(wrapDegrees(a)), colour(1), colour(1));
   fillEllipse(context, capAt(wrapDegrees(a + 300)), colour(1), colour(1));

   CRect hole(R);
   hole.inset(static_cast<int>(u), static_cast<int>(u));
   fillEllipse(context, hole, kWhiteCColor, kWhiteCColor);

   fillEllipse(context, capAt(wrapDegrees(a + 330)), colour(2), dark(2), kDrawFilledAndStroked);

   CRect disc(R);
   disc.inset(2 * static_cast<int>(u), 2 * static_cast<int>(u));
   fillEllipse(context, disc, light(0), colour(0), kDrawFilledAndStroked);

   char text[2 * kMaxText + 2];
   valueText(text, sizeof(text));
   adjustFontSize(context, "0123", disc.getWidth(), disc.getHeight());
   context->setFontColor(colour(3));
   context->drawString(text, CRect(R.left, disc.top, R.right, disc.bottom - 2), kCenterText);
   setDirty(false);
}
