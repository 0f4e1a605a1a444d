// Knobs: a linear drag (right and up increase; Shift for fine steps) and the
// grommet knob that draws a rotating ring with a value marker in its gap.
//
// Drawing choice: ring angles are degrees clockwise from the top; the arc
// primitive counts counter-clockwise from the top (see CDrawContext.h), so
// the ring from a to a + 300 clockwise is the arc from 60 - a to 360 - a.
// Caps sit centred on the ring's middle line.
#ifndef PLINRAK_CONTROLS_VGKNOB_H
#define PLINRAK_CONTROLS_VGKNOB_H

#include <cstddef>
#include <new>

#include "VGControl.h"

class AudioEffect;

class VGKnobBase : public VGControl
{
public:
   VGKnobBase(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int32_t tag, VSTGUI::CColor* palette);
   VGKnobBase(const VGKnobBase& other);

   VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
   VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
   VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;

   void setStartAngle(float angle);
   float getStartAngle() const { return _startAngle; }
   void setRangeAngle(float angle);
   float getRangeAngle() const { return _rangeAngle; }
   void setZoomFactor(float f) { _zoomFactor = f; }
   void setInteger(bool state) { _integer = state; }
   void setLog(bool state) { _logarithmic = state; }

   // The point on the knob's circle for the current value, and the value for a point.
   void valueToPoint(VSTGUI::CPoint& point) const;
   float valueFromPoint(const VSTGUI::CPoint& point) const;

protected:
   ~VGKnobBase() override;
   void compute();
   // Pixels for the full range with these buttons held.
   float pixelRangeFor(const VSTGUI::CButtonState& buttons) const;

   float _startAngle;
   float _rangeAngle;
   float _aCoef;  // value per radian
   float _bCoef;  // value at angle 0
   float _zoomFactor;
   float _radius;
   bool _integer;
   bool _logarithmic;
   // Drag state.
   VSTGUI::CPoint _firstPoint;
   VSTGUI::CPoint _lastPoint;
   float _startValue;
   float _entryValue;
   float _range;
   float _coef;
   VSTGUI::CButtonState _oldButton;
   bool _modeLinear;
};

class VGGrommetKnob : public VGKnobBase
{
public:
   // effect may be null: the knob then shows its own display range.
   VGGrommetKnob(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int32_t tag, VSTGUI::CColor* palette,
                 AudioEffect* effect);
   VGGrommetKnob(const VGGrommetKnob& other);

   void draw(VSTGUI::CDrawContext* context) override;
   VSTGUI::CView* newCopy() const override { return new (std::nothrow) VGGrommetKnob(*this); }
   bool isTypeOf(const char* className) const override;

   void setRatio(bool state) { _ratio = state; }
   // The text the knob shows: the effect's value text and the label, or the
   // value on the display range.
   void valueText(char* text, size_t size);

protected:
   ~VGGrommetKnob() override;

   AudioEffect* _effect;
   bool _ratio;
};

#endif
