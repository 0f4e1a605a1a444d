// Labels: the title logo, the name label under a knob and the credit line.
// Like the buttons, a left click toggles the value and tells the listener.
#ifndef PLINRAK_CONTROLS_VGLABELS_H
#define PLINRAK_CONTROLS_VGLABELS_H

#include <new>

#include "VGControl.h"

class VGLogo : public VGControl
{
public:
   VGLogo(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int32_t tag, VSTGUI::CColor* palette);
   VGLogo(const VGLogo& other);

   void draw(VSTGUI::CDrawContext* context) override;
   VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
   VSTGUI::CView* newCopy() const override { return new (std::nothrow) VGLogo(*this); }
   bool isTypeOf(const char* className) const override;

protected:
   ~VGLogo() override;
};

class VGSimpleLabel : public VGControl
{
public:
   VGSimpleLabel(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int32_t tag, VSTGUI::CColor* palette);
   VGSimpleLabel(const VGSimpleLabel& other);

   void draw(VSTGUI::CDrawContext* context) override;
   VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
   VSTGUI::CView* newCopy() const override { return new (std::nothrow) VGSimpleLabel(*this); }
   bool isTypeOf(const char* className) const override;

protected:
   ~VGSimpleLabel() override;
};

class VGBottomLabel : public VGControl
{
public:
   VGBottomLabel(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int32_t tag, VSTGUI::CColor* palette);
   VGBottomLabel(const VGBottomLabel& other);

   void draw(VSTGUI::CDrawContext* context) override;
   VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
   VSTGUI::CView* newCopy() const override { return new (std::nothrow) VGBottomLabel(*this); }
   bool isTypeOf(const char* className) const override;
   const VSTGUI::CColor& getBackColor() const { return _backColor; }

protected:
   ~VGBottomLabel() override;

   VSTGUI::CColor _backColor;
};

#endif
