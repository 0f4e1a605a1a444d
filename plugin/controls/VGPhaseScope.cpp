#include "VGPhaseScope.h"

#include <cmath>
#include <cstring>

using namespace VSTGUI;

namespace {

const double kRotate = 0.7071067812;

float sampleOf(const float* a, int32_t i)
{
   const float v = a ? a[i] : 0;
   return std::isfinite(v) ? v : 0;
}

}  // namespace

VGPhaseScope::VGPhaseScope(const CRect& size, CControlListener* listener, int32_t tag, CColor* palette,
                           const float* left, const float* right, int32_t count)
   : VGControl(size, listener, tag, palette)
   , _leftIn(left)
   , _rightIn(right)
   , _left(nullptr)
   , _right(nullptr)
   , _count(0)
   , _channels(2)
   , _samples(0)
   , _needle(0)
{
   allocate(count > 0 ? count : 0);
}

VGPhaseScope::VGPhaseScope(const VGPhaseScope& other)
   : VGControl(other)
   , _leftIn(other._leftIn)
   , _rightIn(other._rightIn)
   , _left(nullptr)
   , _right(nullptr)
   , _count(0)
   , _channels(other._channels)
   , _samples(other._samples)
   , _needle(other._needle)
{
   if (allocate(other._count) && _count > 0)
   {
      std::memcpy(_left, other._left, sizeof(float) * static_cast<size_t>(_count));
      std::memcpy(_right, other._right, sizeof(float) * static_cast<size_t>(_count));
   }
}

VGPhaseScope::~VGPhaseScope()
{
   delete[] _left;
   delete[] _right;
}

// Zeroed arrays of n floats; without memory the scope holds (and draws) none.
bool VGPhaseScope::allocate(int32_t n)
{
   _count   = 0;
   _samples = _samples > n ? n : _samples;
   if (n <= 0) return true;
   _left  = new (std::nothrow) float[static_cast<size_t>(n)]();
   _right = new (std::nothrow) float[static_cast<size_t>(n)]();
   if (_left == nullptr || _right == nullptr)
   {
      delete[] _left;
      delete[] _right;
      _left = _right = nullptr;
      _samples       = 0;
      return false;
   }
   _count = n;
   return true;
}

CView* VGPhaseScope::newCopy() const
{
   return wholeCopy(new (std::nothrow) VGPhaseScope(*this),
                    [&](const VGPhaseScope& copy) { return _count > 0 && copy._count != _count; });
}

bool VGPhaseScope::isTypeOf(const char* className) const
{
   return (className && std::strcmp(className, "VGPhaseScope") == 0) || VGControl::isTypeOf(className);
}

void VGPhaseScope::setSamples(float n)
{
   // Never more than the arrays hold; nothing for a request that is no count.
   if (!(n > 0)) _samples = 0;
   else if (n >= static_cast<float>(_count)) _samples = _count;
   else _samples = static_cast<int32_t>(n);
   setDirty(true);
}

CMouseEventResult VGPhaseScope::onMouseDown(CPoint&, const CButtonState& buttons)
{
   return toggleOnMouseDown(buttons);
}

CRect VGPhaseScope::traceArea() const
{
   CRect area(getViewSize());
   area.inset(3, 3);
   return area;
}

void VGPhaseScope::draw(CDrawContext* context)
{
   const CRect r = getViewSize();
   const ClipTo clip(context, r);
   startDrawing(context, r, kWhiteCColor);
   context->setFrameColor(kBlackCColor);
   context->drawRect(r, kDrawStroked);
   const CRect area = traceArea();
   context->setFillColor(dark(2));
   context->setFrameColor(colour(1));
   context->drawRect(area, kDrawFilledAndStroked);

   const double w = area.getWidth();
   const double h = area.getHeight();
   const CPoint centre(area.left + w / 2, area.top + h / 2);
   context->setLineWidth(2);
   context->setFrameColor(colour(1));
   context->drawLine(CPoint(centre.x, area.top), CPoint(centre.x, area.bottom));
   const CRect box(area.left + 0.3 * w, area.top + 0.3 * h, area.left + 0.7 * w, area.top + 0.7 * h);
   context->drawLine(CPoint(box.left, box.top), CPoint(box.right, box.bottom));
   context->drawLine(CPoint(box.right, box.top), CPoint(box.left, box.bottom));

   // Snapshot what the caller's arrays hold now, then draw from our copy.
   const int32_t n = _samples < _count ? _samples : _count;
   double sumX = 0, sumY = 0;
   CPoint* points = n > 0 ? new (std::nothrow) CPoint[static_cast<size_t>(n)] : nullptr;
   for (int32_t k = 0; k < n; ++k)
   {
      _left[k]       = sampleOf(_leftIn, k);
      _right[k]      = sampleOf(_rightIn, k);
      const double x = (_left[k] - _right[k]) * kRotate;
      const double y = (_left[k] + _right[k]) * kRotate;
      sumX += x;
      sumY += y;
      if (points) points[k] = CPoint(area.left + (x + 1) * 0.5 * w, area.top + (y + 1) * 0.5 * h);
   }
   if (points)
   {
      const ClipTo inArea(context, area);
      context->setLineWidth(1.5);
      CColor trace = colour(2);
      trace.alpha  = 128;
      context->setFrameColor(trace);
      context->drawPolyLine(points, n);
      delete[] points;
   }

   // The direction, turned so that it never points down; no direction at all
   // counts as straight up.
   if (sumY > 0)
   {
      sumX = -sumX;
      sumY = -sumY;
   }
   double angle = 0;
   if (!(std::fabs(sumX) < 0.00001 && sumY > -0.00001)) angle = std::atan2(sumX, -sumY);
   _needle          = static_cast<float>(0.8 * _needle + 0.2 * angle);
   const double len = 0.5 * (w < h ? w : h) / 2;
   context->setLineWidth(2);
   context->setFrameColor(light(0));
   context->drawLine(centre, CPoint(centre.x + std::sin(_needle) * len, centre.y - std::cos(_needle) * len));
   context->setLineWidth(1);
   setDirty(false);
}
