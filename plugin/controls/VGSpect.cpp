#include "VGSpect.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace VSTGUI;

namespace {

// More bins than this are not a spectrum anyone draws; refusing them keeps
// the table sizes far from overflow.
const int32_t kMaxBins = 1 << 22;
const double kFloor    = 1e-11;

int32_t clampInt(int32_t v, int32_t lo, int32_t hi)
{
   return v < lo ? lo : (v > hi ? hi : v);
}

int32_t shownChannels(const VGSpectGroup* g)
{
   return g->channels > 2 ? 2 : g->channels;
}

}  // namespace

VGSpect::VGSpect(const CRect& size, CControlListener* listener, int32_t tag, CColor* palette, VGSpectGroup* group)
   : VGControl(size, listener, tag, palette)
   , _group(group)
{
   initMetrics();
}

// The copy builds its own tables and starts with no mouse state.
VGSpect::VGSpect(const VGSpect& other)
   : VGControl(other)
   , _group(other._group)
   , _invert(other._invert)
{
   initMetrics();
}

VGSpect::~VGSpect()
{
   freeMetrics();
}

CView* VGSpect::newCopy() const
{
   return wholeCopy(new (std::nothrow) VGSpect(*this), [&](const VGSpect& copy) { return _valid && !copy._valid; });
}

bool VGSpect::isTypeOf(const char* className) const
{
   return (className && std::strcmp(className, "VGSpect") == 0) || VGControl::isTypeOf(className);
}

void VGSpect::freeMetrics()
{
   delete[] _columnBin;
   delete[] _binColumn;
   delete[] _rowLevel[0];
   delete[] _rowLevel[1];
   delete[] _points[0];
   delete[] _points[1];
   _columnBin = _binColumn = _rowLevel[0] = _rowLevel[1] = nullptr;
   _points[0] = _points[1] = nullptr;
   _valid                  = false;
}

bool VGSpect::initMetrics()
{
   freeMetrics();
   if (_group == nullptr) return false;
   _lastChannels          = _group->channels;
   _lastBins              = _group->bins;
   const int32_t bins     = _group->bins;
   const int32_t channels = shownChannels(_group);
   _columns               = static_cast<int32_t>(getWidth());
   if (bins <= 0 || bins > kMaxBins || channels <= 0 || _columns < 8) return false;
   _rows = static_cast<int32_t>(getHeight()) / channels;
   if (_rows < 1) return false;
   _pixelsPerBin = static_cast<float>(_columns) / bins;

   _columnBin   = new (std::nothrow) float[static_cast<size_t>(_columns)];
   _binColumn   = new (std::nothrow) float[static_cast<size_t>(bins) + 1];
   _rowLevel[0] = new (std::nothrow) float[static_cast<size_t>(_rows)];
   _rowLevel[1] = new (std::nothrow) float[static_cast<size_t>(_rows)];
   _points[0]   = new (std::nothrow) CPoint[static_cast<size_t>(bins) + 3];
   _points[1]   = new (std::nothrow) CPoint[static_cast<size_t>(bins) + 3];
   if (!_columnBin || !_binColumn || !_rowLevel[0] || !_rowLevel[1] || !_points[0] || !_points[1])
   {
      freeMetrics();
      return false;
   }
   // 8 octaves across the width, the last ending at the top bin.
   for (int32_t x = 0; x < _columns; ++x)
      _columnBin[x] = static_cast<float>(std::pow(2.0, x * 8.0 / _columns) * std::pow(2.0, -8.0) * bins);
   _binColumn[0] = 0;
   for (int32_t j = 1; j <= bins; ++j)
   {
      const double c = std::log10(j * 256.0 / bins) * (_columns / 8.0) / std::log10(2.0);
      _binColumn[j]  = static_cast<float>(c < 0 ? 0 : c);
   }
   for (int s = 0; s < 2; ++s)
   {
      const double top    = _group->top[s];
      const double bottom = _group->bottom[s];
      for (int32_t row = 0; row < _rows; ++row)
         _rowLevel[s][row] = static_cast<float>(std::pow(10.0, (top - (top - bottom) / _rows * row) * 0.1));
   }
   _valid = true;
   return true;
}

