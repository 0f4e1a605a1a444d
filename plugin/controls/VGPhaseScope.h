// A phase scope: left and right samples drawn as one trace rotated by 45
// degrees, so that a mono signal stands upright and one silent channel leans
// to a diagonal, with a needle that follows the trace's smoothed direction.
// A left click toggles the value between its ends.
//
// The scope reads the caller's two sample arrays of `count` floats when it
// draws, copying at most `count` samples (the number set last, limited to
// 0 .. count; a request that is negative or not a number draws none). A
// sample that is not a number counts as 0; the trace stays in its area.
//
// Drawing choices: the guide lines are colour 1; the needle is a light 0
// line, width 2, from the area's centre half way to its edge.
#ifndef PLINRAK_CONTROLS_VGPHASESCOPE_H
#define PLINRAK_CONTROLS_VGPHASESCOPE_H

#include <new>

#include "VGControl.h"

class VGPhaseScope : public VGControl
{
public:
   VGPhaseScope(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int32_t tag, VSTGUI::CColor* palette,
                const float* left, const float* right, int32_t count);
   VGPhaseScope(const VGPhaseScope& other);

   void draw(VSTGUI::CDrawContext* context) override;
   VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
   VSTGUI::CView* newCopy() const override;
   bool isTypeOf(const char* className) const override;

   void setSamples(float n);
   int32_t getSamples() const { return _samples; }
   int32_t getCount() const { return _count; }
   // The smoothed needle angle in radians, 0 straight up, positive to the right.
   float getNeedleAngle() const { return _needle; }
   // The area inside the outline where the trace is drawn.
   VSTGUI::CRect traceArea() const;

protected:
   ~VGPhaseScope() override;
   bool allocate(int32_t n);

   const float* _leftIn;
   const float* _rightIn;
   float* _left;
   float* _right;
   int32_t _count;
   int32_t _channels;
   int32_t _samples;
   float _needle;
};

#endif
