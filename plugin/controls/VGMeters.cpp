#include "VGMeters.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace VSTGUI;

namespace {

const float kVUdB[VGVUBitMeter::kLamps + 1]  = {1,   0,   -1,  -2,  -3,  -4,  -6,  -8,  -10, -12,  -14,  -16, -20,
                                                -24, -28, -32, -40, -48, -56, -64, -80, -96, -116, -128, -144};
const float kVertdB[VGVertMeter::kLamps + 1] = {6, 0, -3, -6, -9, -12, -15, -18, -24, -36, -48, -60, -120};

// Silence for anything that is not a level.
float shownLevel(float v)
{
   return v > 0 ? v : 0;
}

uint8_t mix(uint8_t a, uint8_t b, float o)
{
   return static_cast<uint8_t>(std::lround((1 - o) * a + o * b));
}

CColor blend(const CColor& a, const CColor& b, float o)
{
   return CColor(mix(a.red, b.red, o), mix(a.green, b.green, o), mix(a.blue, b.blue, o), 255);
}

// The channel that is strongest: 0 red, 1 green, 2 blue.
int strongest(const CColor& c)
{
   if (c.red >= c.green && c.red >= c.blue) return 0;
   return c.green >= c.blue ? 1 : 2;
}

// Full strongest channel; the others divided by `divisor`, or gone when it is 0.
CColor overColour(const CColor& c, int divisor)
{
   const int s = strongest(c);
   auto part   = [&](int channel, uint8_t v) -> uint8_t {
      if (channel == s) return 255;
      return divisor ? static_cast<uint8_t>(v / divisor) : 0;
   };
   return CColor(part(0, c.red), part(1, c.green), part(2, c.blue), 255);
}

// A lamp between the linear boundaries lower and upper for level v.
CColor lamp(const CColor& unlit, const CColor& lit, float v, float upper, float lower, bool blendOver)
{
   if (v < lower) return unlit;
   if (v > upper) return v > 1 ? overColour(lit, 8) : lit;
   const CColor mixed = blend(unlit, lit, (v - lower) / (upper - lower));
   // The lamp's own mixed colour decides which channel stays, not the lit one.
   return blendOver && v > 1 ? overColour(mixed, 0) : mixed;
}

void linearOf(const float* levels, float* amplitudes, int n)
{
   for (int i = 0; i < n; ++i) amplitudes[i] = static_cast<float>(std::pow(10.0f, 0.05f * levels[i]));
}

}  // namespace

VGVUBitMeter::VGVUBitMeter(const CRect& size, CControlListener* listener, int32_t tag, CColor* palette)
   : VGControl(size, listener, tag, palette)
   , _decibels(true)
   , _showLabels(false)
{
   std::memcpy(_dB, kVUdB, sizeof(_dB));
   linearOf(_dB, _linear, kLamps + 1);
   for (float& b : _bitLevels) b = 0;
   setValue(0);
}

VGVUBitMeter::VGVUBitMeter(const VGVUBitMeter& other) = default;

VGVUBitMeter::~VGVUBitMeter() {}

bool VGVUBitMeter::isTypeOf(const char* className) const
{
   return (className && std::strcmp(className, "VGVUBitMeter") == 0) || VGControl::isTypeOf(className);
}

void VGVUBitMeter::setBitLevels(const float* levels)
{
   if (levels == nullptr) return;
   std::memcpy(_bitLevels, levels, sizeof(_bitLevels));
   setDirty(true);
}

CColor VGVUBitMeter::lampColour(int i) const
{
   if (i < 0 || i >= kLamps) return light(0);
   if (!_decibels)
   {
      // Bit mode: lamp 0 shows the last bit level, the bottom lamp the first.
      float o = _bitLevels[kBits - 1 - i];
      if (!(o > 0)) o = 0;
      if (o > 1) o = 1;
      return blend(light(0), colour(2), o);
   }
   return lamp(light(0), colour(2), shownLevel(getValue()), _linear[i], _linear[i + 1], true);
}

CMouseEventResult VGVUBitMeter::onMouseDown(CPoint&, const CButtonState& buttons)
{
   const CMouseEventResult result = toggleOnMouseDown(buttons);
   _showLabels                    = getValue() == getMax();
   return result;
}

void VGVUBitMeter::draw(CDrawContext* context)
{
   CColor colours[kLamps];
   char texts[kLamps][kLampText];
   for (int i = 0; i < kLamps; ++i)
   {
      colours[i] = lampColour(i);
      if (!_showLabels) continue;
      if (_decibels) std::snprintf(texts[i], kLampText, "%3.0f", _dB[i]);
      else std::snprintf(texts[i], kLampText, "%2d", kBits - i);
   }
   drawLampColumn(context, kLamps, colours, _showLabels ? texts : nullptr);
}

VGVertMeter::VGVertMeter(const CRect& size, CControlListener* listener, int32_t tag, CColor* palette)
   : VGControl(size, listener, tag, palette)
   , _showLabels(0)
{
   std::memcpy(_dB, kVertdB, sizeof(_dB));
   linearOf(_dB, _linear, kLamps + 1);
}

VGVertMeter::VGVertMeter(const VGVertMeter& other) = default;

VGVertMeter::~VGVertMeter() {}

bool VGVertMeter::isTypeOf(const char* className) const
{
   return (className && std::strcmp(className, "VGVertMeter") == 0) || VGControl::isTypeOf(className);
}

CColor VGVertMeter::lampColour(int i) const
{
   if (i < 0 || i >= kLamps) return light(0);
   return lamp(light(0), colour(2), shownLevel(getValue()), _linear[i], _linear[i + 1], false);
}

CMouseEventResult VGVertMeter::onMouseDown(CPoint&, const CButtonState& buttons)
{
   const CMouseEventResult result = toggleOnMouseDown(buttons);
   _showLabels                    = getValue() == getMax() ? 1 : 0;
   return result;
}

void VGVertMeter::draw(CDrawContext* context)
{
   CColor colours[kLamps];
   char texts[kLamps][kLampText];
   for (int i = 0; i < kLamps; ++i)
   {
      colours[i] = lampColour(i);
      if (_showLabels) std::snprintf(texts[i], kLampText, "%3.0f", _dB[i]);
   }
   drawLampColumn(context, kLamps, colours, _showLabels ? texts : nullptr);
}
