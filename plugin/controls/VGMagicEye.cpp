#include "VGMagicEye.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace VSTGUI;

VGMagicEye::VGMagicEye(const CRect& size, CControlListener* listener, int32_t tag, CColor* palette)
   : VGControl(size, listener, tag, palette)
   , _left(0)
   , _right(0)
   , _inverse(false)
   , _channels(2)
   , _table(nullptr)
   , _degreeScale(0)
{
   if (allocate())
      for (int32_t i = 0; i < kTableSize; ++i)
         _table[i] = static_cast<float>(20 * std::log10((i + 1) / static_cast<double>(kTableSize)));
   _degreeScale = _table ? 180 / _table[0] : 0;
   setValue(0);
}

VGMagicEye::VGMagicEye(const VGMagicEye& other)
   : VGControl(other)
   , _left(other._left)
   , _right(other._right)
   , _inverse(other._inverse)
   , _channels(other._channels)
   , _table(nullptr)
   , _degreeScale(other._degreeScale)
{
   if (other._table && allocate()) std::memcpy(_table, other._table, sizeof(float) * kTableSize);
}

VGMagicEye::~VGMagicEye()
{
   delete[] _table;
}

bool VGMagicEye::allocate()
{
   _table = new (std::nothrow) float[kTableSize];
   return _table != nullptr;
}

CView* VGMagicEye::newCopy() const
{
   return wholeCopy(new (std::nothrow) VGMagicEye(*this),
                    [&](const VGMagicEye& copy) { return _table && copy._table == nullptr; });
}

bool VGMagicEye::isTypeOf(const char* className) const
{
   return (className && std::strcmp(className, "VGMagicEye") == 0) || VGControl::isTypeOf(className);
}

void VGMagicEye::setLeft(float level)
{
   _left = level;
   setDirty(true);
}

void VGMagicEye::setRight(float level)
{
   _right = level;
   setDirty(true);
}

void VGMagicEye::setInverse(bool state)
{
   _inverse = state;
   setDirty(true);
}

int32_t VGMagicEye::indexOf(float level)
{
   if (!(level > 0)) return 0;  // NaN too: silence
   if (level >= 1) return kTableSize - 1;
   const int32_t i = static_cast<int32_t>(level * kTableSize);
   return i < kTableSize ? i : kTableSize - 1;
}

float VGMagicEye::dBOf(float level) const
{
   const int32_t i = indexOf(level);
   if (_table) return _table[i];
   return static_cast<float>(20 * std::log10((i + 1) / static_cast<double>(kTableSize)));
}

CMouseEventResult VGMagicEye::onMouseDown(CPoint&, const CButtonState& buttons)
{
   return toggleOnMouseDown(buttons);
}

void VGMagicEye::draw(CDrawContext* context)
{
   const CRect r = getViewSize();
   const ClipTo clip(context, r);
   startDrawing(context, r, kWhiteCColor);
   context->setFrameColor(kBlackCColor);
   context->drawEllipse(r, kDrawStroked);
   CRect eye(r);
   eye.inset(3, 3);
   fillEllipse(context, eye, dark(2), dark(2));

   const float leftDB  = dBOf(_left);
   const float rightDB = _channels == 1 ? leftDB : dBOf(_right);
   const float loudest = leftDB > rightDB ? leftDB : rightDB;
   // Rounding must not carry an angle past 180, where an arc would wrap round
   // into a whole disc.
   auto angle = [&](float dB) {
      const float a = dB * _degreeScale;
      return a < 0 ? 0.0f : (a > 180 ? 180.0f : a);
   };
   const float leftAngle  = angle(leftDB);
   const float rightAngle = angle(rightDB);
   context->setFillColor(colour(2));
   context->setFrameColor(colour(2));
   if (_inverse)
   {
      context->drawArc(eye, 0, leftAngle, kDrawFilled);
      context->drawArc(eye, 360 - rightAngle, 360, kDrawFilled);
      context->drawArc(eye, 359, 1, kDrawFilled);
   }
   else
   {
      context->drawArc(eye, leftAngle, 180, kDrawFilled);
      context->drawArc(eye, -180, -rightAngle, kDrawFilled);
      context->drawArc(eye, 179, 181, kDrawFilled);
   }

   CRect centre(eye);
   centre.inset(0.3 * eye.getWidth(), 0.3 * eye.getHeight());
   fillEllipse(context, centre, colour(1), colour(1));
   char text[2 * kMaxText + 2];
   std::snprintf(text, sizeof(text), "%3.1f %s", loudest, _label);
   adjustFontSize(context, "0.00", centre.getWidth(), centre.getHeight());
   _fontSize -= 2;
   context->setFont(_font, _fontSize, _fontStyle);
   context->setFontColor(colour(0));
   context->drawString(text, centre, kCenterText);
   setDirty(false);
}
