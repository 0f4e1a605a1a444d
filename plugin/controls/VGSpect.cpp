#include "VGSpect.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace VSTGUI;

namespace {

// More bins than this are not a spectrum anyone draws; refusing them keeps
// the table sizes far from overflow.
const int32_t kMaxBins = 1 << 22;
const double kFloor = 1e-11;

int32_t clampInt(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

int32_t shownChannels(const VGSpectGroup* g) { return g->channels > 2 ? 2 : g->channels; }

}  // namespace

VGSpect::VGSpect(const CRect& size, CControlListener* listener, int32_t tag, CColor* palette_, VGSpectGroup* group_)
    : VGControl(size, listener, tag, palette_),
      group(group_),
      lastChannels(0),
      lastBins(0),
      invert(false),
      pixelsPerBin(0),
      valid(false),
      columns(0),
      rows(0),
      columnBin(nullptr),
      binColumn(nullptr),
      rowLevel{nullptr, nullptr},
      points{nullptr, nullptr},
      editing(false),
      tracking(false),
      editChannel(0),
      lastBin(0),
      lastRow(0),
      pointerShown(false) {
  initMetrics();
}

VGSpect::VGSpect(const VGSpect& other)
    : VGControl(other),
      group(other.group),
      lastChannels(0),
      lastBins(0),
      invert(other.invert),
      pixelsPerBin(0),
      valid(false),
      columns(0),
      rows(0),
      columnBin(nullptr),
      binColumn(nullptr),
      rowLevel{nullptr, nullptr},
      points{nullptr, nullptr},
      editing(false),
      tracking(false),
      editChannel(0),
      lastBin(0),
      lastRow(0),
      pointerShown(false) {
  initMetrics();
}

VGSpect::~VGSpect() { freeMetrics(); }

CView* VGSpect::newCopy() const {
  VGSpect* copy = new (std::nothrow) VGSpect(*this);
  if (copy && valid && !copy->valid) {
    copy->forget();
    return nullptr;
  }
  return copy;
}

bool VGSpect::isTypeOf(const char* className) const {
  return (className && std::strcmp(className, "VGSpect") == 0) || VGControl::isTypeOf(className);
}

void VGSpect::freeMetrics() {
  delete[] columnBin;
  delete[] binColumn;
  delete[] rowLevel[0];
  delete[] rowLevel[1];
  delete[] points[0];
  delete[] points[1];
  columnBin = binColumn = rowLevel[0] = rowLevel[1] = nullptr;
  points[0] = points[1] = nullptr;
  valid = false;
}

bool VGSpect::initMetrics() {
  freeMetrics();
  if (group == nullptr) return false;
  lastChannels = group->channels;
  lastBins = group->bins;
  const int32_t bins = group->bins;
  const int32_t channels = shownChannels(group);
  columns = static_cast<int32_t>(getWidth());
  if (bins <= 0 || bins > kMaxBins || channels <= 0 || columns < 8) return false;
  rows = static_cast<int32_t>(getHeight()) / channels;
  if (rows < 1) return false;
  pixelsPerBin = static_cast<float>(columns) / bins;

  columnBin = new (std::nothrow) float[static_cast<size_t>(columns)];
  binColumn = new (std::nothrow) float[static_cast<size_t>(bins) + 1];
  rowLevel[0] = new (std::nothrow) float[static_cast<size_t>(rows)];
  rowLevel[1] = new (std::nothrow) float[static_cast<size_t>(rows)];
  points[0] = new (std::nothrow) CPoint[static_cast<size_t>(bins) + 3];
  points[1] = new (std::nothrow) CPoint[static_cast<size_t>(bins) + 3];
  if (!columnBin || !binColumn || !rowLevel[0] || !rowLevel[1] || !points[0] || !points[1]) {
    freeMetrics();
    return false;
  }
  // 8 octaves across the width, the last ending at the top bin.
  for (int32_t x = 0; x < columns; ++x)
    columnBin[x] = static_cast<float>(std::pow(2.0, x * 8.0 / columns) * std::pow(2.0, -8.0) * bins);
  binColumn[0] = 0;
  for (int32_t j = 1; j <= bins; ++j) {
    const double c = std::log10(j * 256.0 / bins) * (columns / 8.0) / std::log10(2.0);
    binColumn[j] = static_cast<float>(c < 0 ? 0 : c);
  }
  for (int s = 0; s < 2; ++s) {
    const double top = group->top[s];
    const double bottom = group->bottom[s];
    for (int32_t row = 0; row < rows; ++row)
      rowLevel[s][row] = static_cast<float>(std::pow(10.0, (top - (top - bottom) / rows * row) * 0.1));
  }
  valid = true;
  return true;
}

bool VGSpect::ensureMetrics() {
  if (group == nullptr) return false;
  if (group->channels != lastChannels || group->bins != lastBins) initMetrics();
  return valid;
}

int32_t VGSpect::binAt(CCoord x) const {
  const double dx = std::floor(x - getViewSize().left);
  const int32_t c = dx < 0 ? 0 : (dx >= columns ? columns - 1 : static_cast<int32_t>(dx));
  const float b = group->logFrequency ? columnBin[c] : c / pixelsPerBin;
  return clampInt(static_cast<int32_t>(b), 0, lastBins - 1);
}

int32_t VGSpect::channelAt(CCoord y) const {
  return shownChannels(group) == 2 && y - getViewSize().top >= rows ? 1 : 0;
}

int32_t VGSpect::rowAt(CCoord y, int32_t channel) const {
  const double dy = std::floor(y - getViewSize().top - static_cast<double>(channel) * rows);
  return dy < 0 ? 0 : (dy >= rows ? rows - 1 : static_cast<int32_t>(dy));
}

float VGSpect::rowAmplitude(int32_t scale, int32_t row) const {
  if (!valid || scale < 0 || scale > 1) return 0;
  return rowLevel[scale][clampInt(row, 0, rows - 1)];
}

void VGSpect::writeBin(int32_t bin, float level) {
  const int32_t channel = editChannel;
  float* curve = group->curve[channel];
  if (curve == nullptr) return;
  const double weight = group->weights ? group->weights[bin] : 1.0;
  double q = level / (static_cast<double>(group->referenceLevel) * group->scale * weight);
  if (invert) q = 1 / q;
  // A zero reference, scale or weight has no level to give.
  if (!std::isfinite(q)) return;
  const int64_t n = lastBins;
  int64_t index = (static_cast<int64_t>(bin) + group->binOffset) % n;
  if (index < 0) index += n;
  curve[index] = static_cast<float>(q);
}

CMouseEventResult VGSpect::onMouseDown(CPoint& where, const CButtonState& buttons) {
  if (group == nullptr || group->readOnly || !buttons.isLeftButton()) return kMouseEventNotHandled;
  beginEdit();
  if (checkDefaultValue(buttons)) {
    endEdit();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
  }
  editing = true;
  tracking = false;
  if (buttons & kZoomModifier) return kMouseEventHandled;
  if (!ensureMetrics()) return kMouseEventHandled;
  editChannel = channelAt(where.y);
  lastBin = binAt(where.x);
  lastRow = rowAt(where.y, editChannel);
  tracking = true;
  onMouseMoved(where, buttons);
  return kMouseEventHandled;
}

CMouseEventResult VGSpect::onMouseMoved(CPoint& where, const CButtonState& buttons) {
  if (!tracking || !buttons.isLeftButton() || group == nullptr || group->readOnly) return kMouseEventNotHandled;
  // The group may have changed shape since the press: start again from here.
  if (group->channels != lastChannels || group->bins != lastBins) {
    if (!ensureMetrics()) return kMouseEventHandled;
    editChannel = clampInt(editChannel, 0, shownChannels(group) - 1);
    lastBin = binAt(where.x);
    lastRow = rowAt(where.y, editChannel);
  }
  const int32_t bin = binAt(where.x);
  const int32_t row = rowAt(where.y, editChannel);
  const double from = rowLevel[1][lastRow];
  const double to = rowLevel[1][row];
  const int32_t span = bin > lastBin ? bin - lastBin : lastBin - bin;
  const int32_t step = bin >= lastBin ? 1 : -1;
  for (int32_t k = 0; k <= span; ++k) {
    const double f = span ? static_cast<double>(k) / span : 1.0;
    writeBin(lastBin + k * step, static_cast<float>(from + f * (to - from)));
  }
  lastBin = bin;
  lastRow = row;
  pointer = where;
  pointerShown = getViewSize().pointInside(where);
  setDirty(true);
  invalid();
  return kMouseEventHandled;
}

CMouseEventResult VGSpect::onMouseUp(CPoint&, const CButtonState&) {
  if (!editing) return kMouseEventNotHandled;
  editing = tracking = false;
  pointerShown = false;
  setDirty(true);
  invalid();
  endEdit();
  return kMouseEventHandled;
}

bool VGSpect::readout(const CPoint& where, char* text, size_t size) const {
  if (!valid || size == 0 || !getViewSize().pointInside(where)) return false;
  const int32_t channel = channelAt(where.y);
  const int32_t bin = binAt(where.x);
  const double hz = static_cast<double>(bin) * group->sampleRate / (2.0 * lastBins);
  const double dB = 10 * std::log10(kFloor + rowLevel[1][rowAt(where.y, channel)]);
  std::snprintf(text, size, "channel %d   %5.2f Hz   %4.2f dB", static_cast<int>(channel + 1), hz, dB);
  return true;
}

void VGSpect::draw(CDrawContext* context) {
  const CRect r = getViewSize();
  const ClipTo clip(context, r);
  context->setDrawMode(kAntiAliasing);
  context->setLineWidth(1);
  fillRect(context, r, kWhiteCColor);
  if (!ensureMetrics()) {
    setDirty(false);
    return;
  }
  const int32_t bins = lastBins;
  const double top = group->top[0];
  const double range = top - group->bottom[0];
  for (int32_t ch = 0; ch < shownChannels(group); ++ch) {
    const CRect band(r.left, r.top + ch * rows, r.right, r.top + (ch + 1) * rows);
    context->setFrameColor(colour(1));
    context->drawRect(band, kDrawStroked);
    const float* levels = group->spectrum[ch];
    if (levels == nullptr) continue;
    CPoint* p = points[ch];
    auto columnOf = [&](int32_t j) {
      return r.left + (group->logFrequency ? binColumn[j] : static_cast<double>(j) * pixelsPerBin);
    };
    double y = band.bottom;
    for (int32_t j = 0; j < bins; ++j) {
      double level = levels[j];
      if (!(level > kFloor)) level = kFloor;  // NaN too
      if (!std::isfinite(level)) level = 1 / kFloor;
      const double dB = 10 * std::log10(level);
      y = range > 0 ? band.top + (top - dB) / range * rows : band.bottom;
      if (y < band.top) y = band.top;
      if (y > band.bottom) y = band.bottom;
      p[j + 1] = CPoint(columnOf(j), y);
    }
    p[0] = CPoint(columnOf(0), band.bottom);
    p[bins + 1] = CPoint(columnOf(bins), y);
    p[bins + 2] = CPoint(columnOf(bins), band.bottom);
    context->setFillColor(colour(2));
    context->setFrameColor(dark(2));
    context->drawPolygon(p, bins + 3, kDrawFilledAndStroked);
  }
  char text[128];
  if (pointerShown && readout(pointer, text, sizeof(text))) {
    const int32_t ch = channelAt(pointer.y);
    const double height = shownChannels(group) == 1 ? rows / 16.0 : rows / 8.0;
    const CRect box(r.left, r.top + ch * rows, r.right, r.top + ch * rows + height);
    adjustFontSize(context, text, box.getWidth(), box.getHeight());
    fontSize -= 2;
    context->setFont(font, fontSize, fontStyle);
    context->setFontColor(colour(3));
    context->drawString(text, box, kCenterText);
  }
  setDirty(false);
}
