// A horizontal slider: a rounded track with a thumb, the name on the left and
// the value on the right. Dragging sets the value from the pointer's place
// on the track; with Shift held it moves a tenth as fast.
//
// Drawing choices: the thumb is a circle as high as the control less an
// eighth at top and bottom. The invert flag runs the track from right to
// left, for the drag and the thumb alike.
#ifndef PLINRAK_CONTROLS_VGSLIDER_H
#define PLINRAK_CONTROLS_VGSLIDER_H

#include <cstddef>
#include <new>

#include "VGControl.h"

class VGSlider : public VGControl
{
public:
   VGSlider(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int32_t tag, VSTGUI::CColor* palette);
   VGSlider(const VGSlider& other);

   void draw(VSTGUI::CDrawContext* context) override;
   VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
   VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
   VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
   VSTGUI::CView* newCopy() const override { return new (std::nothrow) VGSlider(*this); }
   bool isTypeOf(const char* className) const override;

   void setInvertValue(bool state) { _invert = state; }
   void setInteger(bool state) { _integer = state; }
   void setLog(bool state) { _logarithmic = state; }
   float getWheelStep() const { return _wheelStep; }
   VSTGUI::CCoord getTrackStart() const { return _trackStart; }
   VSTGUI::CCoord getTrackEnd() const { return _trackEnd; }
   // The value text: "%4.2f %s" of the value on the display range, and the label.
   void valueText(char* text, size_t size) const;

protected:
   ~VGSlider() override;
   // The pointer's place on the track, 0 at its start and 1 at its end.
   float positionOf(const VSTGUI::CPoint& where) const;

   VSTGUI::CCoord _trackStart;
   VSTGUI::CCoord _trackEnd;
   bool _invert;
   bool _integer;
   bool _logarithmic;
   // Drag state: the value and the track position where the fine mode began.
   float _startValue;
   float _startPosition;
   VSTGUI::CButtonState _oldButton;
   VSTGUI::CPoint _startPoint;
   float _wheelStep;
   bool _dragging;
};

#endif
