#include "VGEnvelope.h"

#include <cmath>
#include <cstring>

#include "AudioEffect.h"

using namespace VSTGUI;

namespace {

float unit(float v)
{
   if (!(v > 0)) return 0;  // NaN too
   return v > 1 ? 1 : v;
}

}  // namespace

VGEnvelope::VGEnvelope(const CRect& size, AudioEffect* effect, CControlListener* listener, int32_t tag, CColor* palette,
                       int32_t timeBase, int32_t valueBase)
   : VGControl(size, listener, tag, palette)
   , _effect(effect)
   , _timeBase(timeBase)
   , _valueBase(valueBase)
   , _time(0)
{}

VGEnvelope::VGEnvelope(const VGEnvelope& other) = default;

VGEnvelope::~VGEnvelope() {}

bool VGEnvelope::isTypeOf(const char* className) const
{
   return (className && std::strcmp(className, "VGEnvelope") == 0) || VGControl::isTypeOf(className);
}

float VGEnvelope::pointTime(int i) const
{
   return unit(_effect->getParameter(_timeBase + i));
}
float VGEnvelope::pointLevel(int i) const
{
   return unit(_effect->getParameter(_valueBase + i));
}

void VGEnvelope::setTime(float t)
{
   _time = t;
   setDirty(true);
}

float VGEnvelope::getValue() const
{
   if (_effect == nullptr) return VGControl::getValue();
   for (int i = 0; i + 1 < kPoints; ++i)
   {
      const float t0 = pointTime(i);
      const float t1 = pointTime(i + 1);
      if (!(t0 <= _time && _time < t1)) continue;
      const float l0 = pointLevel(i);
      float d        = pointLevel(i + 1) - l0;
      // The shorter way round: through 1 back into 0, or the other way.
      if (d > 0.5f) d -= 1;
      if (d < -0.5f) d += 1;
      float v = l0 + (_time - t0) / (t1 - t0) * d;
      if (v < 0) v += 1;
      if (v > 1) v -= 1;
      return v;
   }
   // No segment holds the cursor: the level of the end it lies beyond.
   return _time < pointTime(0) ? pointLevel(0) : pointLevel(kPoints - 1);
}

void VGEnvelope::setValue(float level)
{
   if (_effect == nullptr)
   {
      VGControl::setValue(level);
      return;
   }
   if (std::isnan(level)) return;
   level = unit(level);
   for (int i = 0; i + 1 < kPoints; ++i)
   {
      const float t0 = pointTime(i);
      const float t1 = pointTime(i + 1);
      if (!(t0 < _time && _time <= t1)) continue;
      const int k = _time - t0 < t1 - _time ? i : i + 1;
      // The ends keep their times, so the envelope always spans its cycle.
      if (k != 0 && k != kPoints - 1) _effect->setParameter(_timeBase + k, _time);
      _effect->setParameter(_valueBase + k, level);
      setDirty(true);
      return;
   }
}

CMouseEventResult VGEnvelope::onMouseDown(CPoint& where, const CButtonState& buttons)
{
   if (!buttons.isLeftButton()) return kMouseEventNotHandled;
   const CRect r  = getViewSize();
   const double w = r.getWidth() - 2 * kMargin;
   const double h = r.getHeight() - 2 * kMargin;
   if (w > 0 && h > 0)
   {
      const double t     = (where.x - r.left - kMargin) / w;
      const double level = (where.y - r.top - kMargin) / h;
      if (t >= 0 && t <= 1 && level >= 0 && level <= 1)
      {
         const float saved = _time;
         _time             = static_cast<float>(t);
         setValue(static_cast<float>(level));
         _time = saved;
      }
   }
   invalid();
   beginEdit();
   valueChanged();
   endEdit();
   return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void VGEnvelope::draw(CDrawContext* context)
{
   const CRect r = getViewSize();
   const ClipTo clip(context, r);
   startDrawing(context, r, CColor(240, 240, 240, 255));
   const double w = r.getWidth() - 2 * kMargin;
   const double h = r.getHeight() - 2 * kMargin;
   auto at        = [&](float t, float level) { return CPoint(r.left + kMargin + t * w, r.top + kMargin + level * h); };
   if (_effect)
   {
      float t[kPoints], l[kPoints];
      for (int i = 0; i < kPoints; ++i)
      {
         t[i] = pointTime(i);
         l[i] = pointLevel(i);
      }
      context->setFrameColor(colour(0));
      for (int i = 0; i + 1 < kPoints; ++i)
      {
         const float d = l[i + 1] - l[i];
         if (std::fabs(d) <= 0.5f)
         {
            context->drawLine(at(t[i], l[i]), at(t[i + 1], l[i + 1]));
            continue;
         }
         // The step wraps: out through one edge at the time the level reaches
         // it, back in through the other.
         const bool down = d > 0;  // the short way runs below 0
         const float f   = down ? l[i] / (l[i] + 1 - l[i + 1]) : (1 - l[i]) / (l[i + 1] + 1 - l[i]);
         const float tc  = t[i] + f * (t[i + 1] - t[i]);
         context->drawLine(at(t[i], l[i]), at(tc, down ? 0.0f : 1.0f));
         context->drawLine(at(tc, down ? 1.0f : 0.0f), at(t[i + 1], l[i + 1]));
      }
      for (int i = 0; i < kPoints; ++i)
      {
         const CPoint p = at(t[i], l[i]);
         fillEllipse(context, CRect(p.x - 2.5, p.y - 2.5, p.x + 2.5, p.y + 2.5), colour(2), dark(2),
                     kDrawFilledAndStroked);
      }
   }
   context->setFrameColor(colour(1));
   const float c = unit(_time);
   context->drawLine(CPoint(at(c, 0).x, r.top + kMargin), CPoint(at(c, 0).x, r.bottom - kMargin));
   setDirty(false);
}