bool VGSpect::ensureMetrics()
{
   if (_group == nullptr) return false;
   if (_group->channels != _lastChannels || _group->bins != _lastBins) initMetrics();
   return _valid;
}

int32_t VGSpect::binAt(CCoord x) const
{
   const double dx = std::floor(x - getViewSize().left);
   const int32_t c = dx < 0 ? 0 : (dx >= _columns ? _columns - 1 : static_cast<int32_t>(dx));
   const float b   = _group->logFrequency ? _columnBin[c] : c / _pixelsPerBin;
   return clampInt(static_cast<int32_t>(b), 0, _lastBins - 1);
}

int32_t VGSpect::channelAt(CCoord y) const
{
   return shownChannels(_group) == 2 && y - getViewSize().top >= _rows ? 1 : 0;
}

int32_t VGSpect::rowAt(CCoord y, int32_t channel) const
{
   const double dy = std::floor(y - getViewSize().top - static_cast<double>(channel) * _rows);
   return dy < 0 ? 0 : (dy >= _rows ? _rows - 1 : static_cast<int32_t>(dy));
}

float VGSpect::rowAmplitude(int32_t scale, int32_t row) const
{
   if (!_valid || scale < 0 || scale > 1) return 0;
   return _rowLevel[scale][clampInt(row, 0, _rows - 1)];
}

void VGSpect::writeBin(int32_t bin, float level)
{
   const int32_t channel = _editChannel;
   float* curve          = _group->curve[channel];
   if (curve == nullptr) return;
   const double weight = _group->weights ? _group->weights[bin] : 1.0;
   double q            = level / (static_cast<double>(_group->referenceLevel) * _group->scale * weight);
   if (_invert) q = 1 / q;
   // A zero reference, scale or weight has no level to give.
   if (!std::isfinite(q)) return;
   const int64_t n = _lastBins;
   int64_t index   = (static_cast<int64_t>(bin) + _group->binOffset) % n;
   if (index < 0) index += n;
   curve[index] = static_cast<float>(q);
}

CMouseEventResult VGSpect::onMouseDown(CPoint& where, const CButtonState& buttons)
{
   if (_group == nullptr || _group->readOnly || !buttons.isLeftButton()) return kMouseEventNotHandled;
   beginEdit();
   if (checkDefaultValue(buttons))
   {
      endEdit();
      return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
   }
   _editing  = true;
   _tracking = false;
   if (buttons & kZoomModifier) return kMouseEventHandled;
   if (!ensureMetrics()) return kMouseEventHandled;
   _editChannel = channelAt(where.y);
   _lastBin     = binAt(where.x);
   _lastRow     = rowAt(where.y, _editChannel);
   _tracking    = true;
   onMouseMoved(where, buttons);
   return kMouseEventHandled;
}

CMouseEventResult VGSpect::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
   if (!_tracking || !buttons.isLeftButton() || _group == nullptr || _group->readOnly) return kMouseEventNotHandled;
   // The group may have changed shape since the press: start again from here.
   if (_group->channels != _lastChannels || _group->bins != _lastBins)
   {
      if (!ensureMetrics()) return kMouseEventHandled;
      _editChannel = clampInt(_editChannel, 0, shownChannels(_group) - 1);
      _lastBin     = binAt(where.x);
      _lastRow     = rowAt(where.y, _editChannel);
   }
   const int32_t bin  = binAt(where.x);
   const int32_t row  = rowAt(where.y, _editChannel);
   const double from  = _rowLevel[1][_lastRow];
   const double to    = _rowLevel[1][row];
   const int32_t span = bin > _lastBin ? bin - _lastBin : _lastBin - bin;
   const int32_t step = bin >= _lastBin ? 1 : -1;
   for (int32_t k = 0; k <= span; ++k)
   {
      const double f = span ? static_cast<double>(k) / span : 1.0;
      writeBin(_lastBin + k * step, static_cast<float>(from + f * (to - from)));
   }
   _lastBin      = bin;
   _lastRow      = row;
   _pointer      = where;
   _pointerShown = getViewSize().pointInside(where);
   setDirty(true);
   invalid();
   return kMouseEventHandled;
}

