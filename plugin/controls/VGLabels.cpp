#include "VGLabels.h"

#include <cstring>

using namespace VSTGUI;

VGLogo::VGLogo(const CRect& size, CControlListener* listener, int32_t tag, CColor* palette)
   : VGControl(size, listener, tag, palette)
{}

VGLogo::VGLogo(const VGLogo& other) = default;

VGLogo::~VGLogo() {}

bool VGLogo::isTypeOf(const char* className) const
{
   return (className && std::strcmp(className, "VGLogo") == 0) || VGControl::isTypeOf(className);
}

CMouseEventResult VGLogo::onMouseDown(CPoint&, const CButtonState& buttons)
{
   return toggleOnMouseDown(buttons);
}

void VGLogo::draw(CDrawContext* context)
{
   const CRect r = getViewSize();
   const ClipTo clip(context, r);
   startDrawing(context, r, kWhiteCColor);
   const int h = static_cast<int>(r.getHeight());

   const CRect band(r.left + 1, r.top + 1, r.left + 1 + 6 * h, r.bottom - 1);
   _textRect        = CRect(r.left + 1 + 6 * h, r.top + 1, r.right - 1, r.bottom - 1);
   const CRect& cap = _textRect;
   const int k      = static_cast<int>(cap.getHeight());

   // Caption frame: a rounded end on the right, light inside.
   CRect end(cap.right - k, cap.top, cap.right, cap.bottom);
   fillEllipse(context, end, colour(1), colour(1));
   end.inset(1, 1);
   fillEllipse(context, end, light(0), light(0));
   fillRect(context, CRect(cap.left - k / 2, cap.top, cap.right - k / 2, cap.bottom), colour(1));
   fillRect(context, CRect(cap.left - k / 2, cap.top + 1, cap.right - k / 2, cap.bottom - 1), light(0));

   // Slot.
   const CCoord slotTop    = cap.top + k / 4;
   const CCoord slotBottom = cap.bottom - k / 8;
   const int d             = static_cast<int>(slotBottom - slotTop);
   const CRect slot(cap.right - d / 2 - d, slotTop, cap.right - d / 2, slotBottom);
   fillEllipse(context, slot, colour(0), colour(0));
   fillRect(context, CRect(cap.left - k / 2, slotTop, slot.getCenter().x, slotBottom), colour(0));

   // Band body, then its light inside.
   const CRect bandEndL(band.left, band.top, band.left + k, band.bottom);
   const CRect bandEndR(band.right - k, band.top, band.right, band.bottom);
   const CRect bandMid(band.left + k / 2, band.top, band.right - k / 2, band.bottom);
   fillEllipse(context, bandEndL, colour(1), colour(1));
   fillEllipse(context, bandEndR, colour(1), colour(1));
   fillRect(context, bandMid, colour(1));
   CRect in = bandEndL;
   fillEllipse(context, in.inset(2, 2), light(1), light(1));
   in = bandEndR;
   fillEllipse(context, in.inset(2, 2), light(1), light(1));
   in = bandMid;
   fillRect(context, in.inset(0, 2), light(1));

   // Letter well.
   const CCoord wellTop    = band.top + k / 4;
   const CCoord wellBottom = band.bottom - k / 8;
   const int wh            = static_cast<int>(wellBottom - wellTop);
   const CRect wellL(band.left + wh / 2, wellTop, band.left + wh / 2 + wh, wellBottom);
   const CRect wellR(band.right - wh / 2 - wh, wellTop, band.right - wh / 2, wellBottom);
   fillEllipse(context, wellL, kWhiteCColor, kWhiteCColor);
   fillEllipse(context, wellR, kWhiteCColor, kWhiteCColor);
   fillRect(context, CRect(wellL.getCenter().x, wellTop, wellR.getCenter().x, wellBottom), kWhiteCColor);

   // The vendor word, one letter per cell.
   static const char kWord[] = "quarnoxel";
   _fontStyle                = 0;
   adjustFontSize(context, kWord, band.getWidth(), band.getHeight() + 4);
   context->setFontColor(colour(0));
   const CCoord x0 = band.left + static_cast<int>((band.getWidth() - 108) / 2);
   CCoord cellLeft = x0;
   for (int i = 0; i < 9; ++i)
   {
      if (i == 1) cellLeft = x0 + 11;
      else if (i == 2) cellLeft = x0 + 24;
      else if (i > 2) cellLeft += 12;
      const char letter[2] = {kWord[i], 0};
      context->drawString(letter, CRect(cellLeft, band.top + 1, x0 + 12 * (i + 1), band.bottom + 1), kLeftText);
   }

   // Caption.
   const double shrink = 0.15f * k;
   const CRect caption(cap.left, cap.top + shrink, cap.right, cap.bottom - shrink);
   adjustFontSize(context, _name, caption.getWidth(), caption.getHeight());
   context->setFontColor(kWhiteCColor);
   context->drawString(_name, caption, kCenterText);
   setDirty(false);
}

VGSimpleLabel::VGSimpleLabel(const CRect& size, CControlListener* listener, int32_t tag, CColor* palette)
   : VGControl(size, listener, tag, palette)
{}

VGSimpleLabel::VGSimpleLabel(const VGSimpleLabel& other) = default;

VGSimpleLabel::~VGSimpleLabel() {}

bool VGSimpleLabel::isTypeOf(const char* className) const
{
   return (className && std::strcmp(className, "VGSimpleLabel") == 0) || VGControl::isTypeOf(className);
}

CMouseEventResult VGSimpleLabel::onMouseDown(CPoint&, const CButtonState& buttons)
{
   return toggleOnMouseDown(buttons);
}

void VGSimpleLabel::draw(CDrawContext* context)
{
   drawLabel(context, kWhiteCColor, 2);
}

VGBottomLabel::VGBottomLabel(const CRect& size, CControlListener* listener, int32_t tag, CColor* palette)
   : VGControl(size, listener, tag, palette)
   , _backColor(239, 232, 229, 255)
{}

VGBottomLabel::VGBottomLabel(const VGBottomLabel& other) = default;

VGBottomLabel::~VGBottomLabel() {}

bool VGBottomLabel::isTypeOf(const char* className) const
{
   return (className && std::strcmp(className, "VGBottomLabel") == 0) || VGControl::isTypeOf(className);
}

void VGBottomLabel::draw(CDrawContext* context)
{
   drawLabel(context, _backColor, 0);
}

CMouseEventResult VGBottomLabel::onMouseDown(CPoint&, const CButtonState& buttons)
{
   return toggleOnMouseDown(buttons);
}
