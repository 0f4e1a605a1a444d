#include "VGPhaseScope.h"

#include <cmath>
#include <cstring>

using namespace VSTGUI;

namespace {

const double kRotate = 0.7071067812;

float sampleOf(const float* a, int32_t i) {
  const float v = a ? a[i] : 0;
  return std::isfinite(v) ? v : 0;
}

}  // namespace

VGPhaseScope::VGPhaseScope(const CRect& size, CControlListener* listener, int32_t tag, CColor* palette_,
                           const float* left_, const float* right_, int32_t count_)
    : VGControl(size, listener, tag, palette_),
      leftIn(left_),
      rightIn(right_),
      left(nullptr),
      right(nullptr),
      count(0),
      channels(2),
      samples(0),
      needle(0) {
  allocate(count_ > 0 ? count_ : 0);
}

VGPhaseScope::VGPhaseScope(const VGPhaseScope& other)
    : VGControl(other),
      leftIn(other.leftIn),
      rightIn(other.rightIn),
      left(nullptr),
      right(nullptr),
      count(0),
      channels(other.channels),
      samples(other.samples),
      needle(other.needle) {
  if (allocate(other.count) && count > 0) {
    std::memcpy(left, other.left, sizeof(float) * static_cast<size_t>(count));
    std::memcpy(right, other.right, sizeof(float) * static_cast<size_t>(count));
  }
}

VGPhaseScope::~VGPhaseScope() {
  delete[] left;
  delete[] right;
}

// Zeroed arrays of n floats; without memory the scope holds (and draws) none.
bool VGPhaseScope::allocate(int32_t n) {
  count = 0;
  samples = samples > n ? n : samples;
  if (n <= 0) return true;
  left = new (std::nothrow) float[static_cast<size_t>(n)]();
  right = new (std::nothrow) float[static_cast<size_t>(n)]();
  if (left == nullptr || right == nullptr) {
    delete[] left;
    delete[] right;
    left = right = nullptr;
    samples = 0;
    return false;
  }
  count = n;
  return true;
}

CView* VGPhaseScope::newCopy() const {
  VGPhaseScope* copy = new (std::nothrow) VGPhaseScope(*this);
  // A copy without its arrays would draw nothing; better none at all.
  if (copy && count > 0 && copy->count != count) {
    copy->forget();
    return nullptr;
  }
  return copy;
}

bool VGPhaseScope::isTypeOf(const char* className) const {
  return (className && std::strcmp(className, "VGPhaseScope") == 0) || VGControl::isTypeOf(className);
}

void VGPhaseScope::setSamples(float n) {
  // Never more than the arrays hold; nothing for a request that is no count.
  if (!(n > 0))
    samples = 0;
  else if (n >= static_cast<float>(count))
    samples = count;
  else
    samples = static_cast<int32_t>(n);
  setDirty(true);
}

CMouseEventResult VGPhaseScope::onMouseDown(CPoint&, const CButtonState& buttons) {
  return toggleOnMouseDown(buttons);
}

CRect VGPhaseScope::traceArea() const {
  CRect area(getViewSize());
  area.inset(3, 3);
  return area;
}

void VGPhaseScope::draw(CDrawContext* context) {
  const CRect r = getViewSize();
  const ClipTo clip(context, r);
  context->setDrawMode(kAntiAliasing);
  context->setLineWidth(1);
  fillRect(context, r, kWhiteCColor);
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
  const int32_t n = samples < count ? samples : count;
  double sumX = 0, sumY = 0;
  CPoint* points = n > 0 ? new (std::nothrow) CPoint[static_cast<size_t>(n)] : nullptr;
  for (int32_t k = 0; k < n; ++k) {
    left[k] = sampleOf(leftIn, k);
    right[k] = sampleOf(rightIn, k);
    const double x = (left[k] - right[k]) * kRotate;
    const double y = (left[k] + right[k]) * kRotate;
    sumX += x;
    sumY += y;
    if (points) points[k] = CPoint(area.left + (x + 1) * 0.5 * w, area.top + (y + 1) * 0.5 * h);
  }
  if (points) {
    const ClipTo inArea(context, area);
    context->setLineWidth(1.5);
    CColor trace = colour(2);
    trace.alpha = 128;
    context->setFrameColor(trace);
    context->drawPolyLine(points, n);
    delete[] points;
  }

  // The direction, turned so that it never points down; no direction at all
  // counts as straight up.
  if (sumY > 0) {
    sumX = -sumX;
    sumY = -sumY;
  }
  double angle = 0;
  if (!(std::fabs(sumX) < 0.00001 && sumY > -0.00001)) angle = std::atan2(sumX, -sumY);
  needle = static_cast<float>(0.8 * needle + 0.2 * angle);
  const double len = 0.5 * (w < h ? w : h) / 2;
  context->setLineWidth(2);
  context->setFrameColor(light(0));
  context->drawLine(centre, CPoint(centre.x + std::sin(needle) * len, centre.y - std::cos(needle) * len));
  context->setLineWidth(1);
  setDirty(false);
}