CMouseEventResult VGSpect::onMouseUp(CPoint&, const CButtonState&)
{
   if (!_editing) return kMouseEventNotHandled;
   _editing = _tracking = false;
   _pointerShown        = false;
   setDirty(true);
   invalid();
   endEdit();
   return kMouseEventHandled;
}

bool VGSpect::readout(const CPoint& where, char* text, size_t size) const
{
   if (!_valid || size == 0 || !getViewSize().pointInside(where)) return false;
   const int32_t channel = channelAt(where.y);
   const int32_t bin     = binAt(where.x);
   const double hz       = static_cast<double>(bin) * _group->sampleRate / (2.0 * _lastBins);
   const double dB       = 10 * std::log10(kFloor + _rowLevel[1][rowAt(where.y, channel)]);
   std::snprintf(text, size, "channel %d   %5.2f Hz   %4.2f dB", static_cast<int>(channel + 1), hz, dB);
   return true;
}

void VGSpect::draw(CDrawContext* context)
{
   const CRect r = getViewSize();
   const ClipTo clip(context, r);
   startDrawing(context, r, kWhiteCColor);
   if (!ensureMetrics())
   {
      setDirty(false);
      return;
   }
   const int32_t bins = _lastBins;
   const double top   = _group->top[0];
   const double span  = top - _group->bottom[0];
   for (int32_t ch = 0; ch < shownChannels(_group); ++ch)
   {
      const CRect band(r.left, r.top + ch * _rows, r.right, r.top + (ch + 1) * _rows);
      context->setFrameColor(colour(1));
      context->drawRect(band, kDrawStroked);
      const float* levels = _group->spectrum[ch];
      if (levels == nullptr) continue;
      CPoint* p     = _points[ch];
      auto columnOf = [&](int32_t j) {
         return r.left + (_group->logFrequency ? _binColumn[j] : static_cast<double>(j) * _pixelsPerBin);
      };
      double y = band.bottom;
      for (int32_t j = 0; j < bins; ++j)
      {
         double level = levels[j];
         if (!(level > kFloor)) level = kFloor;  // NaN too
         if (!std::isfinite(level)) level = 1 / kFloor;
         const double dB = 10 * std::log10(level);
         y               = span > 0 ? band.top + (top - dB) / span * _rows : band.bottom;
         if (y < band.top) y = band.top;
         if (y > band.bottom) y = band.bottom;
         p[j + 1] = CPoint(columnOf(j), y);
      }
      p[0]        = CPoint(columnOf(0), band.bottom);
      p[bins + 1] = CPoint(columnOf(bins), y);
      p[bins + 2] = CPoint(columnOf(bins), band.bottom);
      context->setFillColor(colour(2));
      context->setFrameColor(dark(2));
      context->drawPolygon(p, bins + 3, kDrawFilledAndStroked);
   }
   char text[128];
   if (_pointerShown && readout(_pointer, text, sizeof(text)))
   {
      const int32_t ch       = channelAt(_pointer.y);
      const double rowHeight = shownChannels(_group) == 1 ? _rows / 16.0 : _rows / 8.0;
      const CRect box(r.left, r.top + ch * _rows, r.right, r.top + ch * _rows + rowHeight);
      adjustFontSize(context, text, box.getWidth(), box.getHeight());
      _fontSize -= 2;
      context->setFont(_font, _fontSize, _fontStyle);
      context->setFontColor(colour(3));
      context->drawString(text, box, kCenterText);
   }
   setDirty(false);
}
