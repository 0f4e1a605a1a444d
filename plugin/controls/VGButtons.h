// Buttons: a rounded key with a lamp and a text, and a round target button.
// A left click toggles either between minimum and maximum.
//
// Drawing choice: the lamp is a circle in its square.
#ifndef PLINRAK_CONTROLS_VGBUTTONS_H
#define PLINRAK_CONTROLS_VGBUTTONS_H

#include <new>

#include "VGControl.h"

class VGTextButton : public VGControl
{
public:
   VGTextButton(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int32_t tag, VSTGUI::CColor* palette);
   VGTextButton(const VGTextButton& other);

   void draw(VSTGUI::CDrawContext* context) override;
   VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
   VSTGUI::CView* newCopy() const override { return new (std::nothrow) VGTextButton(*this); }
   bool isTypeOf(const char* className) const override;

   void setOnName(const char* text);
   const char* getOnName() const { return _onName; }
   const VSTGUI::CRect& getLampRect() const { return _lampRect; }

protected:
   ~VGTextButton() override;

   char _onName[kMaxText + 1];
   VSTGUI::CRect _lampRect;
};

class VGTargetButton : public VGControl
{
public:
   VGTargetButton(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int32_t tag, VSTGUI::CColor* palette);
   VGTargetButton(const VGTargetButton& other);

   void draw(VSTGUI::CDrawContext* context) override;
   VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
   VSTGUI::CView* newCopy() const override { return new (std::nothrow) VGTargetButton(*this); }
   bool isTypeOf(const char* className) const override;

protected:
   ~VGTargetButton() override;
};

#endif
