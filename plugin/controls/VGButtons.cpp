#include "VGButtons.h"

#include <cstring>

using namespace VSTGUI;

VGTextButton::VGTextButton(const CRect& size, CControlListener* listener, int32_t tag, CColor* palette)
   : VGControl(size, listener, tag, palette)
   , _lampRect(0, 0, 0, 0)
{
   _onName[0] = 0;
}

VGTextButton::VGTextButton(const VGTextButton& other)
   : VGControl(other)
   , _lampRect(other._lampRect)
{
   std::memcpy(_onName, other._onName, sizeof(_onName));
}

VGTextButton::~VGTextButton() {}

void VGTextButton::setOnName(const char* text)
{
   copyText(_onName, text);
}

bool VGTextButton::isTypeOf(const char* className) const
{
   return (className && std::strcmp(className, "VGTextButton") == 0) || VGControl::isTypeOf(className);
}

CMouseEventResult VGTextButton::onMouseDown(CPoint&, const CButtonState& buttons)
{
   return toggleOnMouseDown(buttons);
}

void VGTextButton::draw(CDrawContext* context)
{
   const CRect r = getViewSize();
   const ClipTo clip(context, r);
   startDrawing(context, r, kWhiteCColor);
   const int h = static_cast<int>(r.getHeight());

   const int a       = static_cast<int>(h * 0.125 + 0.5);
   _textRect         = CRect(r.left + static_cast<int>((h * 0.125 + 0.5) * 3), r.top + a, r.right - h, r.bottom - a);
   const int b       = static_cast<int>(h * 0.25 + 0.5);
   const CCoord side = r.getHeight() - 2 * b;
   _lampRect         = CRect(r.right - b - side, r.top + b, r.right - b, r.bottom - b);

   adjustFontSize(context, _name, _textRect.getWidth(), _textRect.getHeight());

   // Key body: a rounded bar, then a white one inside it.
   const CColor body = colour(1);
   fillEllipse(context, CRect(r.left, r.top, r.left + h, r.bottom), body, body);
   fillEllipse(context, CRect(r.right - h, r.top, r.right, r.bottom), body, body);
   fillRect(context, CRect(r.left + h / 2, r.top, r.right - h / 2, r.bottom), body);
   const int s16 = h / 16;
   const int s   = 3 * s16;
   fillEllipse(context, CRect(r.left + 3 * s16, r.top + s, r.left + 13 * s16, r.bottom - s), kWhiteCColor,
               kWhiteCColor);
   fillEllipse(context, CRect(r.right - 13 * s16, r.top + s, r.right - 3 * s16, r.bottom - s), kWhiteCColor,
               kWhiteCColor);
   fillRect(context, CRect(r.left + h / 2 - 1, r.top + s, r.right - h / 2 + 1, r.bottom - s), kWhiteCColor);

   const bool on = getValue() > 0.5f;
   if (on) fillEllipse(context, _lampRect, colour(2), dark(2), kDrawFilledAndStroked);
   else fillEllipse(context, _lampRect, light(0), colour(0), kDrawFilledAndStroked);

   CRect textArea(_textRect);
   textArea.bottom -= textArea.getHeight() / 4;
   context->setFontColor(colour(3));
   context->drawString(on ? _onName : _name, textArea, kLeftText);
   setDirty(false);
}

VGTargetButton::VGTargetButton(const CRect& size, CControlListener* listener, int32_t tag, CColor* palette)
   : VGControl(size, listener, tag, palette)
{}

VGTargetButton::VGTargetButton(const VGTargetButton& other) = default;

VGTargetButton::~VGTargetButton() {}

bool VGTargetButton::isTypeOf(const char* className) const
{
   return (className && std::strcmp(className, "VGTargetButton") == 0) || VGControl::isTypeOf(className);
}

CMouseEventResult VGTargetButton::onMouseDown(CPoint&, const CButtonState& buttons)
{
   return toggleOnMouseDown(buttons);
}

void VGTargetButton::draw(CDrawContext* context)
{
   const CRect whole = getViewSize();
   const ClipTo clip(context, whole);
   startDrawing(context, whole, kWhiteCColor);
   CRect r(whole);
   r.inset(1, 1);
   fillEllipse(context, r, colour(1), colour(1));
   CRect ring(r);
   ring.inset(static_cast<int>(whole.getWidth() * 0.125 + 0.5), static_cast<int>(whole.getHeight() * 0.125 + 0.5));
   fillEllipse(context, ring, kWhiteCColor, kWhiteCColor);
   CRect lamp(r);
   lamp.inset(static_cast<int>(whole.getWidth() * 0.25 + 0.5), static_cast<int>(whole.getHeight() * 0.25 + 0.5));
   if (getValue() > 0.5f) fillEllipse(context, lamp, colour(2), dark(2), kDrawFilledAndStroked);
   else fillEllipse(context, lamp, light(0), colour(0), kDrawFilledAndStroked);
   setDirty(false);
}
